// A place pool store that keeps the text of its file exactly as read and
// writes it back unchanged. It lets the application read and save
// "hpool.txt" and "phpool.txt" without losing a byte while no search
// subsystem is linked that understands the texts; it offers no entries to
// search.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/PlaceStores.h"

class VerbatimPlacePool : public PlacePoolStore {
public:
    void Reset() override { text_.clear(); }
    bool FromText(std::string_view text, std::vector<std::string>&) override {
        text_ = text;
        return true;
    }
    std::string ToText() override { return text_; }

private:
    std::string text_;
};
