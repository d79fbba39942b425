/*
 * Builds the fixed parts of a dialog (two bars, a title and three buttons) and turns the buttons'
 * events into calls of OnOk, OnBack and OnBackBack. OnCreate makes the parts and registers the
 * dialog as listener of each button; OnControlEvent then tells the buttons apart by id. UpdateBars
 * shows just the bars and title that the layout names, and OnLayout reloads the bar images.
 */
#include "ui/StdDialog.h"

#include <cstdint>
#include <utility>

#include "ui/Button.h"
#include "ui/Frame.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutNode.h"

namespace {

// In the order Frame::SetImages takes them.
constexpr int32_t kTitleBarImages[9] = {178, 177, 179, 175, 174, 176, 172, 171, 173};
constexpr int32_t kBottomBarImages[9] = {169, 168, 170, 166, 165, 167, 163, 162, 164};

// Piece i comes from ids[i], so the order within a table decides where each image lands: the title
// bar's first piece is image 178.
void LoadBar(Frame* bar, const int32_t (&ids)[9]) {
    if (!bar) return;
    NinePieceImages pieces;
    for (size_t i = 0; i < 9; ++i) Button::SkinImage(pieces[i], ids[i]);
    bar->SetImages(pieces);
}

LabelButton* MakeButton(const char* name, int id, bool visible, ControlListener* listener) {
    auto* button = new LabelButton("", id, name);
    button->SetVisible(visible);
    button->AddListener(listener);
    return button;
}

void Show(UiElement* element, bool show) {
    if (element) element->SetVisible(show);
}

void Enable(UiElement* element, bool enable) {
    if (element) element->SetEnabled(enable);
}

}  // namespace

StdDialog::StdDialog(std::string layoutName) : Dialog(std::move(layoutName), true) {}

int StdDialog::OnCreate() {
    title_ = new Label("", "title");
    title_->SetVisible(true);
    back_ = MakeButton("Back", kBackId, true, this);
    back_->SetLongPress(true);
    backBack_ = MakeButton("BackBack", kBackBackId, showBackBack_, this);
    ok_ = MakeButton("OK", kOkId, true, this);
    ok_->SetAlignment(kAlignRight | kAlignBottom);
    titleBar_ = new Frame("", -1, "TitleBar");
    titleBar_->SetVisible(true);
    LoadBar(titleBar_, kTitleBarImages);
    bottomBar_ = new Frame("", -1, "BottomBar");
    bottomBar_->SetVisible(true);
    LoadBar(bottomBar_, kBottomBarImages);
    // The casts give the braced list one element type, which mixed pointer types would not deduce.
    for (UiElement* e : {static_cast<UiElement*>(titleBar_), static_cast<UiElement*>(bottomBar_),
                         static_cast<UiElement*>(title_), static_cast<UiElement*>(back_),
                         static_cast<UiElement*>(backBack_), static_cast<UiElement*>(ok_)}) {
        AddChild(e);
    }
    return 0;
}

void StdDialog::UpdateBars() {
    const LayoutGroupNode* node = LayoutRoot();
    for (UiElement* e : {static_cast<UiElement*>(titleBar_), static_cast<UiElement*>(bottomBar_),
                         static_cast<UiElement*>(title_)}) {
        // Replaces the visibility OnCreate set; without a layout root all three are hidden. The
        // lookup goes by element name, so a part renamed in OnCreate must be renamed in the
        // layouts too.
        if (e) e->SetVisible(node && node->FindChild(e->Name()));
    }
}

void StdDialog::OnLayout() { ApplyBarImages(); }

void StdDialog::ApplyBarImages() {
    LoadBar(titleBar_, kTitleBarImages);
    LoadBar(bottomBar_, kBottomBarImages);
}

void StdDialog::OnControlEvent(UiElement* sender, int code) {
    if (!sender) return;
    switch (sender->Id()) {
        case kOkId:
            OnOk();
            break;
        case kBackId:
            // Only the back button looks at the code: 1 starts the close and then calls OnBack, 2
            // does the same as the BackBack button, and others are ignored.
            if (code == 1) {
                AnimateClose();
                OnBack();
            } else if (code == 2) {
                OnBackBack();
            }
            break;
        case kBackBackId:
            OnBackBack();
            break;
        default:
            break;
    }
}

void StdDialog::SetTitle(const std::string& text) {
    if (title_) title_->SetText(text);
}
void StdDialog::ShowTitle(bool show) { Show(title_, show); }
void StdDialog::ShowOk(bool show) { Show(ok_, show); }
void StdDialog::ShowBack(bool show) { Show(back_, show); }
void StdDialog::ShowBackBack(bool show) {
    // Kept as well as applied, because OnCreate makes the button with this value.
    showBackBack_ = show;
    Show(backBack_, show);
}
void StdDialog::EnableOk(bool enable) { Enable(ok_, enable); }
void StdDialog::EnableBack(bool enable) { Enable(back_, enable); }
void StdDialog::EnableBackBack(bool enable) { Enable(backBack_, enable); }
