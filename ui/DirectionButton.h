#pragma once
// A compass tape: a wide image covering 360 degrees, scrolled so that the
// current heading sits in the middle of the button and repeated across
// 0/360. The heading turns the shorter way towards a target at a limited
// speed (60 degrees a second unless changed), one step per call of its
// owner. Angles of -359..-1 paint like their positive equivalents. UI
// thread only.

#include <cstdint>
#include <string>

#include "ui/ImageButton.h"

class DirectionButton : public ImageButton {
public:
    DirectionButton(std::string text, int id, std::string name);

    // Sets the current angle without repainting.
    void SetAngle(int32_t degrees) { angle_ = degrees; }
    // Stores the target and turns towards it by at most speed x elapsed
    // (whole degrees); an angle that leaves 0..360 is reduced by a
    // truncating remainder (so it may stay negative). Repaints.
    void TurnTowards(int32_t targetDegrees, uint32_t elapsedMs);
    void SetSpeed(int32_t degreesPerSecond) { speed_ = degreesPerSecond; }
    int32_t Angle() const { return angle_; }
    int32_t Target() const { return target_; }

    // A BUTTON node: its rectangle (when both sides are positive), the tape
    // (field 7) and the icon (field 12), each unless -1; nothing else.
    void ApplyLayout(const LayoutNode* node) override;
    void Paint(Bitmap& target, const UiRect& clip) override;
    // Where the tape starts at the button's left edge: image width x angle /
    // 360 - width / 2, the angle taken into 0..359 first and the result
    // into 0..image width - 1; 0 without a tape.
    int32_t TapeOffset() const;

private:
    int32_t angle_ = 0;
    int32_t target_ = 0;
    int32_t speed_ = 60;
};
