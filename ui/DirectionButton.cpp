/*
 * Turns a heading towards a target in whole-degree steps and draws a tape image scrolled to it.
 * TurnTowards changes the angle and asks for a repaint; Paint then derives the scroll from that
 * angle through TapeOffset, so no scroll position is stored. ApplyLayout supplies the rectangle,
 * tape and icon.
 */
#include "ui/DirectionButton.h"

#include <cstdlib>

#include "graphics/Bitmap.h"
#include "ui/LayoutNode.h"
#include "ui/NinePieces.h"

DirectionButton::DirectionButton(std::string text, int id, std::string name)
    : ImageButton(std::move(text), id, std::move(name)) {}

void DirectionButton::TurnTowards(int32_t targetDegrees, uint32_t elapsedMs) {
    target_ = targetDegrees;
    const int32_t c = angle_;
    const int32_t a = targetDegrees;
    const int32_t diff = a - c;
    int32_t d = 0;
    // Picks the shorter way round: from 350 to 10, diff is -340 and d becomes 20; from 10 to 350,
    // 340 becomes -20.
    if (a < c) {
        d = std::abs(diff) <= 180 ? -std::abs(diff) : diff + 360;
    } else {
        d = diff > 180 ? diff - 360 : diff;
    }
    // The cast drops fractions: 20 ms at speed 60 gives 1.2, so a step of 1.
    const auto m =
        static_cast<int32_t>(static_cast<float>(elapsedMs) * 0.001f * static_cast<float>(speed_));
    if (std::abs(d) < m) {
        angle_ += d;
    } else {
        angle_ += d < 0 ? -m : d > 0 ? m : 0;
    }
    if (angle_ > 360 || angle_ < 0) angle_ %= 360;
    InvalidateSelf();
}

int32_t DirectionButton::TapeOffset() const {
    const Bitmap* tape = image_.Get();
    if (!tape || tape->width <= 0) return 0;
    const int32_t angle = ((angle_ % 360) + 360) % 360;
    const int32_t offset = static_cast<int32_t>(int64_t{tape->width} * angle / 360) - width_ / 2;
    // A 720 wide tape at angle 10 in a 100 wide button gives 20 - 50 = -30, wrapped to 690.
    return ((offset % tape->width) + tape->width) % tape->width;
}

void DirectionButton::ApplyLayout(const LayoutNode* node) {
    const auto* button = dynamic_cast<const LayoutButtonNode*>(node);
    if (!button || node->kind != LayoutNode::kButton) return;
    if (node->width > 0 && node->height > 0) {
        SetRect({node->x, node->y, node->width, node->height});
    }
    if (button->orientation != -1) {
        BitmapHandle tape;
        SkinImage(tape, button->orientation);
        SetImage(tape);
    }
    if (button->values[2] != -1) {
        BitmapHandle icon;
        SkinImage(icon, button->values[2]);
        SetIcon(icon);
    }
}

void DirectionButton::Paint(Bitmap& target, const UiRect& clip) {
    const UiPoint abs = GetAbsolutePos();
    if (const Bitmap* tape = image_.Get()) {
        // The whole rectangle is filled from the offset, so the tape point
        // of the current angle sits at the horizontal centre.
        UiPoint offset{TapeOffset(), 0};
        UiRect dest = UiRect::Intersect({abs.x, abs.y, width_, height_}, clip);
        // When clipping cuts 5 pixels off the left, the tape start moves 5 on, so a partial
        // repaint matches the full picture.
        offset.x += dest.x - abs.x;
        offset.y += dest.y - abs.y;
        if (!dest.IsEmpty()) target.BlitWrapped(kBlitBlend, tape, offset, dest);
    }
    BlendFrameZero(target, icon_.Get(), {abs.x + iconX_, abs.y + iconY_}, clip);
}
