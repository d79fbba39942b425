#pragma once
// The route list's row for a map point: an index label ("1.") and the
// place, shown by its name or, without one, by its coordinates in the
// degree style of the setting AddrFormat ("E 7°25'..." with "W" for a
// longitude of 0 or less, "N"/"S" likewise). Filled from an entry it shows
// text 0 and the longitude and latitude of texts 1 and 2 (millionths of a
// degree) as "E   7.424600 N  43.738400". UI thread only.

#include <cstdint>
#include <string>

#include "ui/TypedListRow.h"

class SettingsStore;

class MapPointRow : public TypedListRow {
public:
    static constexpr int32_t kFont = 2001;

    MapPointRow(std::string text, int id, bool locked, int32_t type);

    // Three texts or more: index text 0, place from texts 1 and 2; fewer
    // empty both labels.
    void SetData(const ListEntry& entry) override;
    // Index := label; place := the name, or for a non-empty place without a
    // name its coordinates.
    void SetLocation(const Location& location, const std::string& label) override;
    void OnLayout() override;

    Label* Index() const { return index_; }
    Label* Place() const { return place_; }

    // The settings holding AddrFormat; null (the default): decimal degrees.
    // Not owned.
    static void SetSettings(SettingsStore* settings);
    // "%s %3d.%06d %s %3d.%06d" of x and y in millionths of a degree.
    static std::string FixedCoordinates(int32_t x, int32_t y);
    // "E" or "W", the longitude in the style, "N" or "S", the latitude.
    static std::string StyledCoordinates(int32_t x, int32_t y, int style);

private:
    Label* index_;
    Label* place_;
};
