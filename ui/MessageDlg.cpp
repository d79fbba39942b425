/*
 * Builds the program's message boxes, runs them modally and returns the answer. The Show functions
 * fetch the skin texts and either print a line with a default answer or put a dialog on the stack
 * and call DoModal. OnCreate builds the labels, buttons and frame once; OnLayout then measures the
 * text and sizes the content, the buttons and the frame in that order, since each step uses the
 * sizes of the one before. A button press comes back through OnControlEvent to EndByButton, which
 * sets the end code. The scrolling box keeps a given text size and lets the pen drag its text; the
 * plain one looks for a size that fits.
 */
#include "ui/MessageDlg.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "graphics/FontDesc.h"
#include "ui/Button.h"
#include "ui/Frame.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/NinePieces.h"
#include "ui/Panel.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

// Both flags hold for the whole program. Where both are looked at, in ShowMessage, silent wins
// over printed.
bool g_silent = false;
bool g_printed = false;

// Counted in bytes, not characters, so a text in a multi-byte encoding is cut after fewer letters.
constexpr size_t kArgumentBytes = 64;
constexpr int32_t kLargestTextSize = 23;
constexpr int32_t kSmallestTextSize = 9;
constexpr uint32_t kEscapeKey = 27;
constexpr int kEscapeText = 11443;
constexpr int kEscapeButtonText = 25;
constexpr int kStorageCaption = 391;
constexpr int kStorageText = 392;

// The skin's font description of the id at the size, with its colours.
FontHandle DescFont(int32_t descId, int32_t size, TextStyle& style) {
    FontDesc desc = FontDesc::LoadFromSkin(descId);
    // The size is replaced before the style and the font are taken, so both come from the changed
    // description.
    desc.size = size;
    style = desc.Style();
    FontHandle font;
    // Without a current cache the handle is returned as constructed, while the style is filled in
    // all the same.
    if (FontCache* cache = FontCache::Current()) cache->GetFontForDesc(font, desc);
    return font;
}

void LoadFrame(Frame* frame) {
    NinePieceImages pieces;
    // The frame's pictures must have nine consecutive ids in the skin, starting at kFrameImage and
    // in the order of the pieces.
    for (int32_t i = 0; i < 9; ++i)
        Button::SkinImage(pieces[size_t(i)], MessageDlg::kFrameImage + i);
    frame->SetImages(pieces);
}

ImageButton* MessageDlgMakeButton(const std::string& text, int id, ControlListener* listener) {
    // An empty text means no button at all. The null is stored by the dialogs, so code that uses
    // button1_ or button2_ has to allow for it, as ButtonsHeight, PlaceButtons and MakeFrame do.
    if (text.empty()) return nullptr;
    auto* button = new ImageButton(text, id, "");
    BitmapHandle normal, pressed;
    Button::SkinImage(normal, MessageDlg::kButtonImage);
    Button::SkinImage(pressed, MessageDlg::kButtonPressedImage);
    button->SetImage(normal);
    button->SetPressedImage(pressed);
    button->SetLabelAlignment(UiElement::kAlignCenter | UiElement::kAlignMiddle);
    button->SetLabelFontId(MessageDlg::kButtonFont);
    button->SetAutoSize(true);
    button->SetVisible(true);
    // The listener is the dialog itself; the press reaches its OnControlEvent, where the id given
    // above tells the two buttons apart.
    button->AddListener(listener);
    return button;
}

// An auto-size panel only grows with its children; laid out afresh, it
// starts again from nothing so that it can shrink to them.
void Shrinkable(UiElement* panel) {
    if (panel == nullptr) return;
    panel->SetAutoSize(false);
    panel->SetSize(1, 1);
    panel->SetAutoSize(true);
}

void CaptionFont(Label* label) {
    label->SetFontId(MessageDlg::kCaptionFont);
    label->SetFontDesc(FontDesc::LoadFromSkin(MessageDlg::kCaptionFontDesc).Style());
}

int ButtonsHeight(const ImageButton* a, const ImageButton* b) {
    // A missing button counts as height 0, so a box without buttons reserves no room for them.
    return std::max(a ? a->Height() : 0, b ? b->Height() : 0);
}

// The space kept between the box's rounded border and its text and
// buttons: a fortieth of the screen width, at least 4 pixels.
int BoxMargin(int screenWidth) { return std::max(4, screenWidth / 40); }

// The content panel, laid out round its children placed `margin` in from
// its left, takes as much room again at its right.
void KeepRightMargin(Panel* content, int margin) {
    content->Relayout(true);
    // The width is read while it still fits the children, then set by hand with auto-size off: a
    // laid-out width of 210 and a margin of 12 give 222.
    const UiSize size{content->Width() + margin, content->Height()};
    content->SetAutoSize(false);
    content->SetSize(size.width, size.height);
}

// The buttons on one row at y under the content: button 1 at the content's
// left margin, button 2 ending at its right margin (beside button 1 when
// the content is too narrow for both, the content then widened so that the
// margin stays).
void PlaceButtons(Panel* content, ImageButton* button1, ImageButton* button2, int y, int margin) {
    if (button1) button1->SetPos(margin, y);
    if (!button2) return;
    // Example with margin 5 and buttons 60 and 70 wide: a content of 200 puts button 2 at 125. A
    // content of 120 would put it at 45, over button 1, so it moves to 5 + 60 + 4 = 69 and the
    // content grows to 69 + 70 + 5 = 144.
    int x = content->Width() - margin - button2->Width();
    if (button1) x = std::max(x, margin + button1->Width() + 4);
    // Matters when button 2 stands alone and is wider than the content, where the position worked
    // out above could be negative.
    x = std::max(x, margin);
    button2->SetPos(x, y);
    const int right = x + button2->Width() + margin;
    if (right > content->Width()) content->SetSize(right, content->Height());
}

// Button 1 ends with 0, button 2 with 1; every notification then runs the
// close animation.
void EndByButton(Dialog& dialog, const UiElement* sender) {
    // A null sender stops here, before the animation. A sender with neither button id still runs
    // the animation, but sets no end code and does not call Close.
    if (sender == nullptr) return;
    if (sender->Id() == MessageDlg::kButton1Id) {
        dialog.SetEndCode(Dialog::kEndOk);
        dialog.Close();
    } else if (sender->Id() == MessageDlg::kButton2Id) {
        dialog.SetEndCode(Dialog::kEndBack);
        dialog.Close();
    }
    dialog.AnimatePopupClose();
}

// The frame with its content and the buttons after it, auto-size, centred.
Frame* MakeFrame(Panel* content, ImageButton* button1, ImageButton* button2) {
    auto* frame = new Frame("", -1, "");
    LoadFrame(frame);
    frame->SetVisible(true);
    frame->SetAlignment(UiElement::kAlignCenter | UiElement::kAlignMiddle);
    frame->Relayout(true);
    content->SetVisible(true);
    frame->AddChild(content);
    // The buttons are added to the frame, not to the content panel, so the content's height does
    // not include them and PlaceButtons has to be given a y below it.
    if (button1) frame->AddChild(button1);
    if (button2) frame->AddChild(button2);
    frame->SetAutoSize(true);
    return frame;
}

}  // namespace

void SetMessageBoxesSilent(bool silent) { g_silent = silent; }
bool MessageBoxesSilent() { return g_silent; }
void SetMessageBoxesPrinted(bool printed) { g_printed = printed; }
bool MessageBoxesPrinted() { return g_printed; }

std::string InsertMessageArgument(const std::string& text, const std::string& argument) {
    // Only the first "%s" is replaced, by plain text search, so percent signs elsewhere or in the
    // argument have no effect. A text without it comes back unchanged and the argument is dropped.
    const size_t at = text.find("%s");
    if (at == std::string::npos) return text;
    std::string arg = argument;
    if (arg.size() > kArgumentBytes) {
        // Cut before a continuation byte, so no character is split.
        size_t cut = kArgumentBytes;
        while (cut > 0 && (static_cast<unsigned char>(arg[cut]) & 0xC0) == 0x80) --cut;
        // Byte 64 can be read above because the argument is longer than 64. If a two-byte
        // character fills bytes 63 and 64, the cut steps back to 63, and the result is 63 bytes
        // plus the tilde.
        arg = arg.substr(0, cut) + "~";
    }
    return text.substr(0, at) + arg + text.substr(at + 2);
}

int32_t FitMessageFontSize(UiSize area, const std::string& text) {
    // A throwaway label does the measuring, so the text is wrapped by the same class that later
    // shows it and the visible label is not touched.
    Label scratch(text, "");
    scratch.SetWrapSize(area.width, area.height);
    scratch.SetMultiline(true);
    scratch.SetAutoSize(true);
    // Goes from 23 down to 9, so the first size that fits is the largest. Only the height is
    // compared, the width being handled by wrapping. If even 9 is too tall, or the area has no
    // height left, 9 is returned and the text may overrun.
    for (int32_t size = kLargestTextSize; size >= kSmallestTextSize; --size) {
        TextStyle style;
        scratch.SetFont(DescFont(MessageDlg::kTextFontDesc, size, style));
        if (scratch.GetSize().height <= area.height) return size;
    }
    return kSmallestTextSize;
}

// --- MessageDlg -------------------------------------------------------------

MessageDlg::MessageDlg(std::string text, std::string button1, std::string button2,
                       std::string caption, bool showIcon)
    : Dialog("", true),
      message_(std::move(text)),
      button1Text_(std::move(button1)),
      button2Text_(std::move(button2)),
      caption_(std::move(caption)),
      showIcon_(showIcon) {
    SetOverlay(true);
    SetSkinBackground(false);
}

MessageDlg::~MessageDlg() = default;

int MessageDlg::OnCreate() {
    AnimatePopupOpen();
    // Created even when it is not shown, because the caption and text positions, here and in
    // OnLayout, are worked out from its size.
    icon_ = new ImageButton("", -1, "");
    if (showIcon_) {
        BitmapHandle icon;
        // The picture depends on the number of choices: a box with both buttons gets its own icon,
        // a box with one or none the ordinary one.
        const bool both = !button1Text_.empty() && !button2Text_.empty();
        Button::SkinImage(icon, both ? kTwoButtonIcon : kIcon);
        icon_->SetImage(icon);
    }
    icon_->SetAutoSize(true);
    icon_->SetVisible(showIcon_);
    // Laid out now, because the caption's x and the text's y below read its width and height.
    icon_->Relayout(true);

    button1_ = MessageDlgMakeButton(button1Text_, kButton1Id, this);
    button2_ = MessageDlgMakeButton(button2Text_, kButton2Id, this);

    captionLabel_ = new Label(caption_, "");
    captionLabel_->SetPos(icon_->Width() + 4, 0);
    if (showIcon_) {
        captionLabel_->SetMultiline(true);
        CaptionFont(captionLabel_);
        captionLabel_->SetAutoSize(true);
    }
    // The caption goes with the icon: a box made without the icon hides its caption even when a
    // caption text was given.
    captionLabel_->SetVisible(showIcon_);

    textLabel_ = new Label(message_, "");
    textLabel_->SetTextAlignment(kAlignCenter);
    textLabel_->SetPos(0, icon_->Y() + icon_->Height() + 1);
    textLabel_->SetMultiline(true);
    textLabel_->SetAutoSize(true);
    textLabel_->SetVisible(true);

    content_ = new Panel("", kContentId, "");
    content_->AddChild(icon_);
    content_->AddChild(captionLabel_);
    content_->AddChild(textLabel_);
    content_->SetAutoSize(true);
    content_->SetAlignment(kAlignLeft);
    content_->Relayout(true);

    frame_ = MakeFrame(content_, button1_, button2_);
    AddChild(frame_);
    return 0;
}

void MessageDlg::OnLayout() {
    // The controls exist only after OnCreate, so a layout that comes earlier has nothing to place.
    if (!textLabel_) return;
    const int w = Width();
    const int h = Height();
    const int m = BoxMargin(w);
    icon_->SetPos(m, 0);
    captionLabel_->SetPos(m + icon_->Width() + 4, 0);
    if (captionLabel_->IsVisible()) {
        captionLabel_->SetWrapSize(w - icon_->Width() - 20 - 2 * m, h - 40);
    }
    // On a 480 by 272 screen the margin is 12 and the width 480 - 86 - 24 = 370. With buttons 40
    // high and an icon 48 high, the text may be 272 - 40 - 48 = 184 high.
    const UiSize area{w - w * 18 / 100 - 2 * m,
                      h - ButtonsHeight(button1_, button2_) - icon_->Height()};
    textSize_ = FitMessageFontSize(area, message_);
    TextStyle style;
    // The fitting returned just a size, so the font is fetched again here, together with the style
    // that SetFontDesc needs.
    textFont_ = DescFont(kTextFontDesc, textSize_, style);
    textLabel_->SetPos(m, icon_->Y() + icon_->Height() + 1);
    textLabel_->SetWrapSize(area.width, area.height);
    textLabel_->SetFont(textFont_);
    textLabel_->SetFontDesc(style);
    // The order from here on matters: the content shrinks round the label's final font and
    // wrapping, the buttons are placed by the content's width and may widen it, and the frame is
    // measured last, when both are settled.
    Shrinkable(content_);
    KeepRightMargin(content_, m);
    PlaceButtons(content_, button1_, button2_, textLabel_->Y() + textLabel_->Height() + 3, m);
    // Without this reset the frame would keep the size of an earlier, larger layout, for instance
    // after the screen has turned.
    Shrinkable(frame_->Content());
    frame_->Relayout(true);
    if (viewBox_) viewBox_->Relayout(true);
}

void MessageDlg::UpdateBars() {
    BitmapHandle background;
    Button::SkinImage(background, kBackgroundImage);
    SetBackgroundImage(background);
    if (viewBox_) viewBox_->ApplyLayout(nullptr);
}

void MessageDlg::OnControlEvent(UiElement* sender, int) { EndByButton(*this, sender); }

// --- EscapeConfirmDlg / StorageWaitDlg ----------------------------------------

EscapeConfirmDlg::EscapeConfirmDlg()
    : MessageDlg(SkinText(kEscapeText), "", SkinText(kEscapeButtonText), "", false) {}

void EscapeConfirmDlg::OnKey(uint32_t key) {
    if (key == kEscapeKey) {
        // Escape gives its own end code, so the caller can tell it from the box's single button,
        // which ends with kEndBack.
        SetEndCode(kEndWindowClosed);
        Close();
    }
}

StorageWaitDlg::StorageWaitDlg(std::function<bool()> dataSuspended)
    : MessageDlg(SkinText(kStorageText), "", "", SkinText(kStorageCaption), true),
      dataSuspended_(std::move(dataSuspended)) {}

int StorageWaitDlg::OnCreate() {
    MessageDlg::OnCreate();
    // Started once the box is built, so a tick finds its controls in place.
    SetTimer(kPollMs, this);
    return 0;
}

void StorageWaitDlg::OnTimer() {
    // An empty function counts as "not suspended", so such a box closes on its first tick.
    if (dataSuspended_ && dataSuspended_()) return;
    ResumeClose();
}

void StorageWaitDlg::ResumeClose() {
    // The timer is stopped first, so no later tick can close a box that is already ending.
    KillTimer(this);
    SetEndCode(kEndBack);
    Close();
}

// --- ScrollMessageDlg -------------------------------------------------------

ScrollMessageDlg::ScrollMessageDlg(std::string text, std::string button1, std::string button2,
                                   std::string caption, int32_t textSize)
    : Dialog("", true),
      textSize_(textSize),
      message_(std::move(text)),
      button1Text_(std::move(button1)),
      button2Text_(std::move(button2)),
      caption_(std::move(caption)) {
    SetOverlay(true);
    SetSkinBackground(false);
}

ScrollMessageDlg::~ScrollMessageDlg() = default;

int ScrollMessageDlg::OnCreate() {
    AnimatePopupOpen();
    button1_ = MessageDlgMakeButton(button1Text_, MessageDlg::kButton1Id, this);
    button2_ = MessageDlgMakeButton(button2Text_, MessageDlg::kButton2Id, this);

    captionLabel_ = new Label(caption_, "");
    captionLabel_->SetMultiline(true);
    CaptionFont(captionLabel_);
    captionLabel_->SetAutoSize(true);
    captionLabel_->SetVisible(true);

    textLabel_ = new Label(message_, "");
    textLabel_->SetTextAlignment(kAlignCenter);
    textLabel_->SetMultiline(true);
    TextStyle style;
    // The size is the caller's and does not depend on the screen, so the font is set once here and
    // not at each layout.
    textLabel_->SetFont(DescFont(MessageDlg::kTextFontDesc, textSize_, style));
    textLabel_->SetFontDesc(style);
    textLabel_->SetAutoSize(true);
    textLabel_->SetVisible(true);

    content_ = new Panel("", -1, "");
    content_->AddChild(captionLabel_);
    content_->AddChild(textLabel_);
    content_->SetAlignment(kAlignCenter);
    content_->Relayout(true);

    frame_ = MakeFrame(content_, button1_, button2_);
    AddChild(frame_);
    return 0;
}

void ScrollMessageDlg::OnLayout() {
    if (!textLabel_) return;
    const int w = Width();
    const int h = Height();
    const int m = w * 10 / 100;
    const int margin = BoxMargin(w);
    for (Label* label : {captionLabel_, textLabel_}) {
        // Both labels go back to the top, so a new layout also undoes any scrolling done so far.
        label->SetPos(margin, 0);
        // For a width of 480 the tenth is 48 and the margin 12, which leaves 480 - 48 - 24 = 408
        // for a line.
        label->SetWrapSize(w - m - 2 * margin, h);
        label->Relayout(true);
    }
    // An empty caption's label still exists and may have a height, so it is counted as 0 here and
    // the text stays at the top.
    const int captionHeight = caption_.empty() ? 0 : captionLabel_->Height();
    if (!caption_.empty()) textLabel_->SetPos(margin, captionHeight + 4);
    const int bh = ButtonsHeight(button1_, button2_);
    const int width = textLabel_->Width() + 2 * margin;
    // Example with a height of 272, buttons 40, a caption 20 and a tenth of 48: the text may be
    // 208 high. A text of 300 gets a content of 272 - 40 - 48 - 4 = 180 and has to be dragged; a
    // text of 100 gets 100 + 20 + 4 = 124.
    if (textLabel_->Height() > h - bh - captionHeight - 4) {
        content_->SetSize(width, h - bh - m - 4);
    } else {
        content_->SetSize(width, textLabel_->Height() + captionHeight + 4);
    }
    PlaceButtons(content_, button1_, button2_, content_->Y() + content_->Height() + 3, margin);
    Shrinkable(frame_->Content());
    frame_->Relayout(true);
    if (viewBox_) viewBox_->Relayout(true);
}

void ScrollMessageDlg::UpdateBars() {
    BitmapHandle background;
    Button::SkinImage(background, MessageDlg::kBackgroundImage);
    SetBackgroundImage(background);
    if (viewBox_) viewBox_->ApplyLayout(nullptr);
}

void ScrollMessageDlg::OnControlEvent(UiElement* sender, int) { EndByButton(*this, sender); }

int ScrollMessageDlg::OnPointerDown(int button, int, int y) {
    if (button != 1) return 0;
    // The starting point for the first move, which shifts the labels by the difference from it.
    penY_ = y;
    return 1;
}

int ScrollMessageDlg::OnPointerMove(int button, int, int y) {
    if (button != 1 || !textLabel_) return 0;
    int dy = y - penY_;
    // Moving up stops when the text's end meets the content's lower edge. With a content of 180
    // and a text of 300 at y 24, the end is at 324, so a move of -200 is cut to 180 - 324 = -144.
    if (dy < 1 && textLabel_->Y() + textLabel_->Height() + dy < content_->Height()) {
        dy = content_->Height() - textLabel_->Y() - textLabel_->Height();
    } else if (dy >= 1 && captionLabel_->Y() + dy > 0) {
        dy = -captionLabel_->Y();
    }
    for (Label* label : {captionLabel_, textLabel_}) {
        label->SetRect({label->X(), label->Y() + dy, label->Width(), label->Height()});
    }
    // The pen's real position is kept even when the move was cut short, so after a pull past the
    // end the text follows as soon as the pen turns back.
    penY_ = y;
    InvalidateSelf();
    return 1;
}

// --- Showing ------------------------------------------------------------------

namespace {

// The printed box's line and its default answer.
int PrintBox(const std::string& caption, const std::string& text, const std::string& button1,
             const std::string& button2) {
    if (caption.empty()) {
        std::fprintf(stderr, "%s\n", text.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    std::fflush(stderr);
    // Stands in for the user with the codes of EndByButton: 0 when button 1 is the only one,
    // otherwise 1, as if button 2 had been pressed. A box without buttons also answers 1.
    return !button1.empty() && button2.empty() ? 0 : 1;
}

}  // namespace

int ShowMessage(int textId, int button1Id, int button2Id, const std::string* argument,
                int captionId, int, bool showIcon) {
    // Checked before any text is fetched. The -1 is neither button's code, so callers that compare
    // with 0 or 1 must expect a third answer.
    if (g_silent) return -1;
    std::string text = SkinText(textId);
    if (argument != nullptr) text = InsertMessageArgument(text, *argument);
    if (g_printed) return PrintBox(SkinText(captionId), text, SkinText(button1Id), SkinText(button2Id));
    MessageDlg box(std::move(text), SkinText(button1Id), SkinText(button2Id), SkinText(captionId),
                   showIcon);
    return box.DoModal();
}

int ShowMessageText(const std::string& text, const std::string& button1,
                    const std::string& button2, const std::string& caption) {
    // The silent flag is not looked at here, nor in ShowScrollMessage; it holds for ShowMessage
    // alone.
    if (g_printed) return PrintBox(caption, text, button1, button2);
    // The icon is always asked for, which also makes the caption visible.
    MessageDlg box(text, button1, button2, caption, true);
    return box.DoModal();
}

int ShowScrollMessage(int textId, int button1Id, int button2Id, int captionId, int32_t textSize) {
    if (g_printed) {
        return PrintBox(SkinText(captionId), SkinText(textId), SkinText(button1Id), SkinText(button2Id));
    }
    ScrollMessageDlg box(SkinText(textId), SkinText(button1Id), SkinText(button2Id), SkinText(captionId),
                         textSize);
    return box.DoModal();
}
