// The map screen's promotion picture: shown for a display time counted from
// its first paint after it became visible, then its picture is dropped and
// it hides itself. It checks the time on a 100 ms timer that runs from that
// first paint until it hides. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ImageButton.h"

class AdvertScreen : public ImageButton {
public:
    static constexpr int kCheckMs = 100;

    // mode as for an image button; display time 0.
    AdvertScreen(std::string text, int id, int mode, std::string name);

    // Milliseconds from the first paint; takes effect at the next check.
    void SetDisplayTime(uint32_t ms) { displayMs_ = ms; }
    uint32_t DisplayTime() const { return displayMs_; }

    void OnVisibleChanged(bool visible) override;
    // Paints as an image button; the first paint after becoming visible
    // starts the display time and the checks.
    void Paint(Bitmap& target, const UiRect& clip) override;
    // Once the display time has passed: no picture, display time 0, no
    // timer, hidden and repainted at once.
    void OnTimer() override;

private:
    bool pendingFirstPaint_ = false;
    uint32_t shownSinceMs_ = 0;
    uint32_t displayMs_ = 0;
};
