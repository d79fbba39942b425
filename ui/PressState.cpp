/*
 * Turns timer ticks and pen crossings into numbered notifications, driven by the flags in the
 * button's shared PressState.
 */
#include "ui/PressState.h"

void PressTimerTick(UiElement& button, PressState& state) {
    if (state.pressed) {
        // Long press wins when both modes are set, so no repeats are sent then.
        if (state.longPress) {
            button.KillTimer(&button);
            if (state.captureOnPress) button.ReleaseCapture();
            button.NotifyListeners(&button, 2);
        } else if (state.autoRepeat) {
            state.repeatFired = true;
            button.NotifyListeners(&button, 1);
        }
    } else if (!state.HasTimerMode()) {
        button.NotifyListeners(&button, 21);
    }
}

int PressPenCrossed(UiElement& button, PressState& state, int penButton, bool entered) {
    if (!penButton || !button.IsEnabled() || state.captureOnPress) return 0;
    if (state.pressed != entered) {
        state.pressed = entered;
        if (button.IsVisible()) button.Relayout(false);
    }
    // Sent even when the pressed flag already matched and no relayout was needed.
    button.NotifyListeners(&button, entered ? 22 : 23);
    return 1;
}
