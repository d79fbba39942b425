// What a map view hands its map renderer to draw with, and the overlays
// that draw over the map picture (compass, vehicle marker). The render
// context is built and owned by the map view and shared with the renderer
// and the overlays; the renderer owns none of it. UI thread only.
#pragma once

#include "maprender/LabelCandidate.h"

class Canvas;
class GeometryTransformer;
class LabelRenderer;
class Surface;

struct RenderContext {
    Canvas* canvas = nullptr;
    // Null switches labels off.
    LabelRenderer* labelRenderer = nullptr;
    // Its view is the map's current view; MapRenderer::SetViewTransform swaps it.
    GeometryTransformer* transformer = nullptr;
    // The picture the renderer composes and keeps between calls.
    Surface* surface = nullptr;
};

// A layer of the map view drawn by the renderer's frame cycle. The renderer
// does not own its overlays: the owner removes them before deleting them.
class MapOverlay {
public:
    virtual ~MapOverlay() = default;
    // Every call of MapRenderer::Draw, before anything is drawn.
    virtual void OnFrameStart() = 0;
    // During a redraw: after the roads and the route, before the 3D content,
    // the labels and the POIs.
    virtual void DrawOnMapImage() = 0;
    // At the start and at the end of a redraw.
    virtual void OnRedrawStart() = 0;
    virtual void OnRedrawEnd() = 0;
    // Every call, once the picture is complete and before it is copied out.
    virtual void DrawOnScreen() = 0;
    // What the next DrawOnScreen will cover that the map's names keep clear
    // of, as up to four corners of a convex shape in order round it, in the
    // view's pixels: their count, 0 for nothing. Asked before the names of
    // a redraw are placed.
    virtual int CoveredOutline(LabelPoint (&corners)[4]) {
        (void)corners;
        return 0;
    }
};
