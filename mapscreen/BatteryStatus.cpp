/*
 * Turns battery readings into skin images on a button. The timer, which runs only while the
 * control is visible, and each layout lead to Refresh, which asks the reader and leaves the
 * picture alone when ImageFor gives 0.
 */
#include "mapscreen/BatteryStatus.h"

#include <utility>

#include "graphics/BitmapHandle.h"

namespace {

constexpr int32_t kImages[] = {749, 724, 725, 726, 727, 902};

void ShowSkinImage(Button& button, int32_t imageId) {
    BitmapHandle image;
    Button::SkinImage(image, imageId);
    button.SetImage(image);
}

}  // namespace

BatteryStatus::BatteryStatus(std::string text, int id, std::string name, Reader reader)
    : ImageButton(std::move(text), id, std::move(name)), reader_(std::move(reader)) {
    if (!reader_) reader_ = GetBatteryStatus;
    SetAutoSize(true);
    ShowSkinImage(*this, kStartImage);
}

// The timer was registered with this object, so it must not outlive it.
BatteryStatus::~BatteryStatus() { KillTimer(this); }

void BatteryStatus::OnVisibleChanged(bool visible) {
    ImageButton::OnVisibleChanged(visible);
    if (visible) {
        SetTimer(kRefreshMs, this, kRefreshMs / 2);
    } else {
        KillTimer(this);
    }
}

void BatteryStatus::OnTimer() { Refresh(); }

void BatteryStatus::ApplyLayout(const LayoutNode* node) {
    ImageButton::ApplyLayout(node);
    // Needed before Refresh, which sets no picture when the reading gives none.
    ShowSkinImage(*this, kStartImage);
    Refresh();
}

void BatteryStatus::Refresh() {
    const int32_t image = ImageFor(reader_());
    if (image == 0) return;
    ShowSkinImage(*this, image);
    InvalidateSelf();
}

int32_t BatteryStatus::ImageFor(const BatteryReading& reading) {
    int index = 0;
    switch (reading.chargeState) {
        case 1:  // high
        case 2:  // low
            if (reading.percent >= 0 && reading.percent <= 100) {
                // Dividing by 101 keeps 100 % at index 4, off the charging picture at 5: 20 gives
                // 100 / 101 = 0 and 21 gives 105 / 101 = 1.
                index = reading.percent * 5 / 101;
            } else {
                index = reading.chargeState == 1 ? 3 : 1;
            }
            break;
        case 3:  // critical
            index = 0;
            break;
        case 4:  // charging
            index = 5;
            break;
        default:  // no battery, unknown
            return 0;
    }
    return kImages[index];
}
