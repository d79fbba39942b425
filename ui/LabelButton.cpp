/*
 * Runs a push button made of a nine-piece frame, two child labels and an optional picture that
 * follows the current state. Pointer events change press_.pressed, and that flag, together with
 * enabled_, picks the frame and picture in Paint and the picture measured in OnLayout, so it is
 * set before a relayout is requested. A completed press may advance state_, which indexes both the
 * state texts and the state pictures. ApplyLayout fills frames, labels and states from a parsed
 * skin node. After a change to the state lists stateCount_ has to be recounted, because SetState
 * checks an index against it.
 */
#include "ui/LabelButton.h"

#include <algorithm>
#include <utility>

#include "graphics/Bitmap.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LayoutNode.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

// Wraps the output parameter of Button::SkinImage in a return value, so that a StateImage record
// can be built in one braced list.
BitmapHandle SkinImageOf(int32_t id) {
    BitmapHandle h;
    Button::SkinImage(h, id);
    return h;
}

}  // namespace

// The main label is built from text_, not from the parameter text: the base class is initialised
// first and the parameter has already been moved into it.
LabelButton::LabelButton(std::string text, int id, std::string name)
    : UiElement(std::move(text), id, std::move(name)),
      caption_(new Label("", "")),
      textLabel_(new Label(text_, "")) {
    caption_->SetVisible(true);
    textLabel_->SetVisible(true);
    AddChild(caption_);
    AddChild(textLabel_);
}

LabelButton::~LabelButton() {
    stateTexts_.clear();
    stateImages_.clear();
    for (NinePieceImages* frame : {&normal_, &pressedFrame_, &disabled_}) {
        for (BitmapHandle& piece : *frame) piece.Release();
    }
}

// A disabled button answers 0 and stays untouched. The pressed flag is set before Relayout because
// OnLayout measures the pressed picture when it is on.
int LabelButton::OnPointerDown(int, int, int) {
    if (!enabled_) return 0;
    if (press_.captureOnPress) SetCapture(this);
    press_.pressed = true;
    if (visible_) Relayout(false);
    // Left over from an earlier press, this flag would make OnPointerUp swallow the click of the
    // new one.
    press_.repeatFired = false;
    if (press_.HasTimerMode()) {
        SetTimer(press_.TimerPeriodMs(), this);
        NotifyListeners(this, 3);
    }
    if (!press_.captureOnPress) NotifyListeners(this, 3);
    InvalidateSelf();
    return 1;
}

// The order is state change, code 4 in a timer mode, then the click. A release without a preceding
// press here still ends the capture and answers 1, but sends no code.
int LabelButton::OnPointerUp(int, int, int) {
    if (!enabled_) return 0;
    if (press_.captureOnPress) ReleaseCapture();
    // Only a release that completes a press of this button moves the state
    // on; the state is moved before the click, so listeners read the new one.
    if (cycleStates_ && press_.pressed) {
        // With 3 states, state 2 wraps to 0. With no states the call asks for 0, which SetState
        // rejects, so the text stays.
        SetState(state_ + 1 >= stateCount_ ? 0 : state_ + 1);
    }
    if (press_.HasTimerMode() && press_.pressed) {
        KillTimer(this);
        NotifyListeners(this, 4);
    }
    if (press_.pressed) {
        // Cleared before code 1 goes out, so a listener that asks IsPressed during the click gets
        // false.
        press_.pressed = false;
        if (visible_) Relayout(false);
        InvalidateSelf();
        const bool repeated = press_.autoRepeat && press_.repeatFired;
        press_.repeatFired = false;
        // A press that has already fired as auto repeat does not end in an additional click.
        if (!repeated) NotifyListeners(this, 1);
    }
    return 1;
}

int LabelButton::OnPointerEnter(int button) { return PressPenCrossed(*this, press_, button, true); }

int LabelButton::OnPointerLeave(int button) {
    return PressPenCrossed(*this, press_, button, false);
}

// Ends the press without sending a code or moving the state, so a release that arrives later finds
// pressed false and does not click.
void LabelButton::CancelPress() {
    if (!enabled_) return;
    if (press_.pressed) {
        press_.pressed = false;
        if (visible_) Relayout(false);
    }
    if (press_.captureOnPress) ReleaseCapture();
    KillTimer(this);
    press_.repeatFired = false;
}

// The base class reads the common fields first. A node of another type or kind stops after that,
// with frames, labels and states unchanged.
void LabelButton::ApplyLayout(const LayoutNode* node) {
    if (!node) return;
    UiElement::ApplyLayout(node);
    const auto* frame = dynamic_cast<const LayoutFrameButtonNode*>(node);
    if (!frame || node->kind != LayoutNode::kFrameButton) return;
    // In this node orientation, value and spacing carry the first image ids of the normal, pressed
    // and disabled frame; -1 keeps the frame already loaded.
    if (frame->orientation != -1) LoadNormalImages(frame->orientation);
    if (frame->value != -1) LoadPressedImages(frame->value);
    if (frame->spacing != -1) LoadDisabledImages(frame->spacing);
    const int32_t* v = frame->values;
    if (v[0] != -1) caption_->SetFontId(v[0]);
    if (v[1] != -1) caption_->SetText(SkinText(v[1]));
    // Unlike the fields around them, the offsets have no "keep" value: they are overwritten each
    // time, and a negative one becomes 0.
    textOffsetX_ = std::max(v[2], 0);
    textOffsetY_ = std::max(v[3], 0);
    textLabel_->SetTextAlignment(v[4] == -1 ? 0 : v[4]);
    if (v[5] != -1) textLabel_->SetFontId(v[5]);
    if (v[6] != -1) placement_ = v[6];
    // An empty list keeps the present texts. Otherwise they are replaced and ids of -1 take no
    // slot: {12, -1, 14} gives two states, and {-1} leaves no texts.
    if (!frame->listA.empty()) {
        stateTexts_.clear();
        for (const int32_t id : frame->listA) {
            if (id != -1) stateTexts_.push_back(SkinText(id));
        }
        RecountStates();
    }
    // Same index, new list: this puts the new text of the current state into the label. An index
    // beyond the new count leaves the label as it was.
    SetState(state_);
    if (!frame->listB.empty()) {
        ClearStateImages();
        // Triples come as normal, pressed, disabled; the bound on i + 2 drops an incomplete triple
        // at the end.
        for (size_t i = 0; i + 2 < frame->listB.size(); i += 3) {
            AddStateImages(frame->listB[i], frame->listB[i + 1], frame->listB[i + 2]);
        }
    }
    Relayout(false);
}

void LabelButton::OnVisibleChanged(bool) { InvalidateSelf(); }

// Drops a running press without sending a code. If the button is enabled again before the release,
// that release finds pressed false and gives no click.
void LabelButton::OnEnabledChanged(bool enabled) {
    if (!enabled && press_.pressed) {
        press_.pressed = false;
        if (visible_) Relayout(false);
    }
    InvalidateSelf();
}

// The borders are zeroed before the check, so an incomplete frame does not keep those of an
// earlier one.
void LabelButton::OnResize(UiSize size) {
    borders_ = {};
    if (!HasAllEdges(normal_)) return;
    borders_ = BordersOf(normal_);
    rects_ = LayOutPieces(borders_, size.width, size.height);
    if (visible_) InvalidateSelf();
}

// The new text replaces the state text in the label until the next successful SetState.
void LabelButton::OnTextChanged() { textLabel_->SetText(text_); }

// Texts may outnumber pictures, so the index is limited to the last record: state 5 with 2 records
// gives record 1. The pointer refers into stateImages_ and is good only until that list changes.
const LabelButton::StateImage* LabelButton::CurrentStateImage() const {
    if (stateImages_.empty()) return nullptr;
    const size_t i = std::min(size_t(std::max(state_, 0)), stateImages_.size() - 1);
    return &stateImages_[i];
}

// Disabled wins over pressed, for the frame as for the state picture, which is drawn on top of the
// frame.
void LabelButton::Paint(Bitmap& target, const UiRect& clip) {
    const NinePieceImages& frame = !enabled_ ? disabled_ : press_.pressed ? pressedFrame_ : normal_;
    const UiPoint abs = GetAbsolutePos();
    PaintNinePieces(target, frame, rects_, abs, {width_, height_}, clip);
    if (const StateImage* record = CurrentStateImage()) {
        // No fallback: a state without a pressed image shows none while
        // pressed.
        const BitmapHandle& image = !enabled_        ? record->disabled
                                    : press_.pressed ? record->pressed
                                                     : record->normal;
        BlendFrameZero(target, image.Get(), {abs.x + imageX_, abs.y + imageY_}, clip);
    }
}

// A FRAMELABELBUTTON line gives the normal and the disabled frame the same first id, 226, so such
// a button qualifies for the veil. Pieces set through NormalImages() alone leave normalFrameId_ at
// -1 and get none.
void LabelButton::PaintOver(Bitmap& target, const UiRect& clip) {
    // Only a skin frame that is the same for both states, without a state
    // picture of its own for the disabled state, looks enabled.
    if (enabled_ || normalFrameId_ == -1 || disabledFrameId_ != normalFrameId_) return;
    if (const StateImage* record = CurrentStateImage(); record && !record->disabled.IsEmpty())
        return;
    VeilDisabledFrame(target, disabled_, rects_, GetAbsolutePos(), {width_, height_}, clip);
}

// Works in three steps: measure the state picture, put the caption at the top, then divide the
// rest between picture and text. The borders are refreshed first through OnResize.
void LabelButton::OnLayout() {
    OnResize({width_, height_});
    int32_t iw = 0;
    int32_t ih = 0;
    if (const StateImage* record = CurrentStateImage()) {
        // Measuring falls back to the normal picture where Paint does not, so the text keeps its
        // place while a state without a pressed picture is held down.
        const BitmapHandle* image = &record->normal;
        if (enabled_ && press_.pressed && !record->pressed.IsEmpty()) image = &record->pressed;
        if (!enabled_ && !record->disabled.IsEmpty()) image = &record->disabled;
        if (const Bitmap* b = image->Get()) {
            iw = b->width;
            ih = b->FrameHeight();
        }
    }
    const int32_t w = width_;
    const int32_t h = height_;
    UiRect text{0, 0, w, h};
    // Lower edge of the caption, which the main text must not cross; 0 without a caption.
    int32_t d = 0;
    if (!caption_->Text().empty()) {
        UiRect c{textOffsetX_, textOffsetY_, w - textOffsetX_, caption_->GetSize().height};
        if (CurrentStateImage()) {
            if (placement_ & kAlignRight) {
                c.width -= iw;
            } else if (placement_ & kAlignLeft) {
                c.x = iw;
                c.width = w - iw;
                caption_->SetTextAlignment(kAlignCenter);
            }
        }
        caption_->SetRect(c);
        d = textOffsetY_ + c.height;
        text = {textOffsetX_, d, w - textOffsetX_, h - d};
    }
    // Placement 0 leaves imageX_ and imageY_ alone and gives the text the area under the caption.
    // Otherwise the rectangle is built anew from the offsets and the picture size.
    if (placement_ != 0) {
        text = {textOffsetX_, textOffsetY_, w, h};
        // With w 200, a picture 40 wide and text offset 8, left gives text x 48 and width 152,
        // center puts the picture at 80 with text width 192, and right puts it at 160 with text
        // width 152.
        if (placement_ & kAlignLeft) {
            imageX_ = 0;
            text.x = textOffsetX_ + iw;
            text.width = w - text.x;
        } else if (placement_ & kAlignCenter) {
            imageX_ = w / 2 - iw / 2;
            text.width = w - textOffsetX_;
        } else if (placement_ & kAlignRight) {
            imageX_ = w - iw;
            text.width = w - textOffsetX_ - iw;
        }
        // With h 100, a picture 30 high and text offset 5, top gives text y 35 and height 65,
        // middle puts the picture at 35, and bottom puts it at 70 with text height 65.
        if (placement_ & kAlignTop) {
            imageY_ = 0;
            text.y = textOffsetY_ + ih;
            text.height = h - textOffsetY_ - ih;
        } else if (placement_ & kAlignMiddle) {
            imageY_ = h / 2 - ih / 2;
            text.height = h - textOffsetY_;
        } else if (placement_ & kAlignBottom) {
            imageY_ = h - ih;
            text.height = h - textOffsetY_ - ih;
        }
        // Moves the upper edge below the caption and keeps the lower one: y 35 and height 65 with
        // d 40 become y 40 and height 60. If no height is left the text gets an empty rectangle.
        if (text.y < d) {
            text.height -= d - text.y;
            text.y = d;
            if (text.height <= 0) text = {0, 0, 0, 0};
        }
    }
    textLabel_->SetRect(text);
}

void LabelButton::SetTextAlignment(int32_t flags) { textLabel_->SetTextAlignment(flags); }
void LabelButton::SetTextMultiline(bool on) { textLabel_->SetMultiline(on); }
void LabelButton::SetTextFontDesc(const TextStyle& style) { textLabel_->SetFontDesc(style); }
void LabelButton::SetTextFontId(int32_t fontId) { textLabel_->SetFontId(fontId); }
void LabelButton::SetTextFont(const FontHandle& font) { textLabel_->SetFont(font); }
// Holds until the next OnLayout, which computes the rectangle again.
void LabelButton::SetTextRect(const UiRect& rect) { textLabel_->SetRect(rect); }
UiSize LabelButton::GetTextSize() const { return {textLabel_->Width(), textLabel_->Height()}; }
void LabelButton::SetCaption(const std::string& text) { caption_->SetText(text); }

UiSize LabelButton::GetBorderSize() const {
    return {borders_.left + borders_.right, borders_.top + borders_.bottom};
}

// Changes the look only: no code is sent, and neither timer nor capture is touched.
void LabelButton::SetPressed(bool pressed) {
    press_.pressed = pressed;
    if (visible_) Relayout(false);
}

void LabelButton::SetCaptureOnPress(bool on) {
    press_.captureOnPress = on;
    if (!on) ReleaseCapture();
}

void LabelButton::SetLongPress(bool on) {
    press_.longPress = on;
    press_.autoRepeat = false;
    KillTimer(this);
}

void LabelButton::SetAutoRepeat(bool on) {
    press_.autoRepeat = on;
    press_.longPress = false;
    KillTimer(this);
}

void LabelButton::ClearPressModes() {
    press_.longPress = false;
    press_.autoRepeat = false;
    KillTimer(this);
}

void LabelButton::SetCycleStates(bool on) {
    cycleStates_ = on;
    KillTimer(this);
}

// The longer list decides: 3 texts and 2 pictures make 3 states, the third showing the second
// picture.
void LabelButton::RecountStates() {
    stateCount_ = int32_t(std::max(stateTexts_.size(), stateImages_.size()));
}

void LabelButton::AddStateText(const std::string& text) {
    stateTexts_.push_back(text);
    if (stateTexts_.size() == 1 && textLabel_->Text().empty()) textLabel_->SetText(text);
    RecountStates();
}

// state_ keeps its value; GetStateText then returns an empty text, and the label still shows the
// old one.
void LabelButton::ClearStateTexts() {
    stateTexts_.clear();
    RecountStates();
}

void LabelButton::ClearStateImages() {
    stateImages_.clear();
    RecountStates();
}

// The ids arrive as normal, pressed, disabled, but the record holds normal, disabled, pressed,
// hence the swapped order below.
void LabelButton::AddStateImages(int32_t normalId, int32_t pressedId, int32_t disabledId) {
    stateImages_.push_back(
        {SkinImageOf(normalId), SkinImageOf(disabledId), SkinImageOf(pressedId)});
    RecountStates();
}

void LabelButton::AddStateImages(BitmapHandle& normal, BitmapHandle& disabled,
                                 BitmapHandle& pressed) {
    stateImages_.push_back({std::move(normal), std::move(disabled), std::move(pressed)});
    RecountStates();
}

// The index is checked against the longer of the two lists, so a state that has only a picture is
// valid and empties the label.
void LabelButton::SetState(int32_t index) {
    if (index >= 0 && index < stateCount_) {
        state_ = index;
        textLabel_->SetText(size_t(index) < stateTexts_.size() ? stateTexts_[size_t(index)] : "");
    }
    InvalidateSelf();
}

// Of two states with equal texts only the first can be reached this way.
void LabelButton::SelectStateText(const std::string& text) {
    const auto it = std::find(stateTexts_.begin(), stateTexts_.end(), text);
    if (it != stateTexts_.end()) SetState(int32_t(it - stateTexts_.begin()));
}

std::string LabelButton::GetStateText() const {
    return size_t(state_) < stateTexts_.size() ? stateTexts_[size_t(state_)] : std::string();
}

void LabelButton::SetStateImagePlacement(int32_t flags) {
    placement_ = flags;
    Relayout(false);
}
