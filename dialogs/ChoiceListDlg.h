// A small pop-up list over the screen that opened it: a framed title, a
// Back button and one row per choice, each a text with a skin icon. The
// opener adds the choices, runs the modal loop and reads the chosen row: a
// tap on a row ends with 0, Back with 1. The rows are built again at every
// binding of the layout, so a skin change keeps the choices. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Dialog.h"
#include "ui/ListBox.h"

class Frame;
class ImageButton;
class Label;
class LabelButton;

// A choice: the text in a label that wraps, the icon at its left.
class ChoiceRow : public ListRow {
public:
    static constexpr int32_t kFont = 2018;
    static constexpr int32_t kTextGap = 10;

    ChoiceRow(std::string text, int id);
    // Two texts: the choice and its icon id in decimal (no icon when it is
    // not a positive number).
    void SetData(const ListEntry& entry) override;
    // The icon at the left edge, the text filling the rest 10 pixels further
    // (at the edge when there is no icon); rows under 2 x 2 pixels are left.
    void OnLayout() override;

    Label* TextLabel() const { return label_; }
    ImageButton* Icon() const { return icon_; }

private:
    Label* label_;
    ImageButton* icon_;
};

class ChoiceListBox : public ListBox {
public:
    ChoiceListBox(int id, std::string name) : ListBox("", id, std::move(name)) {}
    ListRow* CreateRow(const std::string&, int id) override { return new ChoiceRow("", id); }
};

class ChoiceListDlg : public Dialog {
public:
    static constexpr int kBackId = 7;
    static constexpr int kListId = 8;
    static constexpr int32_t kFrameImage = 296;  // 296 .. 304

    ChoiceListDlg();

    // Before the modal loop.
    void AddItem(std::string text, int32_t iconId);
    // The row tapped; -1 when none was.
    int GetSelection() const;

    int OnCreate() override;
    // The rows, one per choice in order.
    void UpdateBars() override;
    void OnControlEvent(UiElement* sender, int code) override;
    UiRect GetAnimationRect(int kind) override;

    ChoiceListBox* List() const { return list_; }
    LabelButton* BackButton() const { return back_; }

private:
    struct Item {
        std::string text;
        int32_t icon;
    };
    void Finish(int code);

    std::vector<Item> items_;
    Frame* frame_ = nullptr;
    LabelButton* back_ = nullptr;
    ChoiceListBox* list_ = nullptr;
    Label* title_ = nullptr;
};
