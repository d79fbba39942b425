/*
 * Runs a pop-up that stores a speed camera beside the vehicle. SetPosition has to come before
 * OnCreate, which reads positionKnown_ once to decide which buttons are visible and loads the
 * camera types. Taps then change the speed or the type held in the dialog, until one of the three
 * side buttons calls Store. Store works out the camera's place from position and direction, hands
 * it to the SpeedCameraStore and closes the dialog with an end code that tells the caller whether
 * a camera was added.
 */
#include "mapscreen/FotoradarDlg.h"

#include <cmath>
#include <numbers>
#include <string>

#include "base/SettingsStore.h"
#include "ui/Frame.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/NinePieces.h"
#include "ui/StackPanel.h"

namespace {

// Added to a direction that counts counter-clockwise, so right is negative.
constexpr int32_t kRightDegrees = -90;
constexpr int32_t kLeftDegrees = 90;
constexpr int32_t kNearDistance = 100;  // millionths of a degree
constexpr int32_t kFarDistance = 400;
constexpr int kToolBarOrientation = 1;

LabelButton* MakeButton(const char* name, int id, bool visible, ControlListener* listener) {
    auto* b = new LabelButton("", id, name);
    b->SetVisible(visible);
    b->AddListener(listener);
    return b;
}

ImageButton* MakeImageButton(const char* name, int id, ControlListener* listener) {
    auto* b = new ImageButton("", id, name);
    b->SetAutoSize(true);
    b->SetVisible(true);
    if (listener) b->AddListener(listener);
    return b;
}

}  // namespace

FotoradarDlg::FotoradarDlg(SettingsStore* settings, SpeedCameraStore* store)
    : Dialog("FotoradarDlg", true), settings_(settings), store_(store) {}

void FotoradarDlg::SetPosition(int32_t x, int32_t y, int32_t course) {
    positionKnown_ = true;
    x_ = x;
    y_ = y;
    // Turns a clockwise course from north into a counter-clockwise angle from east: north, 0,
    // becomes 90, east, 90, becomes 0, and west, 270, becomes 180. The 450 keeps the result from
    // going negative for courses up to 450.
    angle_ = (450 - course) % 360;
}

int FotoradarDlg::OnCreate() {
    auto* frame = new Frame("", -1, "Frame");
    NinePieceImages pieces;
    LoadNinePieces(pieces, kFrameImage);
    frame->SetImages(pieces);
    // Not sized to its children: an auto-sized frame loses its border
    // width from the content at every relayout (a speed or type change),
    // until the store buttons fall out of it.
    frame->SetVisible(true);

    auto* backBack = MakeButton("BackBack", kBackBackId, true, this);
    auto* right = MakeButton("FotoRight", kRightId, positionKnown_, this);
    auto* left = MakeButton("FotoLeft", kLeftId, positionKnown_, this);
    auto* farLeft = MakeButton("FotoSmartLeft", kFarLeftId, positionKnown_, this);
    auto* type = MakeButton("FotoCategory", kTypeId, positionKnown_, this);
    typeLabel_ = new Label("", "SpeedCameraType");
    typeLabel_->SetVisible(true);
    auto* less = MakeImageButton("SpeedLess", kSpeedLessId, this);
    auto* more = MakeImageButton("SpeedMore", kSpeedMoreId, this);
    // Only displays the speed: it has no listener, and its id of -1 matches no case in
    // OnControlEvent.
    speedButton_ = MakeImageButton("Speed", -1, nullptr);
    auto* toolBar = new StackPanel("", -1, kToolBarOrientation, "ToolBar");
    toolBar->SetVisible(true);
    toolBar->AddChild(farLeft);
    toolBar->AddChild(left);
    toolBar->AddChild(right);

    for (UiElement* e : {static_cast<UiElement*>(toolBar), static_cast<UiElement*>(backBack),
                         speedButton_, static_cast<UiElement*>(more), static_cast<UiElement*>(less),
                         static_cast<UiElement*>(typeLabel_), static_cast<UiElement*>(type)}) {
        frame->AddChild(e);
    }
    AddChild(frame);
    ShowSpeed();
    AnimatePopupOpen();

    if (store_) types_ = store_->CameraTypes();
    // An index of -1 makes Store return at once, so types_ is not read while it is empty.
    typeIndex_ = types_.empty() ? -1 : 0;
    if (typeIndex_ == 0) typeLabel_->SetText(types_[0].name);
    return 0;
}

void FotoradarDlg::OnLayout() { ShowSpeed(); }

UiRect FotoradarDlg::GetAnimationRect(int) { return viewBox_ ? viewBox_->Rect() : Rect(); }

void FotoradarDlg::ShowSpeed() {
    // The test covers a layout that runs before OnCreate has made the button.
    if (speedButton_) speedButton_->SetText(std::to_string(speed_));
}

void FotoradarDlg::OnControlEvent(UiElement* sender, int) {
    if (!sender) return;
    switch (sender->Id()) {
        case kBackBackId:
            SetEndCode(kEndBack);
            Close();
            AnimatePopupClose();
            break;
        case kRightId:
            Store(kRightDegrees, kNearDistance);
            break;
        case kLeftId:
            Store(kLeftDegrees, kNearDistance);
            break;
        case kFarLeftId:
            Store(kLeftDegrees, kFarDistance);
            break;
        case kTypeId:
            if (!types_.empty()) {
                // Wraps round after the last type: with three types the index goes 0, 1, 2, 0.
                typeIndex_ = (typeIndex_ + 1) % int(types_.size());
                typeLabel_->SetText(types_[size_t(typeIndex_)].name);
            }
            break;
        case kSpeedLessId:
            // Start value, limits and step are all multiples of 10, so the speed meets 30 and 130
            // exactly and cannot step past them.
            if (speed_ > kMinSpeedKmh) {
                speed_ -= kSpeedStepKmh;
                ShowSpeed();
                InvalidateSelf();
            }
            break;
        case kSpeedMoreId:
            if (speed_ < kMaxSpeedKmh) {
                speed_ += kSpeedStepKmh;
                ShowSpeed();
                InvalidateSelf();
            }
            break;
        default:
            InvalidateSelf();
            break;
    }
}

void FotoradarDlg::Store(int32_t sideDegrees, int32_t distance) {
    // Without a type or a store the tap has no effect and the dialog stays open.
    if (typeIndex_ < 0 || !store_) return;
    // Cosine gives the eastward and sine the northward share. Driving north, angle_ is 90: right
    // makes 0 degrees and adds 100 to x, left makes 180 and takes 100 off. A negative sum, such as
    // -90 when driving east, works as well.
    const double a = double((angle_ + sideDegrees) % 360) * std::numbers::pi / 180.0;
    const int32_t x = x_ + int32_t(std::trunc(distance * std::cos(a)));
    const int32_t y = y_ + int32_t(std::trunc(distance * std::sin(a)));
    const SpeedCameraType& type = types_[size_t(typeIndex_)];
    // The store takes degrees, while the dialog counts in millionths of a degree.
    if (!store_->AddSpeedCamera(x * 1e-6, y * 1e-6, type.subcategoryId, speed_)) {
        // Ending with "stored" would have the map screen redraw for a camera
        // that is not there, and the driver would never learn it was lost.
        ShowMessage(kNotStoredText, kOkText, -1, nullptr, -1, 0, true);
        SetEndCode(kEndBack);
        Close();
        return;
    }
    // The question is asked only once the camera is stored and its type is hidden. Any answer but
    // 0 leaves the type hidden, and the camera stays stored either way.
    if (store_->IsHiddenOnMap(type.subcategoryId) &&
        ShowMessage(kAskShowText, kYesText, kNoText, nullptr, -1, 0, true) == 0) {
        store_->ShowOnMap(type.subcategoryId);
        if (settings_) settings_->NotifySectionChanged(SettingSection::Map);
    }
    // Runs after each stored camera, whatever the answer above; a show type other than 1 is left
    // alone and sends no notification.
    if (settings_ &&
        settings_->GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType) == 1) {
        settings_->SetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType, 0);
        settings_->NotifyKeyChanged(SettingSection::PoiVizCategory, SettingKey::PoiShowType);
    }
    SetEndCode(kEndOk);
    Close();
}
