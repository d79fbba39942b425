// The axes of the line chart that shows a GPS log's height or speed series:
// the two arrowheads and axis lines drawn around the plot area, the drag
// anchor set and cleared by pointer presses, and the two unit captions. The
// chart control itself (values, scrolling, plot, layout) derives from this
// class, builds the bitmaps and the plot surface when it is constructed and
// calls the two drawing steps from its paint.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/Bitmap.h"
#include "graphics/Surface.h"
#include "graphics/UiRect.h"
#include "ui/UiElement.h"

class DiagramAxes : public UiElement {
public:
    // Where the control paints its plot surface, from its own top-left corner.
    static constexpr int32_t kPlotLeft = 30;
    static constexpr int32_t kPlotTop = 20;

    // Draws the value-axis arrowhead at (ox + 20, oy) and the time-axis
    // arrowhead at the right end of the time axis, both blended and clipped
    // to the target. Nothing is drawn without the bitmaps or the plot.
    void DrawAxisArrows(Bitmap& target, UiPoint origin);
    // Tiles the vertical axis down the plot's left edge and the horizontal
    // axis along its bottom edge.
    void DrawAxisLines(Bitmap& target, UiPoint origin);

    // A press stores its x as the drag anchor, a release clears it; the
    // chart's pointer move does the scrolling. Both answer 0.
    int OnPointerDown(int button, int x, int y) override;
    int OnPointerUp(int button, int x, int y) override;

    void SetYUnit(const std::string& text) { valueUnitLabel.SetText(text); }
    void SetXUnit(const std::string& text) { timeUnitLabel.SetText(text); }

    std::unique_ptr<Bitmap> valueArrow;      // 20 x 20, top of the vertical axis
    std::unique_ptr<Bitmap> timeArrow;       // 20 x 20, right end of the horizontal axis
    std::unique_ptr<Bitmap> verticalTile;    // 6 x 6, a vertical stroke through the middle
    std::unique_ptr<Bitmap> horizontalTile;  // 6 x 6, a horizontal stroke through the middle
    std::unique_ptr<Surface> plot;
    // Horizontal pointer position of a drag in progress; 0: none.
    int32_t dragAnchor = 0;
    UiElement valueUnitLabel;
    UiElement timeUnitLabel;
};
