// The line chart of the track dialog: a logged series of integer values,
// each with a text label (its time of day), drawn as a polyline into an own
// plot surface framed by the value and time axes, with ten value ticks and
// a label naming the span shown. Buttons 100 and 200 zoom in and out by
// halving, buttons 3 and 4 scroll back and forward, and dragging across the
// plot scrolls as well. However long the series, every pixel column of the
// plot holds at most one vertical span, from the lowest to the highest value
// that falls into it, and the whole shown span (first and last value
// included) reaches across the plot's full width.
//
// The range always contains 0: maximum and minimum start at 0. Fewer than
// two values, or a range of one value, draw no chart. The axes, their
// images and the drag anchor are the share of DiagramAxes, which the view
// holds. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/DiagramAxes.h"
#include "ui/Frame.h"

class ImageButton;
class Label;

class DiagramView : public Frame {
public:
    static constexpr int kZoomInId = 100;
    static constexpr int kZoomOutId = 200;
    static constexpr int kScrollBackId = 3;
    static constexpr int kScrollForwardId = 4;
    static constexpr int32_t kTickCount = 10;
    static constexpr uint32_t kLineColour = 0xFF00CCC8u;
    static constexpr uint32_t kAxisColour = 0xFF0000C8u;

    DiagramView(std::string text, int id, std::string name);
    ~DiagramView() override;

    // Empties the series: first = last = -1, range, zoom and zoom limit 0.
    void Clear();
    // Appends; the whole series becomes the span. The chart is rebuilt at
    // the next layout.
    void AddValue(int32_t value, std::string label);
    // The value axis caption (top left) and the time axis caption (bottom
    // right).
    void SetYUnit(const std::string& text);
    void SetXUnit(const std::string& text);

    // Moves the span by |k| << zoom values towards the end (forward) or the
    // start, stopping at the series' ends.
    void ScrollForward(int32_t k);
    void ScrollBack(int32_t k);

    void OnControlEvent(UiElement* sender, int code) override;
    // Coordinates are the parent's. A press anchors a drag, a release ends
    // it; a move while anchored scrolls by the pointer's travel, and ends
    // the drag when it leaves the plot's columns. All answer 0.
    int OnPointerDown(int button, int x, int y) override;
    int OnPointerUp(int button, int x, int y) override;
    int OnPointerMove(int button, int x, int y) override;
    // Sizes the plot, shows the whole series and places buttons and labels.
    // Nothing below a 1 x 1 view or without a range.
    void OnLayout() override;
    void Paint(Bitmap& target, const UiRect& clip) override;

    int32_t First() const { return first_; }
    int32_t Last() const { return last_; }
    int32_t Minimum() const { return minimum_; }
    int32_t Maximum() const { return maximum_; }
    int32_t Zoom() const { return zoom_; }
    int32_t ZoomLimit() const { return zoomLimit_; }
    int32_t ValueCount() const { return int32_t(values_.size()); }
    // {count, x0, y0, x1, y1, ...} in plot pixels.
    const std::vector<int32_t>& Points() const { return points_; }
    int32_t PlotWidth() const;
    int32_t PlotHeight() const;
    ImageButton* ButtonById(int id) const;
    Label* SpanLabel() const { return spanLabel_; }
    Label* TickLabel(int32_t k) const { return ticks_[k]; }
    int32_t DragAnchor() const { return axes_.dragAnchor; }

private:
    struct Value {
        int32_t value;
        std::string label;
    };

    void ResetSpan();
    void SpanForZoom();
    void RebuildPoints();
    void PlaceTicks();
    void RefreshSpanLabel();
    void Changed();
    void MakeAxisImages();

    std::vector<Value> values_;
    std::vector<int32_t> points_{0};
    int32_t first_ = -1;
    int32_t last_ = -1;
    int32_t maximum_ = 0;
    int32_t minimum_ = 0;
    int32_t zoomLimit_ = 0;
    int32_t zoom_ = 0;
    ImageButton* buttons_[4] = {};  // ids 100, 200, 3, 4; owned as children
    Label* title_ = nullptr;
    Label* unit_ = nullptr;
    Label* spanLabel_ = nullptr;
    Label* ticks_[kTickCount] = {};
    DiagramAxes axes_;
    // The canvas that draws on the plot surface.
    struct Painter;
    std::unique_ptr<Painter> painter_;
};
