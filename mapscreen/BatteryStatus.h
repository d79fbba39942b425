// The map screen's battery picture: one of six skin images by the battery's
// state and charge, read again every 10 seconds while the control is
// visible. Without a battery, or while the state is unknown, the picture
// stays as it was. The reading comes from base/Battery unless a test hands
// its own. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/Battery.h"
#include "ui/ImageButton.h"

class BatteryStatus : public ImageButton {
public:
    // The charge is read again this often, or up to half as late again: the
    // refresh then rides on a wake-up of the loop that comes anyway.
    static constexpr int kRefreshMs = 10000;
    // The picture after construction and after each layout.
    static constexpr int32_t kStartImage = 724;

    using Reader = std::function<BatteryReading()>;

    // Auto-size on, the start picture; reader empty: the device's battery.
    BatteryStatus(std::string text, int id, std::string name, Reader reader = {});
    ~BatteryStatus() override;

    void OnVisibleChanged(bool visible) override;
    void OnTimer() override;
    // The image-button layout, the start picture, then Refresh.
    void ApplyLayout(const LayoutNode* node) override;
    // Reads the battery and shows its picture.
    void Refresh();

    // The skin image for a reading; 0 when the picture is to stay: 749 up
    // to 20 % (or critical), 724 up to 40 %, 725 up to 60 %, 726 up to 80 %,
    // 727 above; a high or low state of unknown charge shows 726 or 724;
    // 902 while charging.
    static int32_t ImageFor(const BatteryReading& reading);

private:
    Reader reader_;
};
