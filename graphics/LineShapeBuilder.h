// The polygons that the anti-aliased and depth-tested drawers fill to draw
// thick map lines: a thick segment's outline with pointed ends, the same
// ending in an arrowhead, a tapered outline with octagonal round caps,
// one-way arrows placed at least 80 pixels apart, bands along either side of
// an outline, and the decoration symbols repeated along a segment (dots with
// a cached anti-aliased dot image, round dots, dashes, squares, arrowheads,
// stripes). Everything is integer or 16.16 fixed point. Every routine
// answers points held inside the object, valid until the next call that
// writes the same block. Nothing is reported: unusable input gives no ring.
// Embedded in one drawer; UI thread only.
#pragma once

#include <array>
#include <cstdint>

// A ring of n points as x0, y0, x1, y1, ... (closed: the last repeats the
// first).
template <int N>
using Ring = std::array<int32_t, 2 * N>;

class LineShapeBuilder {
public:
    LineShapeBuilder();

    // The outline of the segment with half-width halfWidth and pointed ends:
    // 7 points, count 7. Null for halfWidth 1 (arrow outputs nulled too).
    // With both arrow outputs given, they receive a one-way arrow (head of 4
    // points, shaft of 5) when halfWidth > 7 and the segment's midpoint lies
    // at least 80 pixels (|dx| + |dy|) from the previous arrow, else null;
    // the arrow points along (dirX, dirY) when that agrees with the segment.
    const int32_t* SegmentOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t halfWidth,
                                  int32_t* count, const int32_t** arrowHead = nullptr,
                                  const int32_t** arrowShaft = nullptr, int32_t dirX = 0,
                                  int32_t dirY = 0);
    // The outline ending in an arrowhead at (x1, y1): 9 points, count 9; with
    // both outputs given, also the head triangle (4 points) and the body (6
    // points). Null (and null outputs) for halfWidth 1.
    const int32_t* SegmentOutlineArrowEnd(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                          int32_t halfWidth, int32_t* count,
                                          const int32_t** triangle = nullptr,
                                          const int32_t** body = nullptr);
    // 11 points, count 11: half-width halfWidth0 at (x0, y0) changing to
    // halfWidth1 at (x1, y1), with octagonal caps.
    const int32_t* TaperedOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                  int32_t halfWidth0, int32_t halfWidth1, int32_t* count);
    // Bands of width bandWidth just outside the long sides of a 7-point
    // outline: band 1 along its second side (from point 2), band 2 along its
    // first (to point 0); only those whose flag is set become pending.
    void BuildSideBands(const int32_t* outline, bool band1, bool band2, int32_t bandWidth);
    // The pending band 1, else the pending band 2, else null; count 7.
    const int32_t* NextSideBand(int32_t* count);
    // Arrow head and shaft for a tip at (x, y) pointing along (d, -c);
    // (x, y) becomes the last arrow position.
    void BuildArrow(int32_t x, int32_t y, int32_t c, int32_t d);

    // Dots of symbol size e: the number of stamps of the dot image; 0 when e
    // > 32 (round dots instead); -1 when e is 0, the segment is empty or
    // shorter than half of e.
    int32_t PrepareDots(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e, uint32_t colour,
                        uint32_t rimColour);
    // Moves the stamp position to the next dot.
    void NextDot();
    // The prepared dot image: DotSize() x DotSize() pixels with alpha in
    // byte 3, its top-left corner at (DotLeft(), DotTop()).
    const uint32_t* DotImage() const { return dotImage_.data(); }
    int32_t DotSize() const { return dotSize_; }
    int32_t DotLeft() const { return dotLeft_; }
    int32_t DotTop() const { return dotTop_; }

    // Each Prepare starts its block afresh and answers nothing to hand out
    // when e is 0, the segment is empty or (except stripes) shorter than e/2.
    // Each Next answers the next ring until the block is used up, then null.
    void PrepareRoundDots(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e);
    const int32_t* NextRoundDot(int32_t* count);  // 13 points
    void PrepareDashes(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e);
    const int32_t* NextDash(int32_t* count);  // 5 points
    void PrepareSquares(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e);
    const int32_t* NextSquare(int32_t* count);  // 5 points
    void PrepareArrowheads(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e);
    const int32_t* NextArrowhead(int32_t* count);  // 4 points
    void PrepareStripes(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e);
    const int32_t* NextStripe(int32_t* count);  // 5 points

    // Symbols still to hand out by a block (for tests and drawers).
    int32_t DashesLeft() const { return dash_.remaining; }
    int32_t StripesLeft() const;

    // Points of a 16.16 position and step of the symbol blocks (tests).
    int32_t DashStep(int axis) const { return dash_.step[axis]; }
    int32_t DashPosition(int axis) const { return dash_.position[axis]; }

private:
    // A template ring of up to 13 points, its transformed form, the next
    // symbol's position and the step between symbols (all 16.16), the output
    // ring and the count still to hand out.
    struct SymbolBlock {
        std::array<int32_t, 26> shape{};
        std::array<int32_t, 26> transformed{};
        int32_t points = 0;
        int32_t position[2] = {0, 0};
        int32_t step[2] = {0, 0};
        std::array<int32_t, 26> out{};
        int32_t remaining = 0;
    };
    // A stripe handed out after the running ones: start and length, 16.16.
    struct StripePiece {
        int32_t x = 0, y = 0, length = 0;
    };

    const int32_t* NextSymbol(SymbolBlock& block, int32_t* count);
    const int32_t* StripeRing(int32_t x, int32_t y, int32_t length);

    Ring<7> outline_{};
    Ring<11> outlineLong_{};
    Ring<4> head_{};
    Ring<6> shaft_{};
    int32_t lastArrowX_ = -1000;
    int32_t lastArrowY_ = -1000;

    SymbolBlock roundDot_;
    SymbolBlock square_;
    SymbolBlock dash_;
    SymbolBlock stripe_;
    SymbolBlock arrowhead_;
    int32_t stripeWidth_ = 0;   // 16.16
    int32_t stripeLength_ = 0;  // of the running stripes, 16.16
    int32_t stripeUx_ = 0, stripeUy_ = 0;
    StripePiece pieces_[2];
    int32_t piecesLeft_ = 0;
    int32_t pieceIndex_ = 0;

    Ring<7> band1_{};
    Ring<7> band2_{};
    bool band1Pending_ = false;
    bool band2Pending_ = false;

    std::array<uint32_t, 32 * 32> dotImage_{};
    int32_t dotSize_ = 0;
    int32_t dotLeft_ = 0;
    int32_t dotTop_ = 0;
    uint32_t dotColour_ = 0;
    uint32_t dotRim_ = 0;
    bool dotValid_ = false;
    int32_t dotPosition_[2] = {0, 0};
    int32_t dotStep_[2] = {0, 0};
};
