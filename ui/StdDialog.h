#pragma once
// The frame most screens share: a title bar and a bottom bar (nine-piece
// frames skinned from images 162-179), a title, and the Back (long press:
// back to the map), BackBack and OK buttons turned into the end codes 1, 3
// and 0. The bars and the title show only where the screen's layout names
// them; the bar images are reloaded at every layout pass, so they follow a
// skin change. The buttons act on their click, at the pen's release.
// Concrete dialogs call OnCreate first and add their own controls after.
// UI thread only.

#include <string>

#include "ui/Dialog.h"

class Frame;
class Label;
class LabelButton;

class StdDialog : public Dialog {
public:
    static constexpr int kOkId = 1;
    static constexpr int kBackId = 2;
    static constexpr int kBackBackId = 3;

    // Always with a view box.
    explicit StdDialog(std::string layoutName = "");

    // Creates title, Back, BackBack, OK and the two bars (children in the
    // order TitleBar, BottomBar, title, Back, BackBack, OK); answers 0.
    int OnCreate() override;
    // Shows "TitleBar", "BottomBar" and "title" only when the resolved
    // layout has a node of that name (none resolved: all hidden).
    void UpdateBars() override;
    // Reloads the bar images after every layout pass.
    void OnLayout() override;
    // OK: OnOk. Back: its click AnimateClose then OnBack, its long press
    // OnBackBack. BackBack: OnBackBack.
    void OnControlEvent(UiElement* sender, int code) override;

    void SetTitle(const std::string& text);
    void ShowTitle(bool show);
    void ShowOk(bool show);
    void ShowBack(bool show);
    // Before OnCreate: the button's first visibility.
    void ShowBackBack(bool show);
    void EnableOk(bool enable);
    void EnableBack(bool enable);
    void EnableBackBack(bool enable);
    // The bars' eighteen skin images, handed to the frames again.
    void ApplyBarImages();

    Label* Title() const { return title_; }
    LabelButton* OkButton() const { return ok_; }
    LabelButton* BackButton() const { return back_; }
    LabelButton* BackBackButton() const { return backBack_; }
    Frame* TitleBar() const { return titleBar_; }
    Frame* BottomBar() const { return bottomBar_; }

private:
    Label* title_ = nullptr;
    LabelButton* back_ = nullptr;
    LabelButton* backBack_ = nullptr;
    LabelButton* ok_ = nullptr;
    Frame* titleBar_ = nullptr;
    Frame* bottomBar_ = nullptr;
    bool showBackBack_ = true;
};
