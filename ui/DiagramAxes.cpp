/*
 * Draws the arrowheads and axis lines around a chart's plot and remembers where a pointer press
 * began. Both drawing steps measure from valueArrow and plot, so they fit together when given the
 * same origin, and each draws nothing while a bitmap it needs is absent.
 */
#include "ui/DiagramAxes.h"

namespace {

// n shifted right by one with its sign kept.
int32_t Shifted(int32_t n) { return n >> 1; }

}  // namespace

void DiagramAxes::DrawAxisArrows(Bitmap& target, UiPoint origin) {
    if (!valueArrow || !timeArrow || !plot) return;
    const int32_t aw = valueArrow->width;
    const int32_t ah = valueArrow->FrameHeight();
    UiRect source{0, 0, aw, ah};
    UiPoint at{origin.x + 20, origin.y};
    target.Blit(kBlitBlend, valueArrow.get(), source, at);
    // The two arrowheads have the same size.
    source = UiRect{0, 0, aw, ah};
    at = UiPoint{origin.x + plot->width + kPlotLeft, origin.y + plot->height + 10};
    target.Blit(kBlitBlend, timeArrow.get(), source, at);
}

void DiagramAxes::DrawAxisLines(Bitmap& target, UiPoint origin) {
    if (!valueArrow || !verticalTile || !horizontalTile || !plot) return;
    const int32_t aw = valueArrow->width;
    const int32_t ah = valueArrow->FrameHeight();
    const int32_t pw = plot->width;
    const int32_t ph = plot->height;

    UiPoint offset{0, 0};
    const int32_t vw = verticalTile->width;
    // Centres the tile under the arrowhead: widths 20 and 6 give x 20 + 10 - 3 = 27, so the middle
    // lies at 30, which is kPlotLeft.
    UiRect vertical{origin.x + 20 + aw / 2 - vw / 2, origin.y + ah, vw, ph + Shifted(ah)};
    target.BlitWrapped(kBlitBlend, verticalTile.get(), offset, vertical);

    offset = UiPoint{0, 0};
    const int32_t hh = horizontalTile->FrameHeight();
    // With a plot 200 wide and an arrow 20 wide the line is 230 long and ends where the time
    // arrowhead begins.
    UiRect horizontal{origin.x, origin.y + ah + ph - hh, pw + Shifted(aw) + aw, hh};
    target.BlitWrapped(kBlitBlend, horizontalTile.get(), offset, horizontal);
}

int DiagramAxes::OnPointerDown(int button, int x, int y) {
    (void)button;
    (void)y;
    dragAnchor = x;
    return 0;
}

int DiagramAxes::OnPointerUp(int button, int x, int y) {
    (void)button;
    (void)x;
    (void)y;
    dragAnchor = 0;
    return 0;
}
