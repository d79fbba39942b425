// Lines of the perspective map as polygons: the clipping transformer replaces
// a line geometry by what one of these builders makes of it, and the canvas
// fills the result. The default builder draws the line's outline with capped
// ends and one-way arrows along it; the others repeat a small symbol along
// the line (dots, squares, dashes, arrowheads) or cut it into stripes.
//
// Everything is in the coordinates of the line given (map units, before
// projection); the size unit a is the line's half-width. Output polygons are
// BufferGeometry objects over counted arrays from the allocator; the symbol
// builders collect them in a MultiPolygonGeometry (made when the caller
// passes none). The caller owns what a builder returns. One decorator is the
// working state of one transformer: UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class BufferAllocator;
class Geometry;
class MultiPolygonGeometry;
class ViewTransform;

class LineDecorator {
public:
    // One-way arrows of the default builder go to such a list (not owned by
    // the decorator; the renderer draws and frees them).
    using ArrowList = std::vector<Geometry*>;

    // Everything a builder works with besides the line.
    struct Context {
        int32_t unit = 0;  // a, the line's half-width
        BufferAllocator* allocator = nullptr;
        ArrowList* arrows = nullptr;
        const ViewTransform* view = nullptr;
    };

    LineDecorator();

    // Forgets the arrow list, the view and both units of the last call.
    void Reset();

    // The outline ring of the line: start cap, the right side from start to
    // end, the end cap (with endCap) and the left side back, closed. Without
    // endCap the end is cut square and *arrowHead (when given) receives a
    // triangle 4a wide whose tip lies a beyond the end. One one-way arrow per
    // long enough segment goes to the arrow list. A line without a segment of
    // non-zero length gives an empty polygon; null only when memory runs out.
    // The heap serves when there is no allocator.
    Geometry* Outline(const Geometry& line, const Context& context, bool endCap,
                      Geometry** arrowHead);
    // The outline without end cap and its arrow head, both added to the
    // collection, which is returned.
    MultiPolygonGeometry* OutlineWithArrowEnd(const Geometry& line, const Context& context,
                                              MultiPolygonGeometry* collection);

    // Symbols along the line into the collection, which is returned; null
    // without an allocator (Arrowheads also for fewer than 2 points, Stripes
    // also for a unit of 0).
    MultiPolygonGeometry* Dots(const Geometry& line, const Context& context,
                               MultiPolygonGeometry* collection);
    MultiPolygonGeometry* Squares(const Geometry& line, const Context& context,
                                  MultiPolygonGeometry* collection);
    MultiPolygonGeometry* Dashes(const Geometry& line, const Context& context,
                                 MultiPolygonGeometry* collection);
    MultiPolygonGeometry* Arrowheads(const Geometry& line, const Context& context,
                                     MultiPolygonGeometry* collection);
    MultiPolygonGeometry* Stripes(const Geometry& line, const Context& context,
                                  MultiPolygonGeometry* collection);

    // The one-way arrow of the segment p -> q whose outline offset is o, added
    // to the arrow list: nothing without a list or a view, for a segment
    // shorter than 4a, when its middle shows in the top third of the screen
    // or when it would be drawn a speck of a few pixels (too far away to
    // read in the tilted view).
    void SegmentArrow(int32_t px, int32_t py, int32_t qx, int32_t qy, int32_t ox, int32_t oy,
                      BufferAllocator* allocator);

    // A square's turn, snapped from v = |dy| / length to 0, 30, 45, 60 or
    // (beyond 70 degrees) again 0 degrees: sine and cosine in 16.16.
    struct Turn {
        int32_t sine;
        int32_t cosine;
    };
    static Turn SnapSquareRotation(double v);

    // The units the last builder worked with (a and its second unit).
    int32_t Unit() const { return unit_; }
    int32_t SecondUnit() const { return secondUnit_; }

    // A shape template in 16.16 fixed point: points, closed by repeating the
    // first.
    struct Shape {
        std::array<int32_t, 26> xy{};
        int32_t points = 0;
    };

private:
    void Begin(const Context& context);
    // Adds the template scaled by scale (16.16 units of the line) around the
    // centre, turned by the direction (cosine, sine in 16.16), to the
    // collection, which is made on first use. False when memory runs out.
    bool AddShape(const Shape& shape, double scaleX, double scaleY, double cx, double cy,
                  int32_t cosine, int32_t sine, BufferAllocator* allocator,
                  MultiPolygonGeometry*& collection);

    ArrowList* arrows_ = nullptr;
    const ViewTransform* view_ = nullptr;
    int32_t unit_ = 0;
    int32_t secondUnit_ = 0;
    Shape circle_, square_, bar_, triangle_, piece_;
};
