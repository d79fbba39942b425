// The file chooser's list: one row per file with its number, its name
// without extension and an icon at the right edge. The icon is skin image 0
// until the row's info text (text 2, a decimal skin image id) or the
// dialog names another; a tap on the icon tells the list 18, which selects
// the row and passes 18 on. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ListBox.h"
#include "ui/ListRow.h"

class ImageButton;
class Label;

class FileRow : public ListRow {
public:
    static constexpr int kIconId = 669;
    static constexpr int32_t kFont = 2013;

    FileRow(std::string text, int id);
    // Number := text 0, name := text 1; a non-empty text 2 read as a
    // decimal skin image id becomes the icon.
    void SetData(const ListEntry& entry) override;
    // The number gets twice its height in width, centred in the row's
    // height; the name follows at its right over the rest of the width.
    void OnLayout() override;
    // The icon's click is told to the list as 18.
    void OnControlEvent(UiElement* sender, int code) override;

    // Skin image imageId as the icon (0: none).
    void SetIcon(int32_t imageId) override;
    int32_t IconImage() const { return iconImage_; }
    Label* Number() const { return number_; }
    Label* Name() const { return name_; }
    ImageButton* Icon() const { return icon_; }

private:
    Label* number_;
    Label* name_;
    ImageButton* icon_;
    int32_t iconImage_ = 0;
};

class FileListBox : public ListBox {
public:
    FileListBox(int id, std::string name) : ListBox("", id, std::move(name)) {}
    ListRow* CreateRow(const std::string&, int id) override { return new FileRow("", id); }
    // Row index's row; null for an index outside the rows.
    FileRow* FileRowAt(int index) const;
};
