// Place pool and location history stores that keep the text of their file
// exactly as read and write it back unchanged. They let the application read
// and save "hpool.txt", "phpool.txt" and "lochist.txt" without losing a byte
// while no search subsystem is linked that understands the texts; they offer
// no entries to search.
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

class VerbatimLocationHistory : public LocationHistoryStore {
public:
    void Clear() override { text_.clear(); }
    // Keeps the whole text; no entries.
    bool ParseText(std::string_view text, std::vector<std::unique_ptr<ParsedLocation>>&) override {
        text_ = text;
        return true;
    }
    void Add(const ParsedLocation&) override {}
    // The text as read; it was at most `limit` bytes long already.
    std::string ToText(int) override { return text_; }

private:
    std::string text_;
};
