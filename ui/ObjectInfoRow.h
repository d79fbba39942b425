#pragma once
// One line of information about a map object in the map-point dialog's
// second list: a text with an optional picture chosen by the code in text 1
// ("0" POI icon of text 2, "1"/"2" road and place, "3" telephone, "5" web
// address, "6x"/"7x" kinds, "8" attribute icons from texts 2 to 11). For a
// telephone number or a web address an action button dials the number or
// opens the address; an address opens only when it is one (see
// platform/shell.h). Attribute icons flow in lines below the text and grow
// the row. A short entry never reads past its end. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/ListRow.h"

class ImageButton;
class Label;

class ObjectInfoRow : public ListRow {
public:
    static constexpr int kHolderId = 669;
    static constexpr int32_t kActionImage = 294;
    static constexpr int32_t kHolderImage = 295;
    static constexpr int32_t kFont = 2018;
    enum Action : int32_t { kNone = -1, kDial = 0, kOpen = 1 };

    ObjectInfoRow(std::string text, int id, bool locked);
    ~ObjectInfoRow() override;

    // No texts: the holder hides. Else the text := text 0 and, with a code
    // in text 1, picture, action and attribute buttons by the code (a
    // further "8" entry appends buttons).
    void SetData(const ListEntry& entry) override;
    void OnLayout() override;
    // Any event of the action button dials or opens the text.
    void OnControlEvent(UiElement* sender, int code) override;

    int32_t GetAction() const { return action_; }
    Label* Text() const { return text_; }
    ImageButton* Icon() const { return icon_; }
    ImageButton* Holder() const { return holder_; }
    ImageButton* ActionButton() const { return actionButton_; }
    const std::vector<ImageButton*>& AttributeButtons() const { return attributes_; }

private:
    void AddAttributeButtons(const ListEntry& entry);

    Label* text_;
    ImageButton* icon_;
    ImageButton* holder_;
    ImageButton* actionButton_;
    std::vector<ImageButton*> attributes_;  // owned as children
    int32_t action_ = kNone;
    UiSize firstSize_{0, 0};
};
