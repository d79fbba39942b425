#pragma once
// Rows that show the texts of one entry of a dialog's list:
// - GeoResultRow: a number, a title line and wrapped details of a geocoder
//   result. The first row of a list to be laid out measures the line heights
//   (at least one line of "Wy") and keeps them in the list's column metrics;
//   every later row takes them from there until the list is cleared.
// - RecentPlaceRow: a remembered destination, two lines and a kind icon on
//   a badge (kind 1 POI icon 195, 2 skin image 383, 3 POI icon 192, 4 the
//   POI icon of text 5).
// - CountryRow: a code and a name.
// A short entry never reads past its end. UI thread only.

#include <cstdint>
#include <string>

#include "ui/ListRow.h"

class ImageButton;
class Label;

class GeoResultRow : public ListRow {
public:
    static constexpr int32_t kTitleFont = 2000;
    // Dark like the title: the rows are light.
    static constexpr int32_t kDetailsFont = kLightRowFont;

    // The labels and the row itself start detached.
    GeoResultRow(std::string text, int id, bool locked);
    // Three texts or more: number, title, details; else all empty.
    void SetData(const ListEntry& entry) override;
    void OnLayout() override;

    Label* Number() const { return number_; }
    Label* Title() const { return title_; }
    Label* Details() const { return details_; }

private:
    Label* number_;
    Label* title_;
    Label* details_;
};

class RecentPlaceRow : public ListRow {
public:
    static constexpr int kBadgeId = 669;
    static constexpr int32_t kBadgeImage = 295;
    static constexpr int32_t kMapPointImage = 383;
    static constexpr int32_t kHomePoiIcon = 195;
    static constexpr int32_t kWorkPoiIcon = 192;

    RecentPlaceRow(std::string text, int id, bool locked);
    // Four texts or more: title, second line and the icon of kind text 2
    // (kind 4 without text 5 shows none); else both empty, no icon, badge
    // hidden.
    void SetData(const ListEntry& entry) override;
    void OnLayout() override;

    Label* Title() const { return title_; }
    Label* SecondLine() const { return second_; }
    ImageButton* Badge() const { return badge_; }
    ImageButton* Icon() const { return icon_; }

private:
    void PlaceIcon();

    Label* second_;
    Label* title_;
    ImageButton* badge_;
    ImageButton* icon_;
};

class CountryRow : public ListRow {
public:
    static constexpr int32_t kFont = 2018;

    // The labels and the row start detached.
    CountryRow(std::string text, int id, bool locked);
    // Two texts or more: code and name; else both empty.
    void SetData(const ListEntry& entry) override;
    void OnLayout() override;

    Label* Code() const { return code_; }
    Label* Name() const { return name_; }

private:
    Label* code_;
    Label* name_;
};
