/*
 * Prepares one geometry at a time for the tilted view by taking it through stretch, clip and
 * decorate. Stretch rewrites the input's points in place, Clip leaves intermediate_ as the input,
 * a replacement or null, and Decorate may replace result_ with polygons while intermediate_ keeps
 * the clipped line. The order matters: clipping works on the stretched points, and decorations are
 * built from the cut pieces. A null from Clip passes through Decorate and ends as a null output.
 * Projection to the screen follows in the base class's Transform.
 */
#include "maprender/ClippingTransformer.h"

#include <algorithm>
#include <limits>

#include "mapdata/Geometry.h"
#include "mapdata/OwnedObject.h"
#include "mapdata/PackedGeometry.h"
#include "mapdata/PartListGeometry.h"
#include "maprender/ViewTransform.h"

namespace {

// The decoration of one line by the first style flag set; the arrow end is
// left out for the parts of a multi-polyline.
MultiPolygonGeometry* DecorateBySymbol(LineDecorator& d, const GeometryTransformer& t,
                                       const Geometry& line, const LineDecorator::Context& c,
                                       MultiPolygonGeometry* collection, bool arrowEnd,
                                       bool& decorated) {
    // Set first so that each return below reports a decoration; only falling through all the tests
    // resets it. With several flags set, the order of the tests decides, and a part that skips the
    // arrow end can still match arrowheads or stripes.
    decorated = true;
    if (t.GetStyleFlag(GeometryTransformer::kDots) != 0) return d.Dots(line, c, collection);
    if (t.GetStyleFlag(GeometryTransformer::kSquares) != 0) return d.Squares(line, c, collection);
    if (t.GetStyleFlag(GeometryTransformer::kDashes) != 0) return d.Dashes(line, c, collection);
    if (arrowEnd && t.GetStyleFlag(GeometryTransformer::kArrowEnd) != 0) {
        return d.OutlineWithArrowEnd(line, c, collection);
    }
    if (t.GetStyleFlag(GeometryTransformer::kArrowheads) != 0) {
        return d.Arrowheads(line, c, collection);
    }
    if (t.GetStyleFlag(GeometryTransformer::kStripes) != 0) return d.Stripes(line, c, collection);
    decorated = false;
    return collection;
}

}  // namespace

ClippingTransformer::ClippingTransformer(ViewTransform* view, PointStorage* clipStorage)
    : GeometryTransformer(view), view3d_(view), storage_(clipStorage) {}

void ClippingTransformer::Process() {
    // Cleared on each run, because Decorate sets it only for a collection and the value from the
    // last geometry would otherwise remain.
    styleFlags_[kHasParts] = 0;
    result_ = nullptr;
    // The size is checked before the points are touched, so a rejected input stays unstretched.
    if (input_ == nullptr || input_->StorageSize() > kMaxPackedWords) {
        output_ = nullptr;
        return;
    }
    if (stretch_) Stretch();
    intermediate_ = input_;
    Clip();
    result_ = intermediate_;
    Decorate();
    // After a full run the arrow list is dropped, so that one set for this geometry is not applied
    // to the next.
    scratch_ = nullptr;
    output_ = result_;
}

namespace {

// Truncated toward zero; a point stretched beyond the coordinate range stays
// at its edge.
int32_t StretchedY(int32_t y, double cy) {
    // Distances from the centre grow by half: with cy 100, y 200 becomes 250 and y 50 becomes 25.
    // The clamp comes before the cast because converting an out-of-range double to int32_t is
    // undefined.
    const double stretched = cy + (double(y) - cy) * ClippingTransformer::kStretchFactor;
    return static_cast<int32_t>(std::clamp(stretched, double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

}  // namespace

void ClippingTransformer::Stretch() {
    const double cy = view3d_->CentreY();
    // Points lie as x, y pairs, so the odd elements are the y values. Running this twice over the
    // same geometry would stretch it twice.
    int32_t* p = input_->Begin();
    for (int32_t i = 0; i < input_->PointCount(); ++i) p[2 * i + 1] = StretchedY(p[2 * i + 1], cy);
}

void ClippingTransformer::ProjectAsPrepared(int32_t x, int32_t y, int32_t& sx,
                                            int32_t& sy) const {
    // Shares StretchedY with Stretch, so a single point lands where the same point of a stretched
    // geometry does. stretch_ is not consulted here.
    GeometryTransformer::ProjectAsPrepared(x, StretchedY(y, view3d_->CentreY()), sx, sy);
}

void ClippingTransformer::Clip() {
    switch (input_->Kind()) {
        case kGeometrySegment:
            // For a segment only null or not null counts: null drops it, otherwise intermediate_
            // stays the input.
            if (ClipToRegion(scratchPlane_, input_->Begin(), view3d_->VisibleEdges(),
                             view3d_->CentreX(), view3d_->CentreY(), kClipSegment,
                             *storage_) == nullptr) {
                intermediate_ = nullptr;
            }
            break;
        case kGeometryPolyline:
            ClipPolyline();
            break;
        case kGeometryPolygon:
            ClipPolygon();
            break;
        default:
            break;
    }
}

void ClippingTransformer::ClipPolyline() {
    PointBuffer line;
    line.AttachPoints(input_->Begin(), input_->PointCount(), false);
    const bool withCodes = codes_ != nullptr && !codes_->empty();
    std::vector<uint8_t> codes;
    if (withCodes) {
        // Saved before the call below, which is handed the caller's list itself; the case of
        // several pieces puts this copy back.
        codes = *codes_;
        ClipPolylinePartsWithValues(scratchPlane_, pieces_, line, view3d_->VisibleEdges(),
                                    view3d_->CentreX(), view3d_->CentreY(), *codes_, *storage_);
    } else {
        ClipPolylineParts(scratchPlane_, pieces_, line, view3d_->VisibleEdges(),
                          view3d_->CentreX(), view3d_->CentreY(), *storage_);
    }
    // Empty pieces go first, so that the count alone tells the cases apart: nothing visible, one
    // piece, or several.
    std::erase_if(pieces_, [](const PointBuffer& piece) { return piece.IsEmpty(); });
    if (pieces_.empty()) {
        intermediate_ = nullptr;
    } else if (pieces_.size() == 1) {
        const PointBuffer& piece = pieces_.front();
        // A lone uncounted piece over the input's own array means the line was not cut, and the
        // input goes on as it is.
        if (piece.IsCounted() || piece.Data() != input_->Begin()) {
            intermediate_ = WrapPiece(piece);
        }
    } else if (withCodes) {
        // Coloured pieces cannot share one code list: the line is drawn whole,
        // with the codes it came with.
        *codes_ = std::move(codes);
    } else {
        auto* parts = NewOwnedObject<MultiPolylineGeometry>(allocator_);
        if (parts != nullptr) {
            for (const PointBuffer& piece : pieces_) parts->AddPart(WrapPiece(piece));
            // A collection without parts is turned into null, which Decorate and the projection
            // skip.
            if (parts->PartCount() == 0) {
                delete parts;
                parts = nullptr;
            }
        }
        intermediate_ = parts;
    }
    pieces_.clear();
}

void ClippingTransformer::ClipPolygon() {
    const int32_t n = input_->PointCount();
    int32_t* raw = input_->RawArray();
    int32_t* record = raw;
    if (raw == nullptr || RecordCount(raw) != static_cast<uint32_t>(n) || RecordType(raw) == 0) {
        // Not a packed record: the clipper reads one, so copy the ring into
        // the frame's storage.
        record = storage_->AllocateElements(1 + 2 * n);
        if (record == nullptr) {
            intermediate_ = nullptr;
            return;
        }
        // The count sits above the low eight bits and the type in them: 5 points give 5 << 8 =
        // 1280 plus the type, followed by 10 coordinates.
        record[0] = static_cast<int32_t>(static_cast<uint32_t>(n) << 8 | kRecordPolygon);
        std::copy(input_->Begin(), input_->Begin() + 2 * n, record + 1);
    }
    int32_t* out = ClipToRegion(scratchPlane_, record, view3d_->VisibleEdges(),
                                view3d_->CentreX(), view3d_->CentreY(), kClipPolygonRing,
                                *storage_);
    // Null, or a new record whose header word is zero, means nothing is left to draw. Getting the
    // same pointer back means no cut, so intermediate_ stays the input even when record is a copy
    // of it.
    if (out == nullptr || (out != record && out[0] == 0)) {
        intermediate_ = nullptr;
    } else if (out != record) {
        intermediate_ = NewOwnedObject<BufferGeometry>(allocator_, kGeometryPolygon, out, false,
                                                       nullptr);
    }
}

Geometry* ClippingTransformer::WrapPiece(const PointBuffer& piece) {
    if (piece.IsCounted()) {
        return NewOwnedObject<BufferGeometry>(allocator_, kGeometryPolyline,
                                              const_cast<int32_t*>(piece.Data()), false, nullptr);
    }
    // An uncounted piece is copied point by point. Either branch can return null when the object
    // cannot be made.
    auto* copy = NewOwnedObject<PolylineGeometry>(allocator_, piece.PointCount());
    if (copy != nullptr) {
        for (int32_t i = 0; i < piece.PointCount(); ++i) copy->AppendPoint(piece.X(i), piece.Y(i));
    }
    return copy;
}

void ClippingTransformer::Decorate() {
    if (styleFlags_[kShapes] == 0 || styleFlags_[kRouteBand] != 0 || result_ == nullptr ||
        view3d_->GetTilt() > kMostDecoratedTilt) {
        return;
    }
    const int32_t kind = result_->Kind();
    if (kind != kGeometrySegment && kind != kGeometryPolyline && kind != kGeometryMultiPolyline) {
        return;
    }
    const LineDecorator::Context context{view3d_->GetOption(), allocator_,
                                         static_cast<LineDecorator::ArrowList*>(scratch_),
                                         view3d_};
    bool decorated = false;
    if (kind != kGeometryMultiPolyline) {
        MultiPolygonGeometry* symbols =
            DecorateBySymbol(decorator_, *this, *result_, context, nullptr, true, decorated);
        // A decoration that comes back null stays null; the plain outline is used only when no
        // style flag matched.
        result_ = decorated ? symbols : decorator_.Outline(*result_, context, true, nullptr);
        return;
    }
    auto* collection = NewOwnedObject<MultiPolygonGeometry>(allocator_);
    if (collection == nullptr) {
        result_ = nullptr;
        return;
    }
    for (int32_t i = 0; i < result_->PartCount(); ++i) {
        const Geometry* part = result_->PartAt(i);
        if (part == nullptr) continue;
        DecorateBySymbol(decorator_, *this, *part, context, collection, false, decorated);
        // The call above sets decorated afresh for each part. Symbols go straight into the
        // collection passed to it, whereas an outline is returned and has to be added here.
        if (!decorated) collection->AddPart(decorator_.Outline(*part, context, true, nullptr));
    }
    result_ = collection;
    styleFlags_[kHasParts] = 1;
}
