/*
 * Turns lane words into skin images, shrinks those images until the strip fits, and paints them
 * from right to left. SetLanes does the decoding, loading and scaling once per list, so Paint only
 * adds up widths and blends finished bitmaps. The two rows share scale_: row 0 resets it and row 1
 * starts from what it finds there, so row 0 has to be set before row 1. Row 0's background pair
 * also serves as the test that the skin has the needed images.
 */
#include "mapscreen/LaneAssistant.h"

#include <algorithm>

#include "graphics/Bitmap.h"
#include "ui/Button.h"

namespace {

// Skin images of the three marking pieces of each marking kind, leftmost
// first; 0 for none.
constexpr int32_t kMarkings[8][3] = {
    {0, 0, 0},       {334, 0, 0},     {332, 335, 332}, {332, 0, 0},
    {332, 335, 333}, {333, 335, 332}, {333, 0, 0},     {0, 0, 0},
};

// Steps multiply: 0.8, 0.64, 0.512, 0.4096. The next would be about 0.33, below the smallest
// scale, and is not applied.
constexpr float kShrink = 0.8f;
constexpr float kSmallestScale = 0.4f;

BitmapHandle LaneImage(int32_t id) {
    BitmapHandle image;
    Button::SkinImage(image, id);
    return image;
}

// A missing image measures 0, so absent marking pieces drop out of the sums without a test of
// their own.
int32_t WidthOf(const BitmapHandle& image) { return image.Get() ? image.Get()->width : 0; }
int32_t FrameHeightOf(const BitmapHandle& image) {
    return image.Get() ? image.Get()->FrameHeight() : 0;
}

// Replaces the image by its first frame scaled by factor: the height always,
// the width only when asked; each truncated and at least 1.
void Rescale(BitmapHandle& image, float factor, bool smooth, bool scaleWidth) {
    const Bitmap* source = image.Get();
    if (source == nullptr || source->pixels.data == nullptr) return;
    const int32_t frameHeight = source->FrameHeight();
    const int32_t height = std::max(1, static_cast<int32_t>(frameHeight * factor));
    const int32_t width =
        scaleWidth ? std::max(1, static_cast<int32_t>(source->width * factor)) : source->width;
    auto* scaled = new Bitmap(width, height);
    // Without pixel memory the new bitmap is dropped and the image stays at its old size.
    if (scaled->Pixels() == nullptr) {
        delete scaled;
        return;
    }
    const auto* first = static_cast<const uint32_t*>(source->pixels.data);
    // Bilinear scaling is used only from two pixels up in both directions; thinner images take the
    // nearest pixel.
    if (smooth && source->width >= 2 && frameHeight >= 2) {
        ScaleBilinear(source->width, frameHeight, first, width, height, scaled->Pixels());
    } else {
        ScaleNearest(source->width, frameHeight, 0, first, width, height, 0, scaled->Pixels());
    }
    // The old image is let go only now, because source and first point into it during the scaling.
    image.Release();
    image = BitmapHandle(scaled, true);
}

// Blends the first frame of the image with its top-left corner at (x, y).
void Draw(Bitmap& target, const BitmapHandle& image, int32_t x, int32_t y) {
    const Bitmap* source = image.Get();
    if (source == nullptr) return;
    UiRect from{0, 0, source->width, source->FrameHeight()};
    UiPoint to{x, y};
    target.Blit(kBlitBlend, source, from, to);
}

}  // namespace

LaneAssistant::LaneAssistant() : UiElement("LaneAssistant") { LoadBackgrounds(backgrounds_[0]); }

void LaneAssistant::LoadBackgrounds(Backgrounds& pair) {
    pair.normal = LaneImage(kLaneImage);
    pair.taken = LaneImage(kTakenLaneImage);
}

void LaneAssistant::SetLanes(const std::vector<uint16_t>& codes, int row) {
    if (row < 0 || row > 1) return;
    // A new row 0 undoes the earlier shrinking by loading its backgrounds afresh. This happens
    // before the empty test, so clearing the row restores them too.
    if (row == 0) {
        scale_ = 1.0f;
        LoadBackgrounds(backgrounds_[0]);
    }
    rows_[row].clear();
    if (codes.empty() || (width_ == 0 && height_ == 0) || !backgrounds_[0].normal.Get() ||
        !backgrounds_[0].taken.Get())
        return;
    for (const uint16_t code : codes) {
        // For example 0x0125: bit 0 is set, so the lane is taken; bits 1-3 give 2, the pieces 332,
        // 335, 332; the arrow number is 18, image 5018.
        Lane lane;
        lane.taken = (code & 1) != 0;
        const int32_t* pieces = kMarkings[(code >> 1) & 7];
        for (int i = 0; i < 3; ++i) {
            if (pieces[i] != 0) lane.pieces[i] = LaneImage(pieces[i]);
        }
        lane.arrow = LaneImage(kFirstArrowImage + (code >> 4));
        rows_[row].push_back(std::move(lane));
    }
    // Scaling works on the current bitmaps, so the row must start from full-size backgrounds.
    LoadBackgrounds(backgrounds_[row]);
    if (row == 1) RescaleRow(1, scale_ * kShrink);
    // A row still too large at the last permitted step is kept and drawn as it is.
    while (!RowFits(row)) {
        scale_ *= kShrink;
        if (scale_ < kSmallestScale) break;
        RescaleRow(row, kShrink);
    }
}

void LaneAssistant::RescaleRow(int row, float factor) {
    Rescale(backgrounds_[row].normal, factor, false, true);
    Rescale(backgrounds_[row].taken, factor, false, true);
    for (Lane& lane : rows_[row]) {
        Rescale(lane.arrow, factor, true, true);
        // Markings keep their width: thin lines would vanish.
        for (BitmapHandle& piece : lane.pieces) Rescale(piece, factor, false, false);
    }
}

// Arrows are not counted, since they are drawn on top of the backgrounds.
bool LaneAssistant::RowFits(int row) const {
    int32_t sum = 0;
    int32_t height = 0;
    for (const Lane& lane : rows_[row]) {
        const BitmapHandle& background =
            lane.taken ? backgrounds_[row].taken : backgrounds_[row].normal;
        sum += WidthOf(background);
        height = std::max(height, FrameHeightOf(background));
        for (const BitmapHandle& piece : lane.pieces) {
            sum += WidthOf(piece);
            height = std::max(height, FrameHeightOf(piece));
        }
    }
    return sum <= width_ && height <= height_;
}

void LaneAssistant::Paint(Bitmap& target, const UiRect&) {
    if (!backgrounds_[0].normal.Get() || !backgrounds_[0].taken.Get()) return;
    const UiPoint origin = GetAbsolutePos();
    const int32_t rowHeight = FrameHeightOf(backgrounds_[0].normal);
    // base is the lower edge of the row about to be drawn; each row moves it up for the next.
    int32_t base = mode_ == 1 ? origin.y + rowHeight : origin.y + height_;
    for (int row = 0; row < 2; ++row) {
        if (rows_[row].empty()) {
            // An empty row still takes its height, so row 1 keeps its place when row 0 has no
            // lanes.
            base -= rowHeight;
            continue;
        }
        int32_t sum = 0;
        int32_t tallest = 0;
        for (const Lane& lane : rows_[row]) {
            const BitmapHandle& background =
                lane.taken ? backgrounds_[row].taken : backgrounds_[row].normal;
            sum += WidthOf(background);
            tallest = std::max(tallest, FrameHeightOf(background));
            for (const BitmapHandle& piece : lane.pieces) sum += WidthOf(piece);
        }
        // Keeps row 0's top where a normal tile would have it: with a normal tile of 40 and a
        // taken one of 44, base moves down by 4.
        if (row == 0) base += tallest - rowHeight;
        const int32_t top = base - tallest;
        base = top;
        // In a control 200 wide, a strip of 120 starts at its right end, 160, and runs left to 40.
        int32_t right = origin.x + width_ - (width_ - sum) / 2;
        for (const Lane& lane : rows_[row]) {
            const BitmapHandle& background =
                lane.taken ? backgrounds_[row].taken : backgrounds_[row].normal;
            const int32_t backgroundWidth = WidthOf(background);
            right -= backgroundWidth;
            Draw(target, background, right, top);
            if (lane.arrow.Get()) {
                Draw(target, lane.arrow,
                     right + (backgroundWidth >> 1) - (WidthOf(lane.arrow) >> 1),
                     top + (FrameHeightOf(background) >> 1) - (FrameHeightOf(lane.arrow) >> 1));
            }
            for (int i = 2; i >= 0; --i) {
                if (!lane.pieces[i].Get()) continue;
                right -= WidthOf(lane.pieces[i]);
                Draw(target, lane.pieces[i], right, top);
            }
        }
    }
}
