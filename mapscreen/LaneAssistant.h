// The lane strip of the map screen: for each lane of the road ahead a
// background tile (skin image 331 for a lane to take, else 330) with the
// lane's arrow (image 5000 + arrow number) centred on it and up to three
// marking pieces (images 332-335) to its left, the lanes drawn from right to
// left as a centred strip. Row 0 is the next junction; row 1, the one after,
// is drawn above it at 0.8 of row 0's scale. A row wider or higher than the
// control shrinks by 0.8 a step, down to a scale of 0.4. In mode 1 row 0
// lies at the top of the control, in any other mode at its bottom.
//
// Without both background images the control stores and draws nothing. It
// ignores the pointer and never invalidates itself: the map screen redraws
// it. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "mapscreen/LaneListener.h"
#include "ui/UiElement.h"

class LaneAssistant : public UiElement, public LaneListener {
public:
    static constexpr int32_t kLaneImage = 330;
    static constexpr int32_t kTakenLaneImage = 331;
    static constexpr int32_t kFirstArrowImage = 5000;

    // Name "LaneAssistant", hidden, scale 1, mode 1; loads row 0's
    // backgrounds.
    LaneAssistant();

    // Takes effect at the next paint.
    void SetMode(int mode) { mode_ = mode; }
    // Replaces the lanes of row 0 or 1 (other rows are ignored); row 0 starts
    // again from scale 1. Nothing is stored for an empty list, a control of
    // size 0 x 0 or a missing background image.
    void SetLanes(const std::vector<uint16_t>& codes, int row);

    void OnLanes(const std::vector<uint16_t>& lanes, int panel) override { SetLanes(lanes, panel); }
    void OnLaneMode(int mode) override { SetMode(mode); }

    int OnPointerUp(int, int, int) override { return 0; }
    int OnPointerDown(int, int, int) override { return 0; }
    int OnPointerMove(int, int, int) override { return 0; }
    void Paint(Bitmap& target, const UiRect& clip) override;

    // The scale reached by the last fit (1.0, 0.8, 0.64, ...).
    float Scale() const { return scale_; }
    int Mode() const { return mode_; }
    size_t LaneCount(int row) const { return rows_[row].size(); }

private:
    struct Lane {
        BitmapHandle arrow;
        // Leftmost first.
        BitmapHandle pieces[3];
        bool taken = false;
    };
    struct Backgrounds {
        BitmapHandle normal;
        BitmapHandle taken;
    };

    void LoadBackgrounds(Backgrounds& pair);
    void RescaleRow(int row, float factor);
    // True when the row fits the control.
    bool RowFits(int row) const;

    std::vector<Lane> rows_[2];
    Backgrounds backgrounds_[2];
    float scale_ = 1.0f;
    int mode_ = 1;
};
