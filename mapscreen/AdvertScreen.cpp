/*
 * Times a picture from its first paint rather than from when it became visible: showing arms a
 * flag, the first paint takes the tick and starts the timer, and the timer ends the display.
 */
#include "mapscreen/AdvertScreen.h"

#include <utility>

#include "graphics/BitmapHandle.h"
#include "platform/clock.h"

AdvertScreen::AdvertScreen(std::string text, int id, int mode, std::string name)
    : ImageButton(std::move(text), id, mode, std::move(name)) {}

void AdvertScreen::OnVisibleChanged(bool visible) {
    ImageButton::OnVisibleChanged(visible);
    pendingFirstPaint_ = visible;
}

void AdvertScreen::Paint(Bitmap& target, const UiRect& clip) {
    ImageButton::Paint(target, clip);
    if (!pendingFirstPaint_) return;
    shownSinceMs_ = platform::CurrentClock().TickMs();
    SetTimer(kCheckMs, this);
    pendingFirstPaint_ = false;
}

void AdvertScreen::OnTimer() {
    // Unsigned difference: the tick count may wrap while the picture shows.
    if (platform::CurrentClock().TickMs() - shownSinceMs_ < displayMs_) return;
    BitmapHandle none;
    SetImage(none);
    // A later showing ends at its first check unless SetDisplayTime is called again.
    displayMs_ = 0;
    KillTimer(this);
    SetVisible(false);
    InvalidateSelf();
    UpdateNow();
}
