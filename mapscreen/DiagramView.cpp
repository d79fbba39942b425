/*
 * Charts a series of integers on a plot surface of its own, with zooming and scrolling. AddValue
 * collects the series; OnLayout then sizes the plot, derives the zoom range from its width and
 * places the labels, so it must run before new values show. Buttons and drags change zoom_ and the
 * span from first_ to last_, and Changed turns that span into points_, which Paint draws. For a
 * series longer than the plot is wide, zoom_ runs from 0, one value per pixel column, to
 * zoomLimit_ + 1, the whole series.
 */
#include "mapscreen/DiagramView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "graphics/Canvas.h"
#include "graphics/Surface.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"

namespace {

constexpr int kButtonIds[4] = {DiagramView::kZoomInId, DiagramView::kZoomOutId,
                               DiagramView::kScrollBackId, DiagramView::kScrollForwardId};
// Same order as kButtonIds: the constructor reads both arrays with one index.
constexpr int32_t kButtonIcons[4] = {849, 850, 877, 876};
constexpr int32_t kButtonFace = 834;
constexpr int32_t kButtonPressedFace = 835;
constexpr int32_t kButtonDisabledFace = 844;
// Icon centred on the face.
constexpr int32_t kIconPlacement = UiElement::kAlignCenter | UiElement::kAlignMiddle;

std::string Decimal(int32_t value) {
    // The longest int32_t, -2147483648, needs 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

BitmapHandle DiagramImage(int32_t id) {
    BitmapHandle image;
    Button::SkinImage(image, id);
    return image;
}

// A bitmap holding a copy of the surface's pixels.
std::unique_ptr<Bitmap> CopyOut(const Surface& surface) {
    // The copy is independent of the surface, so MakeAxisImages can clear and reuse one scratch
    // surface for several images. If either side has no pixels, the bitmap is returned without a
    // copy.
    auto bitmap = std::make_unique<Bitmap>(surface.width, surface.height);
    if (bitmap->Pixels() != nullptr && surface.Pixels() != nullptr) {
        std::copy(surface.Pixels(), surface.Pixels() + surface.width * surface.height,
                  bitmap->Pixels());
    }
    return bitmap;
}

// Draws {count, x0, y0, ...} as a closed, filled and bordered shape (kind 5)
// or as an open line (kind 3) in the axis colour, width 2.
void DrawShape(Canvas& canvas, std::vector<int32_t> array, int32_t kind) {
    // The leading count must match the coordinate pairs that follow, and a polygon repeats its
    // first point: {4, 0, 20, 20, 20, 10, 0, 0, 20} is a triangle of four points. The vector is a
    // by-value parameter, so its buffer lives until the drawing is done.
    BufferGeometry shape(kind, array.data(), false);
    GeometryStyle style;
    style.line.colour = int32_t(DiagramView::kAxisColour);
    style.line.outlineColour = int32_t(DiagramView::kAxisColour);
    style.line.penWidth = 2;
    style.border = style.line;
    style.regionColour = int32_t(DiagramView::kAxisColour);
    if (kind == kGeometryPolygon) {
        canvas.DrawPolygon(shape, style, 0, 0, nullptr);
    } else {
        canvas.DrawPolyline(shape, style.line, 0, 0, nullptr);
    }
}

}  // namespace

// Defined here so that the header needs no canvas type.
struct DiagramView::Painter {
    Canvas canvas;
};

DiagramView::DiagramView(std::string text, int id, std::string name)
    : Frame(std::move(text), id, std::move(name)) {
    for (int i = 0; i < 4; ++i) {
        auto* button = new ImageButton("", kButtonIds[i], "");
        BitmapHandle face = DiagramImage(kButtonFace);
        BitmapHandle pressed = DiagramImage(kButtonPressedFace);
        BitmapHandle disabled = DiagramImage(kButtonDisabledFace);
        BitmapHandle icon = DiagramImage(kButtonIcons[i]);
        button->SetImage(face);
        button->SetPressedImage(pressed);
        button->SetDisabledImage(disabled);
        button->SetIcon(icon);
        button->SetIconPlacement(kIconPlacement);
        button->SetAutoSize(true);
        button->SetVisible(true);
        button->AddListener(this);
        buttons_[i] = button;
        AddChild(button);
    }
    // PlotWidth and PlotHeight dereference the plot without a check, so it has to exist from
    // construction on; OnLayout gives it its real size.
    axes_.plot = std::make_unique<Surface>(10, 10);
    painter_ = std::make_unique<Painter>();
    painter_->canvas.SetTarget(axes_.plot.get());
    painter_->canvas.SetAntialiasMode(true);
    MakeAxisImages();

    auto makeLabel = [this](int32_t alignment) {
        auto* label = new Label("", "");
        label->SetTextAlignment(alignment);
        label->SetVisible(true);
        label->AddListener(this);
        AddChild(label);
        return label;
    };
    title_ = makeLabel(kAlignLeft);
    unit_ = makeLabel(kAlignRight);
    spanLabel_ = makeLabel(0);
    for (Label*& tick : ticks_) tick = makeLabel(0);
}

// Has to stay in this file: destroying the unique_ptr needs the complete Painter type, which the
// header only declares.
DiagramView::~DiagramView() = default;

void DiagramView::MakeAxisImages() {
    Surface scratch(20, 20);
    Canvas canvas;
    canvas.SetTarget(&scratch);
    canvas.SetAntialiasMode(true);
    canvas.Clear(0);
    // The value arrow points up, with its tip at (10, 0); the time arrow below points right, with
    // its tip at (20, 10).
    DrawShape(canvas, {4, 0, 20, 20, 20, 10, 0, 0, 20}, kGeometryPolygon);
    axes_.valueArrow = CopyOut(scratch);
    canvas.Clear(0);
    DrawShape(canvas, {4, 0, 0, 20, 10, 0, 20, 0, 0}, kGeometryPolygon);
    axes_.timeArrow = CopyOut(scratch);

    Surface tile(6, 6);
    canvas.SetTarget(&tile);
    canvas.Clear(0);
    // Each line runs through the middle of its tile from edge to edge, so that tiles set side by
    // side join into an unbroken axis.
    DrawShape(canvas, {2, 3, 0, 3, 6}, kGeometryPolyline);
    axes_.verticalTile = CopyOut(tile);
    canvas.Clear(0);
    DrawShape(canvas, {2, 0, 3, 6, 3}, kGeometryPolyline);
    axes_.horizontalTile = CopyOut(tile);
}

int32_t DiagramView::PlotWidth() const { return axes_.plot->width; }
int32_t DiagramView::PlotHeight() const { return axes_.plot->height; }

ImageButton* DiagramView::ButtonById(int id) const {
    for (ImageButton* b : buttons_)
        if (b->Id() == id) return b;
    return nullptr;
}

void DiagramView::Clear() {
    values_.clear();
    first_ = last_ = -1;
    maximum_ = minimum_ = 0;
    zoomLimit_ = zoom_ = 0;
    // A lone 0 is the empty point list: the first element is the point count, and Paint draws
    // nothing below two points.
    points_.assign(1, 0);
}

void DiagramView::AddValue(int32_t value, std::string label) {
    values_.push_back({value, std::move(label)});
    first_ = 0;
    last_ = ValueCount() - 1;
    // Both limits start at 0, so minimum_ <= 0 <= maximum_ holds throughout. The values 40 and 90
    // give the range 0 to 90; adding -5 widens it to -5 to 90.
    maximum_ = std::max(maximum_, value);
    minimum_ = std::min(minimum_, value);
}

void DiagramView::SetYUnit(const std::string& text) { title_->SetText(text); }
void DiagramView::SetXUnit(const std::string& text) { unit_->SetText(text); }

void DiagramView::OnLayout() {
    const int32_t W = width_;
    const int32_t H = height_;
    // The range is empty while there are no values or all of them are 0; the layout is then left
    // as it is.
    if (W < 1 || H <= 0 || minimum_ >= maximum_) return;
    const UiSize button = buttons_[0]->GetSize();
    const int32_t w = button.width;
    const int32_t h = button.height;
    ButtonById(kZoomInId)->SetPos(W - w, h);
    ButtonById(kZoomOutId)->SetPos(W - w, H - h);
    ButtonById(kScrollBackId)->SetPos(0, H - h);
    // A quarter of a button apart, so that the forward arrow and zoom-out
    // read as two buttons and a finger meant for one does not press both.
    ButtonById(kScrollForwardId)->SetPos(W - 2 * w - w / 4, H - h);

    axes_.plot->Resize(std::max(W - w - 50, 0), std::max(H - h - 30, 0));
    painter_->canvas.SetTarget(axes_.plot.get());
    painter_->canvas.SetAntialiasMode(true);

    // Needs the new plot width, which decides how far the series can be zoomed, and must precede
    // RefreshSpanLabel, which names the span chosen here.
    ResetSpan();

    const UiSize title = title_->GetSize();
    title_->SetRect({40, 0, title.width, title.height});
    const UiSize unit = unit_->GetSize();
    unit_->SetRect({PlotWidth() + 40, PlotHeight() - 5, unit.width, unit.height});
    PlaceTicks();
    RefreshSpanLabel();
}

void DiagramView::ResetSpan() {
    const int32_t n = ValueCount();
    const int32_t P = PlotWidth();
    if (n >= 2) {
        first_ = 0;
        last_ = n - 1;
    }
    if (P < n) {
        zoomLimit_ = 0;
        // Counts how often the series can be halved and still hold more values than the plot has
        // columns. With 1000 values on 366 columns, 500 still exceeds 366 and 250 does not, so the
        // limit is 1 and zoom_ starts at 2.
        for (int32_t shown = n / 2; shown > P; shown /= 2) ++zoomLimit_;
        zoom_ = zoomLimit_ + 1;
        ButtonById(kZoomInId)->SetEnabled(true);
        ButtonById(kZoomOutId)->SetEnabled(true);
    } else {
        zoom_ = 0;
        // A limit of -1 keeps zoom_ > zoomLimit_ true at zoom 0, the condition that stands for the
        // whole series.
        zoomLimit_ = -1;
        ButtonById(kZoomInId)->SetEnabled(false);
        ButtonById(kZoomOutId)->SetEnabled(false);
    }
    ButtonById(kScrollBackId)->SetEnabled(false);
    ButtonById(kScrollForwardId)->SetEnabled(false);
    RebuildPoints();
}

void DiagramView::SpanForZoom() {
    const int32_t n = ValueCount();
    const int32_t P = PlotWidth();
    // An empty series would also give the clamp below an upper bound of -1, under its lower one.
    if (n == 0) return;
    // Each zoom step shows the series from its first value again, wherever it was scrolled to.
    first_ = 0;
    if (zoom_ > zoomLimit_) {
        last_ = n - 1;
    } else if (zoom_ == 0) {
        last_ = P - 1;
    } else {
        // Shows roughly the plot width times 2 to the power of zoom_. With 1000 values, 366
        // columns and zoom 1, perPixel is 500 / 366, about 1.37, and the span covers about 732
        // values.
        const float perPixel = float(n >> zoom_) / float(P);
        last_ = perPixel > 0 ? int32_t(float(n) / perPixel) - 1 : n - 1;
    }
    // On a plot without width both formulas above give -1; the clamp keeps one value in the span.
    last_ = std::clamp(last_, 0, n - 1);
}

void DiagramView::ScrollForward(int32_t k) {
    const int32_t n = ValueCount();
    if (first_ < 0) return;
    // Shifting a 32-bit value by 32 or more is undefined, hence the test. A k of -3 at zoom 2
    // moves the span by 12 values.
    int32_t shift = zoom_ >= 32 ? 0 : std::abs(k) << zoom_;
    // The shift is cut, not the span, so its length survives at the end of the series: with 1000
    // values, last_ at 995 and a shift of 8, both ends move by 4. The sum is 64 bits wide so that
    // it cannot overflow.
    if (int64_t{last_} + shift >= n) shift = n - last_ - 1;
    first_ += shift;
    last_ += shift;
}

void DiagramView::ScrollBack(int32_t k) {
    if (first_ < 0) return;
    int32_t shift = zoom_ >= 32 ? 0 : std::abs(k) << zoom_;
    // As in ScrollForward, both ends move by the same shortened shift and the span keeps its
    // length.
    if (first_ - shift < 0) shift = first_;
    first_ -= shift;
    last_ -= shift;
}

void DiagramView::Changed() {
    RebuildPoints();
    RefreshSpanLabel();
    InvalidateSelf();
}

void DiagramView::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr || code != 1) return;
    switch (sender->Id()) {
        case kScrollBackId:
            ScrollBack(1);
            break;
        case kScrollForwardId:
            ScrollForward(1);
            break;
        case kZoomInId:
            if (zoom_ > 0) --zoom_;
            ButtonById(kScrollBackId)->SetEnabled(true);
            ButtonById(kScrollForwardId)->SetEnabled(true);
            SpanForZoom();
            break;
        case kZoomOutId:
            // Lets zoom_ rise to one above the limit and no further; there the whole series shows
            // and nothing is left to scroll.
            if (zoomLimit_ >= zoom_) ++zoom_;
            if (zoom_ > zoomLimit_) {
                ButtonById(kScrollBackId)->SetEnabled(false);
                ButtonById(kScrollForwardId)->SetEnabled(false);
            }
            SpanForZoom();
            break;
        default:
            // Senders other than the four buttons cause no rebuild or repaint.
            return;
    }
    Changed();
}

int DiagramView::OnPointerDown(int button, int x, int y) {
    return axes_.OnPointerDown(button, x - x_, y - y_);
}

int DiagramView::OnPointerUp(int button, int x, int y) {
    return axes_.OnPointerUp(button, x - x_, y - y_);
}

int DiagramView::OnPointerMove(int, int x, int) {
    int32_t& anchor = axes_.dragAnchor;
    // An anchor of 0 means that no drag is under way.
    if (anchor == 0) return 0;
    // The drag rules work in the view's own coordinates.
    x -= x_;
    if (x < DiagramAxes::kPlotLeft || x > PlotWidth() + DiagramAxes::kPlotLeft) {
        anchor = 0;
        return 0;
    }
    if (x == anchor) return 0;
    const int32_t d = x - anchor;
    // Dragging left moves towards the end of the series, so the curve follows the pointer. The
    // sign only picks the direction, since both scroll methods take the absolute value.
    if (d < 0) {
        ScrollForward(d);
    } else {
        ScrollBack(d);
    }
    // Moving the anchor along makes the next move count only its own travel, not the whole drag
    // again.
    anchor = x;
    Changed();
    return 0;
}

void DiagramView::RebuildPoints() {
    points_.assign(1, 0);
    const int32_t count = last_ - first_ + 1;
    // At least two values are needed, as count - 1 divides below. Returning here leaves the empty
    // point list.
    if (first_ < 0 || count < 2 || last_ >= ValueCount()) return;
    const int64_t D = PlotWidth() - 1;
    const float E = float(PlotHeight() - 1);
    const float R = float(maximum_ - minimum_);
    if (R <= 0) return;
    const float lift = float(std::abs(minimum_));
    for (int32_t i = 0; i < count; ++i) {
        // Whole numbers, so that a span as long as the plot is wide gives
        // every column a value of its own.
        const int32_t x = int32_t(i * D / (count - 1));
        // The lift brings the minimum to 0, and the subtraction from 1 turns the axis round
        // because y grows downwards. With a range of 0 to 100 and a plot 201 pixels high, 25 lands
        // on y = 150, 100 on 0 and 0 on 200.
        const int32_t y = int32_t((1.0f - (float(values_[first_ + i].value) + lift) / R) * E);
        const size_t size = points_.size();
        // Each column takes four numbers, x, y, x, y, so size - 4 is the x of the latest one. As x
        // never falls while i grows, comparing with that column is enough. Size 1 means that only
        // the count is there yet.
        if (size == 1 || points_[size - 4] != x) {
            points_.insert(points_.end(), {x, y, x, y});
            points_[0] += 2;
        } else {
            // Same column: the pair spans from the lowest to the highest value.
            points_[size - 3] = std::max(points_[size - 3], y);
            points_[size - 1] = std::min(points_[size - 1], y);
        }
    }
}

void DiagramView::PlaceTicks() {
    // The text is set before the height is measured from this label below; the loop hides all
    // ticks, and only those that find room are shown again.
    ticks_[0]->SetText(Decimal(minimum_));
    ticks_[kTickCount - 1]->SetText(Decimal(maximum_));
    for (Label* tick : ticks_) {
        tick->SetPos(0, 0);
        tick->SetVisible(false);
    }
    const int32_t PH = PlotHeight();
    const int32_t labelHeight = ticks_[0]->GetSize().height;
    if (labelHeight < 1) return;
    const int32_t g = std::min(PH / labelHeight, kTickCount);
    // g - 2 divides the range below, so a plot with room for two labels or fewer shows no ticks.
    if (g <= 2) return;
    const int32_t range = maximum_ + std::abs(minimum_);
    // A range narrower than the tick count still steps by whole values.
    const int32_t step = std::max(int32_t(float(range) / float(g - 2)), 1);
    // With a range of 90 and g at 10, the step is 90 / 8 = 11 and the count 90 / 11 = 8, giving
    // ticks from the minimum up to 77 above it.
    const int32_t count = std::min(range / step, kTickCount);
    const int32_t pixelStep = PH / count;
    for (int32_t k = 0; k < count; ++k) {
        Label* tick = ticks_[k];
        tick->SetText(Decimal(minimum_ + k * step));
        const UiSize size = tick->GetSize();
        // The right edge of each label stays at x = 25 whatever its width, and k counts upwards
        // from the bottom of the plot.
        tick->SetRect({25 - size.width, PH - labelHeight + 20 - k * pixelStep - size.height / 2,
                       size.width, size.height});
        tick->SetVisible(true);
    }
}

void DiagramView::RefreshSpanLabel() {
    if (first_ < 0 || last_ < first_ || last_ >= ValueCount()) {
        spanLabel_->SetText("");
        return;
    }
    // The text goes in before the size is read, because the label is centred by its new width. If
    // the back button ends at 64, forward starts at 336 and the label is 100 wide, it is placed at
    // 150.
    spanLabel_->SetText(values_[first_].label + " - " + values_[last_].label);
    const UiSize size = spanLabel_->GetSize();
    const UiElement* back = ButtonById(kScrollBackId);
    const UiElement* forward = ButtonById(kScrollForwardId);
    const int32_t left = back->X() + back->Width();
    const int32_t right = forward->X();
    spanLabel_->SetRect(
        {left + (right - left - size.width) / 2, back->Y(), size.width, size.height});
}

void DiagramView::Paint(Bitmap& target, const UiRect& clip) {
    Frame::Paint(target, clip);
    const UiPoint origin = GetAbsolutePos();
    axes_.DrawAxisArrows(target, origin);
    axes_.DrawAxisLines(target, origin);

    Surface& plot = *axes_.plot;
    if (plot.Pixels() == nullptr || plot.width < 1 || plot.height < 1) return;
    // The surface still holds the previous curve, so it is emptied even when no new line follows.
    painter_->canvas.Clear(0);
    if (points_[0] >= 2) {
        // Every point: the buffer holds at most two per plot column.
        BufferGeometry line(kGeometryPolyline, points_.data(), false);
        LineStyle pen;
        pen.colour = int32_t(kLineColour);
        pen.outlineColour = int32_t(kLineColour);
        pen.penWidth = 2;
        painter_->canvas.DrawPolyline(line, pen, 0, 0, nullptr);
    }
    Bitmap view(plot.width, plot.height, plot.pixels, 0, kBitmapOrdinary, false);
    UiRect source{0, 0, plot.width, plot.height};
    UiPoint at{origin.x + DiagramAxes::kPlotLeft, origin.y + DiagramAxes::kPlotTop};
    target.Blit(kBlitBlend, &view, source, at);
}
