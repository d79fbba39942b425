/*
 * Implements the store, search and host interfaces in memory, so that a test can set the answers
 * beforehand and inspect the effects afterwards. The pool and the history turn text into entries
 * and back, while the search and the host append a line of text to a log for each action they are
 * asked to do. The two logs are separate, so each gives the order of calls within its own object
 * but not between the two. All state sits in public fields that a test may fill or read directly.
 */
#pragma once
// Stand-ins for the place pools, the location history and the searches of
// the search subsystem, with text forms just rich enough to tell a clean
// read from a damaged one.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ApplicationServices.h"
#include "app/PlaceStores.h"

// A pool whose text is its entries joined by ";". A text starting with
// "ERR" reads with a problem, one starting with "FLAG" sets the error flag.
class FakePool : public PlacePoolStore {
public:
    void Reset() override { entries.clear(); }
    // The old entries go first, so a "FLAG" text returns false and leaves the pool empty. An "ERR"
    // text returns true, and only the added error tells it from a good read.
    bool FromText(std::string_view text, std::vector<std::string>& errors) override {
        Reset();
        if (text.substr(0, 4) == "FLAG") return false;
        if (text.substr(0, 3) == "ERR") {
            entries.push_back("half read");
            errors.push_back("bad signature");
            return true;
        }
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(';', start);
            // The last entry has no ";" after it, so it runs to the end of the text; start then
            // lands past the size and ends the loop. "a;b" gives "a" and "b", and "a;" gives just
            // "a".
            if (end == std::string_view::npos) end = text.size();
            entries.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
        return true;
    }
    std::string ToText() override {
        std::string text;
        for (const std::string& e : entries) text += (text.empty() ? "" : ";") + e;
        return text;
    }
    std::vector<std::string> entries;
};

struct FakeLocation : ParsedLocation {
    FakeLocation(int k, std::string n) : kind(k), name(std::move(n)) {}
    int Kind() const override { return kind; }
    int kind;
    std::string name;
};

// A history whose text is "X" and entries "kind$name" joined by "@";
// newest first.
class FakeLocationHistory : public LocationHistoryStore {
public:
    void Clear() override { entries.clear(); }
    // Hands the parsed entries to the caller through out and leaves the stored ones alone; they
    // change only through Add and Clear. "X1$Home@2$Work" yields kind 1 "Home", then kind 2
    // "Work".
    bool ParseText(std::string_view text,
                   std::vector<std::unique_ptr<ParsedLocation>>& out) override {
        if (text.empty() || text[0] != 'X') return false;
        text.remove_prefix(1);
        while (!text.empty()) {
            size_t at = text.find('@');
            std::string_view part = text.substr(0, at);
            size_t dollar = part.find('$');
            // Only the first character counts, so the kind is a single digit. A part without "$"
            // becomes kind 0 with an empty name.
            int kind = dollar == std::string_view::npos ? 0 : part[0] - '0';
            out.push_back(std::make_unique<FakeLocation>(
                kind,
                dollar == std::string_view::npos ? "" : std::string(part.substr(dollar + 1))));
            text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
        }
        return true;
    }
    // Each entry goes to the front, so a parsed list must be added from its last entry to its
    // first to keep its order. The cast is unchecked: entry must be a FakeLocation.
    void Add(const ParsedLocation& entry) override {
        entries.insert(entries.begin(), static_cast<const FakeLocation&>(entry).name);
    }
    // The limit is recorded for the test but shortens nothing. Only names are stored, so every
    // entry is written as kind 1: "3$Home" comes back as "1$Home".
    std::string ToText(int limit) override {
        lastLimit = limit;
        std::string text = "X";
        for (size_t i = 0; i < entries.size(); ++i) {
            text += (i ? "@" : "") + std::string("1$") + entries[i];
        }
        return text;
    }
    std::vector<std::string> entries;
    int lastLimit = 0;
};

// Records every call as one line.
class RecordingSearch : public PlaceSearchServices {
public:
    void ReplaceResultResolver() override { log.push_back("ReplaceResultResolver"); }
    void DeleteSearchControllers() override { log.push_back("DeleteSearchControllers"); }
    void SetMapDataProvider(bool over) override {
        log.push_back(std::string("SetMapDataProvider ") + (over ? "map" : "none"));
    }
    void CreatePlaceSearchController(int country) override {
        log.push_back("CreatePlaceSearchController " + std::to_string(country));
    }
    void CreatePersonalSearchController() override {
        log.push_back("CreatePersonalSearchController");
    }
    void CreateMapSearch() override { log.push_back("CreateMapSearch"); }
    void ApplyPoiShowType() override { log.push_back("ApplyPoiShowType"); }
    std::vector<std::string> log;
};

class FakeHost : public ApplicationServicesHost {
public:
    std::string GetSetting(const std::string& key) override {
        // Uses find because operator[] would insert an empty value for a missing key; a missing
        // setting thus reads the same as an empty one.
        auto it = settings.find(key);
        return it == settings.end() ? "" : it->second;
    }
    void SetSetting(const std::string& key, const std::string& value) override {
        settings[key] = value;
        log.push_back("SetSetting " + key + "=" + value);
    }
    std::string MapSetName() override { return mapSetName; }
    std::string MapSetFolder() override { return mapSetFolder; }
    bool HasMapData() override { return hasMapData; }
    std::vector<std::string> MapProductDates() override { return productDates; }
    int GpsState() override { return gpsState; }
    // Without a fix, out keeps whatever the caller had in it.
    bool GetFixDateTime(DateTime& out) override {
        if (!hasFix) return false;
        out = fix;
        return true;
    }
    void SetMatchingMap(bool carMode) override {
        log.push_back(std::string("SetMatchingMap ") + (carMode ? "car" : "pedestrian"));
    }
    bool IsDialogOpen() override { return dialogOpen; }
    int ShowMessage(int text, int button1, int button2, int caption, int option,
                    bool icon) override {
        log.push_back("ShowMessage " + std::to_string(text) + " " + std::to_string(button1) + " " +
                      std::to_string(button2) + " " + std::to_string(caption) + " " +
                      std::to_string(option) + (icon ? " icon" : ""));
        return 0;
    }

    std::map<std::string, std::string> settings;
    std::string mapSetName = "eu";
    std::string mapSetFolder = "\\SDMMC\\Trovika\\eu";
    bool hasMapData = true;
    std::vector<std::string> productDates;
    int gpsState = 0;
    bool hasFix = false;
    DateTime fix;
    bool dialogOpen = false;
    std::vector<std::string> log;
};
