// Turns a map object's geometry (map units) into the geometry the canvas
// draws (screen pixels): Process may replace it by a derived one (here the
// route band with its optional arrow head), then the view projects the result
// in place. TransformOwned makes the transformer responsible for the geometry
// and everything derived from it until ReleaseResults, which the renderer
// calls before the next object; with the keep flag set the caller keeps the
// input and the result and only a separate intermediate is freed. New
// geometries come from the allocator when one is set, else the heap. UI
// thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class BufferAllocator;
class Geometry;
class SlotCache;
class ViewTransform;

// Where traffic lies along a road, built by the traffic layer: count entries
// of three bytes {start, end, traffic code}, positions in 1/255 of the
// road's length (0 the first point, 255 the last), ascending and not
// overlapping. With an owner the entries are handed back to it
// (SlotCache::Release) once the split is done.
struct TrafficSegmentTable {
    uint8_t count = 0;
    const uint8_t* entries = nullptr;
    SlotCache* owner = nullptr;
};

class GeometryTransformer {
public:
    // Style flag indexes.
    enum StyleFlag : int32_t {
        kShapes = 0,     // shape building on (scales below 250)
        kRouteBand = 1,  // route band (set) or line decoration (clear)
        kHasParts = 2,   // the result holds parts
        kDots = 3,
        kSquares = 4,
        kDashes = 5,
        kArrowEnd = 6,  // also the route band's arrow head
        kArrowheads = 7,
        kStripes = 8,
        kStyleFlagCount = 10,
    };

    // Over view (not owned); the stretch flag starts as the inverse of the
    // view's correction flag.
    explicit GeometryTransformer(ViewTransform* view);
    // Runs ReleaseResults.
    virtual ~GeometryTransformer();
    GeometryTransformer(const GeometryTransformer&) = delete;
    GeometryTransformer& operator=(const GeometryTransformer&) = delete;

    virtual bool IsClipping() const { return false; }
    virtual void ResetDecorations() {}
    // The screen point of a map point as the frame's preparation projects
    // it (with the y stretch on and the view's correction off), so that
    // labels placed on prepared geometry are moved with the map they lie on.
    virtual void ProjectAsPrepared(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const;
    // Output := the route band of the input when style flags 0 and 1 are set
    // and the input is a polyline of 2 points or more; else the output stays
    // the input.
    virtual void Process();

    // input = intermediate = output = g; Process; the output (when there is
    // one) projected in place. Without a band the caller's geometry itself
    // is projected.
    void Transform(Geometry* g);
    // Projects the intermediate in place when it exists and is not the
    // output.
    void ProjectIntermediate();
    // ReleaseResults, then takes g over (with the per-point codes, not
    // owned) and transforms it; a geometry with parts gives a
    // MultiPolygonGeometry of the transformed parts.
    void TransformOwned(Geometry* g, std::vector<uint8_t>* codes = nullptr);
    // Frees what TransformOwned took over (with the keep flag only a
    // separate intermediate) and clears every geometry pointer.
    void ReleaseResults();

    void SetStyleFlag(int32_t index, uint8_t value) {
        styleFlags_[static_cast<size_t>(index)] = value;
    }
    uint8_t GetStyleFlag(int32_t index) const { return styleFlags_[static_cast<size_t>(index)]; }
    // The view's correction off and the stretch flag on, or back.
    void SetStretchY(bool on);
    void ClearStretchY();
    bool StretchY() const { return stretch_; }
    void SetKeep(bool keep) { keep_ = keep; }
    void SetAllocator(BufferAllocator* allocator) { allocator_ = allocator; }
    void SetScratch(void* scratch) { scratch_ = scratch; }
    void* Scratch() const { return scratch_; }

    ViewTransform* View() const { return view_; }
    Geometry* Input() const { return input_; }
    Geometry* Intermediate() const { return intermediate_; }
    Geometry* Output() const { return output_; }
    Geometry* OwnedResult() const { return ownedResult_; }
    std::vector<uint8_t>* Codes() const { return codes_; }

    // The band of a polyline of n >= 2 points: a closed polygon of 2n + 3
    // points, of the view's option (half-width in pixels) at the view's
    // scale, with a tail behind the first point and a tip beyond the last;
    // with arrowHead the band ends flat and a MultiPolygonGeometry holds it
    // and a closed arrow-head triangle. Null for other geometries.
    Geometry* BuildRouteBand(const Geometry& line, bool arrowHead) const;

    // The segment or polyline g split where the table's entries begin and
    // end, as a packed polyline (record from the allocator, else the heap)
    // without repeated points; codes, when given, receives one colour code
    // per segment: the entry's code with its two 2-bit fields swapped
    // ((c & 3) << 4 | (c >> 2) & 3), 0 outside every entry. Null for other
    // kinds, for fewer than two distinct points or when memory is exhausted.
    // The table is released on every path.
    Geometry* SplitByTrafficSegments(const Geometry* g, const TrafficSegmentTable& table,
                                     std::vector<uint8_t>* codes) const;

protected:
    void TransformParts();

    void* scratch_ = nullptr;
    BufferAllocator* allocator_ = nullptr;
    bool stretch_ = false;
    ViewTransform* view_;
    Geometry* input_ = nullptr;
    Geometry* intermediate_ = nullptr;
    Geometry* output_ = nullptr;
    bool keep_ = false;
    std::vector<uint8_t>* codes_ = nullptr;
    std::array<uint8_t, kStyleFlagCount> styleFlags_{};
    Geometry* ownedInput_ = nullptr;
    Geometry* ownedIntermediate_ = nullptr;
    Geometry* ownedResult_ = nullptr;
};
