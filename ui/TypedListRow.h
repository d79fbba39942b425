#pragma once
// A list row that shows a place: the base of the route list's rows and of
// the place rows other lists reuse. Besides the ListRow it carries a type
// marker at its right edge (skin image 548 + type for types 0 to 3: start,
// destination, exact and inexact via point; hidden for type 4, an empty
// picture for any other type), an integer value for its list, and an add
// button (id 5, skin image 849) with a caption (UI text 81) that the route
// list shows in its first empty via slot; a touch on it is told to the
// listeners as 17, and so is a tap anywhere else on a row that shows it:
// the whole row is the button. Touches on the marker reach the row (it is
// disabled).
// UI thread only.

#include <cstdint>
#include <string>

#include "base/Location.h"
#include "ui/ListRow.h"

class ImageButton;
class Label;

class TypedListRow : public ListRow {
public:
    static constexpr int kAddButtonId = 5;
    static constexpr int kAddPressed = 17;
    static constexpr int32_t kMarkerImage = 548;
    static constexpr int32_t kAddImage = 849;
    static constexpr int32_t kAddText = 81;
    static constexpr int32_t kAddFont = 2001;
    static constexpr int32_t kNoMarker = 4;

    TypedListRow(std::string text, int id, bool locked, int32_t type);

    // Places the add label beside the add button; nothing without one.
    void OnLayout() override;
    // 17 for any event of the add button; other children are ignored.
    void OnControlEvent(UiElement* sender, int code) override;
    // On a row with the add button, a tap is an add press; on others, the
    // row's own.
    int OnPointerDown(int button, int x, int y) override;
    int OnPointerUp(int button, int x, int y) override;

    virtual void SetValue(int32_t value) { value_ = value; }
    // The route list's exact via points stand on light rows like the
    // dialogs' lists and take the kit's dark font; its start, destination,
    // inexact via points and empty slots are blue and keep the light one.
    bool IsLightRow() const { return type_ == 2; }
    // Shows the place with the label text (a role or a number).
    virtual void SetLocation(const Location& location, const std::string& label) = 0;

    // Creates the add button and its caption; nothing when they exist.
    void ShowAddButton();

    int32_t Value() const { return value_; }
    ImageButton* Marker() const { return marker_; }
    ImageButton* AddButton() const { return addButton_; }
    Label* AddLabel() const { return addLabel_; }

protected:
    ImageButton* marker_;  // owned as a child
    ImageButton* addButton_ = nullptr;
    Label* addLabel_ = nullptr;
    int32_t value_ = 0;
    int32_t type_;
    bool addPressed_ = false;
};
