// The location history as the application reads and writes it: the store
// interface of the place files over the search subsystem's LocationHistory.
// UI thread only, like the history.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/PlaceStores.h"

class LocationHistory;

class LocationHistoryAdapter : public LocationHistoryStore {
public:
    // The history is not owned and must outlive the adapter.
    explicit LocationHistoryAdapter(LocationHistory& history) : history_(history) {}

    void Clear() override;
    // False for a text without the history's signature and "X".
    bool ParseText(std::string_view text,
                   std::vector<std::unique_ptr<ParsedLocation>>& entries) override;
    // Takes entries that ParseText made.
    void Add(const ParsedLocation& entry) override;
    std::string ToText(int limit) override;

private:
    LocationHistory& history_;
};
