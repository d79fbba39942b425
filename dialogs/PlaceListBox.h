// The list boxes of the destination dialogs: a ListBox whose rows are made
// by a function given at construction (the favourites' and the recent
// places' row classes). UI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "ui/ListBox.h"

class PlaceListBox : public ListBox {
public:
    using RowMaker = std::function<ListRow*(int id)>;

    PlaceListBox(int id, std::string name, RowMaker makeRow)
        : ListBox("", id, std::move(name)), makeRow_(std::move(makeRow)) {}

    // A new row from the maker; null without one.
    ListRow* CreateRow(const std::string&, int id) override {
        return makeRow_ ? makeRow_(id) : nullptr;
    }

private:
    RowMaker makeRow_;
};
