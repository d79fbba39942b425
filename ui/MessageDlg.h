#pragma once
// The program's pop-up boxes: a short message or question with up to two
// buttons (MessageDlg, shown by ShowMessage from UI text ids or by
// ShowMessageText from ready texts), a long text the user drags up and down
// (ScrollMessageDlg, ShowScrollMessage), the exit question of the start-up
// menu (EscapeConfirmDlg) and the box shown while the storage card with the
// data is out (StorageWaitDlg). Every box is an overlay dialog drawn over
// its opener in a frame of skin images 425 to 433 and answers its end code:
// 0 button 1, 1 button 2 (or the back key), 3 back to the map, 4 the window
// was closed, -1 nothing shown (silent mode: a run nobody watches must not
// wait on a box of the program's own texts nobody can answer). UI thread
// only.

#include <cstdint>
#include <functional>
#include <string>

#include "graphics/UiRect.h"
#include "ui/Dialog.h"
#include "ui/FontCache.h"

class Frame;
class ImageButton;
class Label;
class Panel;

// Silent mode: ShowMessage answers -1 at once while it is on. The boxes of
// ready texts (ShowMessageText) and long texts (ShowScrollMessage) answer a
// person's own choice in a screen they opened, and still show. Off at start.
void SetMessageBoxesSilent(bool silent);
bool MessageBoxesSilent();
// Printed mode, for a program with no screen anybody watches: the same three
// write each box as one line on standard error ("caption: text", or the
// text alone without a caption) and answer at once with the box's default:
// 0 (button 1) when button 1 is its only button, else 1, as the back key
// answers. Silent mode goes first. Off at start.
void SetMessageBoxesPrinted(bool printed);
bool MessageBoxesPrinted();

// The text with its first "%s" replaced by the argument, which is cut to at
// most 64 bytes (at a UTF-8 character boundary) followed by "~" when it is
// longer; a text without "%s" comes back unchanged.
std::string InsertMessageArgument(const std::string& text, const std::string& argument);

// The largest size from 23 down to 9 at which the text, wrapped in the
// area's width in skin font description 2026, is no taller than the area;
// 9 when none is.
int32_t FitMessageFontSize(UiSize area, const std::string& text);

class MessageDlg : public Dialog {
public:
    static constexpr int kButton1Id = 1;
    static constexpr int kButton2Id = 2;
    static constexpr int kContentId = 5;
    static constexpr int32_t kFrameImage = 425;  // 425 .. 433
    static constexpr int32_t kTwoButtonIcon = 434;
    static constexpr int32_t kIcon = 435;
    static constexpr int32_t kBackgroundImage = 436;
    static constexpr int32_t kButtonImage = 659;
    static constexpr int32_t kButtonPressedImage = 361;
    // The skin's font of framed buttons (white on the buttons' blue), as
    // every other button of the screens writes its caption; the darker
    // font of list rows stood at little over 3:1 on the face.
    static constexpr int32_t kButtonFont = 2010;
    static constexpr int32_t kCaptionFont = 2000;
    static constexpr int32_t kCaptionFontDesc = 2027;
    static constexpr int32_t kTextFontDesc = 2026;

    // An empty button text gives no button.
    MessageDlg(std::string text, std::string button1, std::string button2, std::string caption,
               bool showIcon);
    ~MessageDlg() override;

    int OnCreate() override;
    void OnLayout() override;
    void UpdateBars() override;
    // Button 1 ends the box with 0, button 2 with 1.
    void OnControlEvent(UiElement* sender, int code) override;

    // The size the last layout chose for the text.
    int32_t TextFontSize() const { return textSize_; }
    const FontHandle& TextFont() const { return textFont_; }
    ImageButton* Button1() const { return button1_; }
    ImageButton* Button2() const { return button2_; }
    ImageButton* Icon() const { return icon_; }
    Label* TextLabel() const { return textLabel_; }
    Label* CaptionLabel() const { return captionLabel_; }
    Frame* BoxFrame() const { return frame_; }

private:
    std::string message_;
    std::string button1Text_;
    std::string button2Text_;
    std::string caption_;
    ImageButton* button1_ = nullptr;
    ImageButton* button2_ = nullptr;
    ImageButton* icon_ = nullptr;
    Label* textLabel_ = nullptr;
    Label* captionLabel_ = nullptr;
    Frame* frame_ = nullptr;
    FontHandle textFont_;
    int32_t textSize_ = 0;
    Panel* content_ = nullptr;
    bool showIcon_ = true;
};

// The exit question: UI text 11443 with one button (UI text 25, answering
// 1); the Escape key (27) ends it with 4.
class EscapeConfirmDlg : public MessageDlg {
public:
    EscapeConfirmDlg();
    void OnKey(uint32_t key) override;
};

// The storage-wait box: caption UI text 391, text 392, no buttons. Every
// 500 ms it asks whether the map data is still suspended and ends with 1
// once it is not; ResumeClose ends it with 1 at once.
class StorageWaitDlg : public MessageDlg {
public:
    static constexpr int kPollMs = 500;
    // dataSuspended answers whether the map data is still suspended; none
    // counts as "no longer".
    explicit StorageWaitDlg(std::function<bool()> dataSuspended);
    int OnCreate() override;
    void OnTimer() override;
    void ResumeClose();

private:
    std::function<bool()> dataSuspended_;
};

// A long text in a frame without icon, dragged up and down with the first
// pen button between its caption's top and its text's bottom.
class ScrollMessageDlg : public Dialog {
public:
    ScrollMessageDlg(std::string text, std::string button1, std::string button2,
                     std::string caption, int32_t textSize);
    ~ScrollMessageDlg() override;

    int OnCreate() override;
    void OnLayout() override;
    void UpdateBars() override;
    void OnControlEvent(UiElement* sender, int code) override;
    int OnPointerDown(int button, int x, int y) override;
    int OnPointerMove(int button, int x, int y) override;

    Label* TextLabel() const { return textLabel_; }
    Label* CaptionLabel() const { return captionLabel_; }
    Panel* Content() const { return content_; }
    Frame* BoxFrame() const { return frame_; }
    ImageButton* Button1() const { return button1_; }
    ImageButton* Button2() const { return button2_; }

private:
    int32_t textSize_;
    std::string message_;
    std::string button1Text_;
    std::string button2Text_;
    std::string caption_;
    ImageButton* button1_ = nullptr;
    ImageButton* button2_ = nullptr;
    Label* textLabel_ = nullptr;
    Label* captionLabel_ = nullptr;
    Frame* frame_ = nullptr;
    Panel* content_ = nullptr;
    int penY_ = 0;
};

// The standard box from UI text ids (-1: no button, no caption); the
// argument, when given, fills the text's first "%s". The caption shows only
// with the icon; the size hint changes nothing. -1 in silent mode.
int ShowMessage(int textId, int button1Id, int button2Id, const std::string* argument,
                int captionId, int sizeHint, bool showIcon);
// The box from ready texts, with the icon and the caption (none when
// empty); -1 in silent mode.
int ShowMessageText(const std::string& text, const std::string& button1,
                    const std::string& button2, const std::string& caption = "");
// A ScrollMessageDlg of the UI texts at the font size; -1 in silent mode.
int ShowScrollMessage(int textId, int button1Id, int button2Id, int captionId, int32_t textSize);
