#pragma once
// The rows that show one place each, filled by the route list from a
// Location (SetLocation) or by a destination dialog's list from an entry
// (SetData): PoiRow (a POI with its category icon, a distance and an action
// button, id 10, told as 18), PositionRow (the GPS position and the route
// list's empty via slots; always locked), AddressRow (an address in its
// exact or inexact wording) and FavouriteRow. Each has a short label (the
// route role or a number) and a name; a short entry never reads past its
// end. UI thread only.

#include <cstdint>
#include <string>

#include "graphics/BitmapHandle.h"
#include "ui/TypedListRow.h"

class AddressLocation;

// A short label and a name beside it, the marker at the right edge.
class LabelledPlaceRow : public TypedListRow {
public:
    static constexpr int32_t kFont = 2001;

    LabelledPlaceRow(std::string text, int id, bool locked, int32_t type);
    // Label at the content top, name at three label heights, the marker at
    // the right edge.
    void OnLayout() override;

    Label* LabelText() const { return label_; }
    Label* Name() const { return name_; }

protected:
    // Label := text 0 and name := text 1 with two or more texts; answers
    // whether there were.
    bool ShowTwoTexts(const ListEntry& entry);
    void ShowTexts(const std::string& label, const std::string& name);
    // Both labels in the font: the dialogs' lists (SetData) show their
    // texts on light rows, the route list (SetLocation) on its own.
    void ShowInFont(int32_t font);
    // The route list's font for the row: dark on its light rows; the name
    // on one line, shortened with an ellipsis when it does not fit.
    void ShowInRouteFont();

    Label* label_;  // owned as a child
    Label* name_;   // owned as a child
};

class PoiRow : public TypedListRow {
public:
    static constexpr int kActionId = 10;
    static constexpr int kAction = 18;
    static constexpr int32_t kActionImage = 294;
    static constexpr int32_t kHolderImage = 295;
    static constexpr int32_t kFont = 2001;
    static constexpr int32_t kDistanceFont = 2010;

    PoiRow(std::string text, int id, bool locked, int32_t type);

    // Label, name, icon (text 3, falling back to the brand-less icon) and
    // with five texts or more the distance (text 4 in metres: "999 m",
    // "1.9 km"); with two texts or fewer everything but the distance empties.
    // An entry without text 3 shows no icon.
    void SetData(const ListEntry& entry) override;
    // Label, the place's name and its category icon; an empty location
    // empties label and name and removes the pictures.
    void SetLocation(const Location& location, const std::string& label) override;
    void OnLayout() override;
    // Any event of the action button is told as 18.
    void OnControlEvent(UiElement* sender, int code) override;

    bool IsDataMode() const { return dataMode_; }
    Label* LabelText() const { return label_; }
    Label* Name() const { return name_; }
    Label* Distance() const { return distance_; }
    ImageButton* ActionButton() const { return action_; }
    ImageButton* Holder() const { return holder_; }
    ImageButton* Icon() const { return icon_; }

    // "%i m" below 1000 metres, else "%d.%01d km" (tenths cut, not rounded).
    static std::string DistanceText(int32_t metres);

private:
    void ShowPictures(BitmapHandle& icon);
    // The light rows of the POI list (SetData) take dark fonts, the route
    // list's rows (SetLocation) the row's own.
    void ShowInFonts(int32_t font, int32_t distanceFont);

    bool dataMode_ = false;
    Label* label_;
    Label* name_;
    Label* distance_;
    ImageButton* action_;
    ImageButton* holder_;
    ImageButton* icon_;  // a child of the holder
};

class PositionRow : public LabelledPlaceRow {
public:
    // Always locked.
    PositionRow(std::string text, int id, bool locked, int32_t type);
    // Two texts or more: label and name; fewer change nothing.
    void SetData(const ListEntry& entry) override;
    // Label and the location's name, an empty location too.
    void SetLocation(const Location& location, const std::string& label) override;
    // The add button's layout first.
    void OnLayout() override;
};

class AddressRow : public LabelledPlaceRow {
public:
    using LabelledPlaceRow::LabelledPlaceRow;
    // Two texts or more: label and name; fewer empty both.
    void SetData(const ListEntry& entry) override;
    // Label and AddressText; an empty location empties both.
    void SetLocation(const Location& location, const std::string& label) override;

    // Exact: "street house , city", "street , city" or the city; not exact:
    // "city, street" or the city. A place of another kind gives its name.
    static std::string AddressText(const Location& location);
};

class FavouriteRow : public LabelledPlaceRow {
public:
    FavouriteRow(std::string text, int id, bool locked, int32_t type);
    void SetData(const ListEntry& entry) override;
    void SetLocation(const Location& location, const std::string& label) override;
    // The name starts at three label heights after SetLocation, at two after
    // SetData; nothing while the row has no height.
    void OnLayout() override;

    bool HasLocation() const { return hasLocation_; }

private:
    bool hasLocation_ = false;
};
