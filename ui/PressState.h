#pragma once
// What every button remembers of a press, and the parts of the press machine
// that the picture buttons and the label buttons share: the timer tick (long
// press, auto-repeat, the idle tick 21) and a held pen crossing the border
// without capture (22 entered, 23 left). UI thread only.

#include "ui/UiElement.h"

struct PressState {
    static constexpr int kLongPressMs = 1000;
    static constexpr int kRepeatMs = 150;

    bool pressed = false;
    bool longPress = false;
    bool autoRepeat = false;
    // A repeat click was sent during the current press.
    bool repeatFired = false;
    bool captureOnPress = true;

    bool HasTimerMode() const { return longPress || autoRepeat; }
    int TimerPeriodMs() const { return longPress ? kLongPressMs : kRepeatMs; }
};

// Pressed with long press: the timer stops, the capture goes, 2 is sent (the
// button stays pressed, so its release still clicks). Pressed with
// auto-repeat: a click. Not pressed and neither mode: 21.
void PressTimerTick(UiElement& button, PressState& state);

// A held pen entered (or left) the button while capture on press is off:
// the pressed flag follows (relayout when visible and it changed) and 22
// (or 23) is sent; answers 1 then, else 0 (no pen button held, disabled, or
// capturing).
int PressPenCrossed(UiElement& button, PressState& state, int penButton, bool entered);
