/*
 * Draws one frame of the map per Draw call and copies it to the caller's surface. When something
 * changed, a redraw queries the layers into records_, turns the objects' geometry into screen
 * geometry while queueing their names, then paints areas and roads, route, overlays, models, names
 * and POI icons in that order. When nothing changed, the stored map picture is put back and just
 * the on-screen overlays are drawn again. Records, items and decorations live in frame arenas that
 * EndFrame resets, so no pointer to them may be kept past a frame. The setters mark state for the
 * next Draw, and data that was not ready leaves dirty_ set for another try.
 */
#include "maprender/MapRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/LogChannel.h"
#include "base/SlotCache.h"
#include "graphics/Canvas.h"
#include "graphics/Drawer.h"
#include "graphics/ScratchArena.h"
#include "graphics/Surface.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/Geodesic.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/PartStyleTable.h"
#include "mapdata/QueryFilter.h"
#include "mapdata/StyleTable.h"
#include "maprender/FootprintCollector.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/LabelPlacer.h"
#include "maprender/LabelQueue.h"
#include "maprender/LabelRenderer.h"
#include "maprender/LabelTextCache.h"
#include "maprender/LandmarkMeshes.h"
#include "maprender/RendererLogs.h"
#include "maprender/RendererMemory.h"
#include "maprender/TrafficSource.h"
#include "maprender/ViewTransform.h"

namespace {

// The item arena's block must hold the most items of one layer.
static_assert(MapRenderer::kMaxItemsPerLayer *
                      ((sizeof(MapDrawItem) + BlockArena::kElementBytes - 1) /
                       BlockArena::kElementBytes) <=
                  (1u << kItemArenaLog2),
              "a layer's draw items must fit one item arena block");

// From this scale out (a country's wide views) a frame's names are spread
// over the screen (LabelQueue::SetSpread).
constexpr int32_t kSpreadLabelsScale = 2000;

// The layer names here are compared with LayerInfo::name letter for letter. A layer under another
// name is still drawn, but without the special handling that its name selects below.
constexpr const char* kPoiLayer = "poi";
// The points of a named line searched for its straightest stretch.
constexpr int32_t kMostStretchPoints = 64;
// Pixels between a POI's icon and its name beneath.
constexpr int32_t kPoiNameGap = 3;
constexpr const char* kAllRoadsLayer = "drogi_wszystkie";
constexpr const char* kDistrictRoadsLayer = "drogi_powiatowe";
constexpr const char* kBuildingsLayer = "b3d";
constexpr const char* kRouteLayer = "navi_layer";
constexpr const char* kUserPoiLayer = "user_poi_layer";
constexpr const char* kTrafficJamLayer = "traffic_jam_layer";
constexpr const char* kTrackLayer = "logs";
// Compared with the "podtyp" attribute, which is read just for the layer of all roads; objects of
// other layers count as subtype 0 and so are not taken for bridges.
constexpr int32_t kBridgeSubtype = 2;

// A prefix test, so "drogi_wszystkie" and "drogi_powiatowe" both pass. An empty or one-letter name
// compares unequal and counts as no road layer.
bool IsRoadLayerName(const std::string& name) { return name.compare(0, 2, "dr") == 0; }

bool IsLineKind(int32_t kind) {
    return kind == kGeometrySegment || kind == kGeometryPolyline || kind == kGeometryMultiPolyline;
}

// Returns a reference, so the empty name for a null info has to be a static: a temporary would be
// gone before the caller could read it.
const std::string& NameOf(const LayerInfo* info) {
    static const std::string kNone;
    return info != nullptr ? info->name : kNone;
}

// The middle segment of a geometry: from point (n - 1) / 2 to the next, or
// the only point twice; false without points.
bool MiddleSegment(const Geometry& g, std::array<int32_t, 4>& out) {
    // With 5 points the segment runs from point 2 to 3, with 4 points from 1 to 2, with 2 points
    // from 0 to 1. A single point gives the same coordinates twice, a segment of length 0.
    const int32_t n = g.PointCount();
    if (n <= 0) return false;
    const int32_t i = n >= 2 ? (n - 1) / 2 : 0;
    const int32_t j = n >= 2 ? i + 1 : 0;
    out = {g.X(i), g.Y(i), g.X(j), g.Y(j)};
    return true;
}

// Sets the decoration flags 3..8 of the transformer from a line style.
void SetLineFlags(GeometryTransformer& t, const LineStyle& line) {
    // All six flags are written, the cleared ones too, so that a decoration set for one line does
    // not carry over to the next line styled through here.
    t.SetStyleFlag(GeometryTransformer::kDots, line.dots);
    t.SetStyleFlag(GeometryTransformer::kSquares, line.squares);
    t.SetStyleFlag(GeometryTransformer::kDashes, line.dashes);
    t.SetStyleFlag(GeometryTransformer::kArrowEnd, line.arrowEnd);
    t.SetStyleFlag(GeometryTransformer::kArrowheads, line.arrowheads);
    t.SetStyleFlag(GeometryTransformer::kStripes, line.stripes);
}

// Gives back one reference to the table's entries. A table without an owner has no one to return
// them to and is left alone.
void ReleaseSegments(const TrafficSegmentTable& table) {
    if (table.owner != nullptr) table.owner->Release(table.entries);
}

}  // namespace

// The item vector takes its storage from ItemArena, so a record must be destroyed before
// ResetFrameMemory resets that arena; FreeDrawItems sees to this.
LayerDrawRecord::LayerDrawRecord(bool poi, const LayerInfo* layerInfo, MapObjectSource* source,
                                 int32_t index)
    : poiLayer(poi),
      info(layerInfo),
      layer(source),
      layerIndex(index),
      items(FrameArenaAllocator<MapDrawItem>(&ItemArena)) {}

// The context must already hold a canvas and a transformer with a view, since both are used here.
// The label renderer, the label database and the surface may be null.
MapRenderer::MapRenderer(RenderContext* context, MapLayerSet* layers, MapLayerList* overlayLayers,
                         LabelDatabase* labels, int32_t maxPlacedLabels)
    : records_(FrameArenaAllocator<LayerDrawRecord>(&RecordArena)),
      labelDatabase_(labels),
      layerSet_(layers),
      overlayLayers_(overlayLayers),
      context_(context),
      maxPlacedLabels_(maxPlacedLabels) {
    View()->SetCoordinateSystem(&ownCoordinates_);
    // Without both a renderer and a database there is no text cache, LabelsOn answers false and no
    // object becomes a label candidate.
    if (context_->labelRenderer != nullptr && labelDatabase_ != nullptr) {
        textCache_ = std::make_unique<LabelTextSource>(*context_->labelRenderer, *labelDatabase_);
    }
    if (context_->surface != nullptr) context_->canvas->SetTarget(context_->surface);
    queue_ = std::make_unique<LabelQueue>();
    placer_ = std::make_unique<LabelPlacer>(View(), queue_.get(), maxPlacedLabels_);
    placer_->SetProjection(context_->transformer);
    footprint_ = std::make_unique<FootprintCollector>();
    // The two name sets steer DrawOverlayLayers: layers named here are drawn again in pass 1,
    // those in topLayerNames_ in pass 2, after the names.
    routeLayerNames_ = {kRouteLayer};
    topLayerNames_ = {kUserPoiLayer, kTrafficJamLayer, "annotation_layer", "favs"};
}

MapRenderer::~MapRenderer() {
    // EndFrame still frees the items and resets the arenas, but with this flag set
    // ResetFrameMemory leaves the transformer alone, which belongs to the map view and not to the
    // renderer.
    destroying_ = true;
    EndFrame();
}

ViewTransform* MapRenderer::View() const { return context_->transformer->View(); }

// Besides centre, scale, angles and size the pose holds the transformer's address, so a switch
// between flat and perspective view shows in it even when all the numbers stay equal.
MapRenderer::Pose MapRenderer::ViewPose() const {
    const ViewTransform* v = View();
    return {context_->transformer, v->CentreLon(), v->CentreLat(),   v->GetScale(),
            v->GetRotation(),      v->GetTilt(),   v->ScreenWidth(), v->ScreenHeight()};
}

double MapRenderer::GetCentreX() const { return View()->CentreLon(); }
double MapRenderer::GetCentreY() const { return View()->CentreLat(); }
int32_t MapRenderer::GetScale() const { return View()->GetScale(); }

// The first question about a name stores a mask of all ones. CollectLayer then finds that entry,
// and its AND leaves the filter word as it was.
uint32_t MapRenderer::GetLayerCategoryMask(const std::string& name) {
    return layerCategoryMasks_.try_emplace(name, 0xFFFFFFFFu).first->second;
}

size_t MapRenderer::HitRoomBytes() const { return footprint_->ReservedBytes(); }

void MapRenderer::SetScreenSize(int32_t width, int32_t height) {
    const int32_t oldWidth = View()->ScreenWidth(), oldHeight = View()->ScreenHeight();
    View()->SetScreenSize(width, height);
    // The label grid covers the screen: it follows a new size at once.
    // The same size again (a layout bound anew) keeps the picture drawn.
    if (View()->ScreenWidth() != oldWidth || View()->ScreenHeight() != oldHeight) {
        placer_->OnViewChanged(View());
        dirty_ = true;
    }
    // The surface is compared on its own, not through the view's change: after SetViewTransform a
    // new view may have had another size while the surface already fits, or the other way round.
    Surface* surface = context_->surface;
    if (surface != nullptr && (surface->width != width || surface->height != height)) {
        surface->Resize(width, height);
        // Canvas and label renderer are both bound to the surface again after the resize, so that
        // neither goes on drawing with the old size.
        context_->canvas->SetTarget(surface);
        if (context_->labelRenderer != nullptr) context_->labelRenderer->SetTarget(*surface);
        dirty_ = true;
    }
}

void MapRenderer::MoveCentre(double dlon, double dlat) {
    View()->MoveCentre(dlon, dlat);
    // The setters that move the view raise this flag and draw nothing; the next Draw asks IsDirty
    // and then lowers it.
    viewMoved_ = true;
}

void MapRenderer::SetCentre(double lon, double lat) {
    View()->SetCentre(lon, lat);
    viewMoved_ = true;
}

void MapRenderer::SetCentreAndScale(double lon, double lat, int32_t scale) {
    View()->SetCentre(lon, lat);
    // A scale of 0 or less becomes 1, so that code dividing by the scale or multiplying with it
    // has a positive number.
    View()->SetScale(std::max(scale, 1));
    viewMoved_ = true;
}

void MapRenderer::SetScale(int32_t scale) {
    View()->SetScale(std::max(scale, 1));
    viewMoved_ = true;
}

void MapRenderer::ShiftCentreVertically(float fraction) {
    View()->ShiftCentreVertically(fraction);
    viewMoved_ = true;
}

void MapRenderer::SetViewTransform(GeometryTransformer* transformer) {
    // Centre, scale and size must be read before the context gets the new transformer, because
    // View() goes through the context and would afterwards answer for the new view.
    const double lon = View()->CentreLon(), lat = View()->CentreLat();
    const int32_t scale = View()->GetScale();
    const int32_t width = View()->ScreenWidth(), height = View()->ScreenHeight();
    context_->transformer = transformer;
    View()->SetCoordinateSystem(&ownCoordinates_);
    if (layerSet_ != nullptr) View()->SetWorldBounds(layerSet_->WorldBounds());
    placer_->OnViewChanged(View());
    placer_->SetProjection(transformer);
    SetCentreAndScale(lon, lat, scale);
    SetScreenSize(width, height);
    // In the perspective view names are kept out of the top third, for example above row 160 of a
    // screen 480 high. This comes after SetScreenSize because it needs the new view's height.
    // MarkPoiIcons uses the same third for the icons.
    placer_->SetTopLimit(transformer->IsClipping() ? View()->ScreenHeight() / 3 : 0);
    dirty_ = true;
}

void MapRenderer::SetLabelTextCache(std::unique_ptr<LabelTextCache> cache) {
    // The old cache is destroyed here. A null cache switches the labels off, since LabelsOn asks
    // for one.
    textCache_ = std::move(cache);
}

void MapRenderer::SetPoiCategoryVisibility(const std::map<int32_t, bool>& visibility) {
    // Merges into the settings made before: categories absent from the argument keep their state.
    // A category that was never set counts as hidden when the POIs are collected.
    for (const auto& [category, visible] : visibility) poiVisibility_[category] = visible;
    dirty_ = true;
}

void MapRenderer::SetLayerCategoryMask(const std::string& name, uint32_t mask) {
    // Read by CollectLayer at the next redraw; setting a mask does not ask for a redraw by itself.
    layerCategoryMasks_[name] = mask;
}

void MapRenderer::RemoveOverlay(MapOverlay* overlay) {
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
}

void MapRenderer::ResetLabels() {
    // Dropping the placed names as well as the cached texts matters: AddLabelRequest refuses a
    // text that is still among the placed ones, so old placements would keep the same names from
    // being offered again.
    placer_->Reset();
    if (textCache_ != nullptr) textCache_->Clear();
}

void MapRenderer::SetReferencePosition(double lon, double lat) {
    // The point from which PoiIconId measures the distance that decides between a POI's two brand
    // pictures.
    referenceLon_ = lon;
    referenceLat_ = lat;
}

void MapRenderer::SetSimpleMode(bool on) {
    // Frames in simple mode lack names, POI icons and the second road pass, so leaving it needs a
    // redraw. Entering it asks for none, and the fuller picture stays until something else
    // changes.
    if (simpleMode_ && !on) dirty_ = true;
    simpleMode_ = on;
}

void MapRenderer::SetStyleTables(const StyleTable* styles, const PartStyleTable* partStyles) {
    // The tables are kept as pointers, so they must outlive their use here. With null style tables
    // the built-in default styles serve.
    styles_ = styles;
    partStyles_ = partStyles;
}

void MapRenderer::PixelsToMapUnits(int32_t dx, int32_t dy, int32_t& ux, int32_t& uy) const {
    // Measures from the middle of the bottom row, going right by dx and up by dy, and takes
    // absolute values because the map's axes may run against the screen's. Equal points, as for 0
    // pixels, give 0 units.
    const ViewTransform* view = View();
    const int32_t w = view->ScreenWidth(), h = view->ScreenHeight();
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view->ScreenToWorld(w / 2, h - 1, x0, y0);
    view->ScreenToWorld(w / 2 + dx, h - 1 - dy, x1, y1);
    ux = std::abs(x1 - x0);
    uy = std::abs(y1 - y0);
}

bool MapRenderer::LabelsOn() const {
    return context_->labelRenderer != nullptr && textCache_ != nullptr;
}

int32_t MapRenderer::Column(MapObjectSource* layer, const char* name) {
    // Looks up a column number once per schema and name and keeps the answer in columns_, whatever
    // it was, so a failed search is not repeated for each object. Entries are matched by the
    // schema's address. Without a layer or schema the answer is -1 and nothing is stored.
    AttributeSchema* schema = layer != nullptr ? layer->GetSchema() : nullptr;
    if (schema == nullptr) return -1;
    for (const ColumnEntry& entry : columns_) {
        if (entry.schema == schema && entry.name == name) return entry.column;
    }
    const int32_t column = schema->FindColumn(name);
    columns_.push_back({schema, name, column});
    return column;
}

// --- The frame cycle -------------------------------------------------------

int32_t MapRenderer::Draw(Surface& target) {
    Canvas& canvas = *context_->canvas;
    // Taken back cleared after a frame under another dialog let it go.
    const bool depthCleared = canvas.AcquireDepth();
    bool drawnAfresh = false;
    arrowGroupCount_ = 0;
    // Cleared on each call, so the return value 1 can come only from a call that redrew the map.
    partial_ = false;
    if (layerSet_ != nullptr) View()->SetCoordinateSystem(layerSet_->GetCoordinateSystem());
    closeLabels_ = 0;
    // IsDirty is asked before viewMoved_ is cleared on the next line; the other way round a move
    // made since the last call would be lost to it.
    dirty_ = IsDirty();
    viewMoved_ = false;
    if (!simpleMode_) {
        queue_->Clear();
        // Names placed from incomplete data are thrown away before the next redraw, so that
        // objects which arrive later compete for their places on equal terms.
        if (provisionalLabels_ && dirty_) {
            placer_->Reset();
            provisionalLabels_ = false;
        }
        // A view over many towns (a country's) has more names than the
        // renderer weighs, and reads them part by part: each part of the
        // screen gets its share, up to twice as many names weighed.
        constexpr int32_t cells = LabelQueue::kSpreadCells * LabelQueue::kSpreadCells;
        spreadLabels_ = GetScale() >= kSpreadLabelsScale;
        // The same 2.5 times the most placed names that IsLabelCandidate uses in closer views:
        // with 40 names at most, 100 are weighed. Names already placed count against that, and the
        // share per cell is rounded up so that it does not fall to 0.
        const int32_t weighed = 5 * maxPlacedLabels_ / 2;
        queue_->SetSpread(spreadLabels_ ? View()->ScreenWidth() : 0, View()->ScreenHeight(),
                          weighed - placer_->Placed().Size(), (weighed + cells - 1) / cells);
        placer_->OnFrameStart();
    }
    for (MapOverlay* overlay : overlays_) overlay->OnFrameStart();

    if (dirty_) {
        drawnAfresh = true;
        ++freshDraws_;
        // Recorded as the redraw begins, so it tells for which view the stored picture was made.
        drawnPose_ = ViewPose();
        // The frame's records and items live in arena blocks of a fixed size:
        // a map whose layers or objects outgrow one block is refused as a
        // frame, not left to end the program.
        try {
            notReady_ = false;
            for (MapOverlay* overlay : overlays_) overlay->OnRedrawStart();
            // The order is fixed: CollectLayers fills records_, PrepareObjects makes the screen
            // geometry and queues the names, and KeepNamesClear empties the list of closed areas,
            // to which the route pass further down adds its bands before DrawLabels places
            // anything.
            CollectLayers();
            PrepareObjects();
            KeepNamesClear();
            // Stands in when no style table is set, so that the colours below can be read without
            // further tests.
            static const StyleTable kNoStyles;
            const StyleTable& styles = styles_ != nullptr ? *styles_ : kNoStyles;
            canvas.Clear(static_cast<uint32_t>(styles.backColour));
            canvas.SetAntialiasMode(true);
            canvas.SetTrafficColours(static_cast<uint32_t>(styles.mediumTrafficColour),
                                     static_cast<uint32_t>(styles.upperMediumTrafficColour),
                                     static_cast<uint32_t>(styles.heavyTrafficColour));
            DrawLayers(false, false);
            context_->transformer->ReleaseResults();
            context_->transformer->SetKeep(false);
            // Pass 0 draws all the visible overlay layers over the map, the route and the top
            // layers included; passes 1 and 2 later repeat those that must lie above the second
            // road pass or above the names.
            if (overlayLayers_ != nullptr) DrawOverlayLayers(0);
            if (!simpleMode_) {
                canvas.SetAntialiasMode(GetScale() < kFarScale);
                // The road layers a second time: one-way arrows go over all the roads of the first
                // pass, so that a crossing road drawn later does not cover them.
                DrawLayers(false, true);
                if (overlayLayers_ != nullptr) DrawOverlayLayers(1);
            }
            for (MapOverlay* overlay : overlays_) overlay->DrawOnMapImage();
            if (!simpleMode_) {
                // The buildings and models of the perspective view stand
                // beneath the names, as the flat buildings do: a name is
                // never cut where a building rises in front of its road.
                DrawModels3D();
                // Must stand before DrawLabels, because the placer needs the icons as obstacles.
                // DrawLabels may then hide icons in favour of names, and the POI pass after it
                // reads those marks.
                MarkPoiIcons();
                DrawLabels();
                DrawLayers(true, false);
                if (overlayLayers_ != nullptr) DrawOverlayLayers(2);
                if (textCache_ != nullptr) textCache_->Sweep();
            }
            for (MapOverlay* overlay : overlays_) overlay->OnRedrawEnd();
            // Remembered for the next redraw, which then starts with empty placements.
            provisionalLabels_ = !simpleMode_ && (partial_ || notReady_);
            if (notReady_) simpleMode_ = false;
            // A frame that lacked data stays dirty, so the next call can draw the map again
            // without any setter being called.
            dirty_ = notReady_;
        } catch (const std::length_error&) {
            // The overlays have seen OnRedrawStart and get its counterpart on this path too.
            // Returning from here skips CopyOut, so the caller's surface keeps its former content.
            for (MapOverlay* overlay : overlays_) overlay->OnRedrawEnd();
            EndFrame();
            MapViewLog->WriteAtLevel(kLogError,
                                     "frame refused: its objects do not fit the frame memory");
            return kFrameRefused;
        }
    }

    // The overlays drawn on the screen test against a clear depth buffer. A
    // frame that only copies the picture out (the map under the start menu)
    // has nothing in a buffer just taken back cleared: a second clear of
    // the whole screen would be wasted.
    if (drawnAfresh || !depthCleared) canvas.CurrentDrawer().ClearDepth();
    // Has to come before DrawOnScreen: the stored picture must be free of what the overlays draw
    // there, or a moving marker would leave its old positions behind.
    KeepMapPicture(drawnAfresh);
    for (MapOverlay* overlay : overlays_) overlay->DrawOnScreen();
    CopyOut(target);
    EndFrame();
    // Missing data outranks partial data: -1 when a query or an object was not ready, 1 when a
    // layer answered in part, 0 for a full picture.
    return notReady_ ? -1 : partial_ ? 1 : 0;
}

void MapRenderer::CopyOut(Surface& target) const {
    const Surface* s = context_->surface;
    if (s == nullptr || s->Pixels() == nullptr || target.Pixels() == nullptr) return;
    // Copies the area common to both surfaces, from the top left corner. From 640 x 480 to 480 x
    // 640 these are 480 rows of 480 pixels; the rest of the target is not touched.
    const int32_t rows = std::min(s->height, target.height);
    const int32_t columns = std::min(s->width, target.width);
    if (rows <= 0 || columns <= 0) return;
    // With equal widths the rows lie end to end in both surfaces and one copy does; otherwise each
    // surface is stepped through by its own width. A pixel takes 4 bytes.
    if (s->width == target.width) {
        std::memcpy(target.Pixels(), s->Pixels(),
                    static_cast<size_t>(s->width) * static_cast<size_t>(rows) * 4);
        return;
    }
    for (int32_t y = 0; y < rows; ++y) {
        std::memcpy(target.Pixels() + static_cast<size_t>(y) * static_cast<size_t>(target.width),
                    s->Pixels() + static_cast<size_t>(y) * static_cast<size_t>(s->width),
                    static_cast<size_t>(columns) * 4);
    }
}

void MapRenderer::KeepMapPicture(bool drawnAfresh) {
    const Surface* s = context_->surface;
    // Without overlays nothing is drawn over the finished picture on the surface, so it needs no
    // second copy.
    if (overlays_.empty() || s == nullptr || s->Pixels() == nullptr) return;
    const size_t count = static_cast<size_t>(s->width) * static_cast<size_t>(s->height);
    if (drawnAfresh) {
        // After a redraw the surface is saved. On a later call without a redraw the saved pixels
        // go back onto it, which wipes off what the overlays drew the last time. If the surface
        // has changed its size meanwhile, the saved picture does not fit and is not used.
        mapPicture_.assign(s->Pixels(), s->Pixels() + count);
        mapPictureWidth_ = s->width;
        mapPictureHeight_ = s->height;
    } else if (mapPictureWidth_ == s->width && mapPictureHeight_ == s->height &&
               mapPicture_.size() == count) {
        std::memcpy(s->Pixels(), mapPicture_.data(), count * 4);
    }
}

void MapRenderer::EndFrame() {
    // Items and arrow marks must be deleted while the arenas are intact; ResetFrameMemory takes
    // away the memory under them. Calling this again with nothing collected does no harm, as the
    // destructor may do after a frame.
    FreeDrawItems();
    for (int32_t g = 0; g < arrowGroupCount_; ++g) {
        for (Geometry* geometry : arrowGroups_[static_cast<size_t>(g)]) delete geometry;
        arrowGroups_[static_cast<size_t>(g)].clear();
    }
    ResetFrameMemory();
}

void MapRenderer::ResetFrameMemory() {
    // From here on pointers into any of these pools are void. The transformer is told as well,
    // since its decorations are built in frame memory.
    RenderPool.Reset();
    ResetScratchPools();
    ItemArena.Reset();
    RecordArena.Reset();
    DecorationArena.Reset();
    ClippingPool.Reset();
    if (!destroying_) context_->transformer->ResetDecorations();
    arrowGroupCount_ = 0;
    ResetLandmarkMeshes();
}

// --- Collection ------------------------------------------------------------

void MapRenderer::FreeDrawItem(MapDrawItem& item) {
    // The transform may hand back the object's own geometry as its result, and then the two
    // pointers are equal and just one of them may be deleted.
    if (item.screenGeometry != item.geometry) delete item.screenGeometry;
    delete item.geometry;
    delete item.object;
    delete item.trafficCodes;
    // PrepareObject frees items that lie off the screen in the middle of a frame, and
    // FreeDrawItems comes by them again at its end. The null pointers make that second visit
    // harmless and tell the drawing code to skip the item.
    item.screenGeometry = nullptr;
    item.geometry = nullptr;
    item.object = nullptr;
    item.trafficCodes = nullptr;
}

void MapRenderer::FreeDrawItems() {
    for (LayerDrawRecord& record : records_) {
        for (MapDrawItem& item : record.items) FreeDrawItem(item);
    }
    // A fresh vector: the old storage goes back with the arena's reset.
    RecordVector fresh{FrameArenaAllocator<LayerDrawRecord>(&RecordArena)};
    // After the swap the local vector holds the old records and destroys them on return, before
    // EndFrame resets the arena they lie in.
    records_.swap(fresh);
}

void MapRenderer::CollectLayers() {
    if (layerSet_ == nullptr) return;
    footprintPolygon_ = View()->VisiblePolygon();
    footprint_->SetFootprint(footprintPolygon_, 0);
    buildings3D_ = layerSet_->has3DBuildings;
    landmarkModels_ = layerSet_->has3DLandmarks;
    View()->SetCoordinateSystem(layerSet_->GetCoordinateSystem());
    // Room for one record per layer is taken at once. CollectLayer adds at most one, so the vector
    // does not grow and references to its records stay good for the whole frame.
    records_.reserve(static_cast<size_t>(layerSet_->LayerCount()));
    largestLayerCount_ = 0;
    const Rect area = View()->VisibleRect();
    // A view that has no width yet shows nothing, and its visible area is of no use for a query.
    if (View()->ScreenWidth() < 1) return;
    // Layers and style rules are asked with this scale instead of the view's own. Multiplying
    // first keeps the precision: 100 gives 32000 / 48 = 666, while 320 / 48 alone would be cut to
    // 6 and give 600.
    queryScale_ = GetScale() * 320 / 48;
    for (int32_t i = 0; i < layerSet_->LayerCount(); ++i) CollectLayer(area, i);
    context_->transformer->SetStyleFlag(GeometryTransformer::kRouteBand, 0);
}

// Turns one layer of the map set into a draw record. Early returns leave the record empty or
// partly filled, and the later steps cope with both. Failures are reported through notReady_ and
// partial_, not to the caller.
void MapRenderer::CollectLayer(const Rect& area, int32_t index) {
    MapObjectSource* layer = layerSet_->LayerAt(index);
    if (layer == nullptr) return;
    const LayerInfo* info = layerSet_->LayerInfoAt(index);
    const std::string& name = NameOf(info);
    const bool buildings = name == kBuildingsLayer;
    if (buildings && !simpleMode_) {
        // Shown as 3D buildings in the perspective view; left out while
        // traffic is shown, when the landmark models are still drawn.
        const bool traffic = trafficSource_ != nullptr && trafficSource_->IsOn();
        // In the perspective view the buildings go their own way and get no draw record, so
        // DrawLayers does not meet their layer and has no reason to hold back the bridges.
        if (context_->transformer->IsClipping() && buildings3D_ && !traffic) {
            DrawBuildings3D(area, index);
            return;
        }
        if (landmarkModels_) CollectLandmarkModels(area, index);
        if (traffic) return;
    }
    const bool poi = name == kPoiLayer;
    // Added before the tests for visibility, so a hidden or suspended layer keeps an empty record.
    // The passes over records_ find no items in it, but still see its name and info.
    records_.emplace_back(poi, info, layer, index);
    LayerDrawRecord& record = records_.back();
    // In simple mode fmVisible decides whether a layer takes part at all; the ordinary visible
    // flag is tested further down in both modes.
    if ((simpleMode_ && (info == nullptr || !info->fmVisible)) || layer->IsSuspended()) return;

    SelectBufferAllocator(layer->AllocatorSlot(), &RenderPool);
    toleranceX_ = toleranceY_ = 0;
    int32_t tx = 0, ty = 0;
    PixelsToMapUnits(0, 0, tx, ty);
    if (context_->transformer->IsClipping()) {
        int32_t x = 0, y = 0;
        // A tilted view shows the ground at a changing scale, so the layer also gets the ground
        // point at the middle of the bottom row and a factor that grows with the tilt and falls
        // with the query scale. The flat view passes zeros.
        View()->ScreenToWorld(View()->ScreenWidth() / 2, View()->ScreenHeight() - 1, x, y);
        const double k = View()->GetTiltSin() * 6.0 / std::max(queryScale_, 1);
        layer->SetViewParams(tx / 2, ty / 2, true, x, y, k);
    } else {
        layer->SetViewParams(tx, ty, false, 0, 0, 0.0);
    }
    if (info == nullptr || !info->visible || !info->objectZoomRange.Contains(queryScale_)) return;

    // Traffic is taken up to scale 1000. PrepareArea has to run before FindSegments and HasEvent
    // are asked for single objects below.
    const bool useTraffic = trafficSource_ != nullptr &&
                            trafficSource_->HasTrafficForLayer(layer->GetLayerIndex()) &&
                            GetScale() < 1001;
    if (useTraffic) trafficSource_->PrepareArea(area, layer->GetLayerIndex());

    std::unique_ptr<QueryFilter> filter = CollectObjectsForScale(*info, queryScale_, simpleMode_);
    auto mask = layerCategoryMasks_.find(name);
    if (mask != layerCategoryMasks_.end()) {
        // The mask can just take categories away from those the layer's rules chose for this
        // scale; a bit missing in the filter stays missing.
        filter->word = static_cast<int32_t>(static_cast<uint32_t>(filter->word) & mask->second);
    }
    // Taken after the mask was applied, so that the collector and the query work from the same
    // narrowed filter.
    footprint_->SetKindMask(filter->CategoryBits());
    // One collector serves all the layers; without this the hits of the layer before would be
    // counted and drawn as this layer's.
    footprint_->Clear();

    const int r = layer->Query(&area, footprint_.get(), filter.get(), asyncLoading_);
    // Below 0 the layer could not answer and contributes nothing this time. An answer of 1 is a
    // partial one: what it found is still collected, and Draw reports the frame as partial.
    if (r < 0) {
        notReady_ = true;
        return;
    }
    if (r == 1) partial_ = true;
    int32_t n = footprint_->Count();
    if (n < 0) {
        MapViewLog->Write("sp_count < 0");
        return;
    }
    largestLayerCount_ = std::max(largestLayerCount_, n);
    if (n > kMaxItemsPerLayer) {
        // The rest of the layer is left out of the frame: a map whose layer
        // offers so much at this scale lacks a lighter layer for it.
        MapViewLog->Write("layer " + name + ": " + std::to_string(n) + " objects, the first " +
                          std::to_string(kMaxItemsPerLayer) + " drawn");
    }
    n = std::min(n, kMaxItemsPerLayer);
    // Reserving the final count once keeps the items in one arena block, whose size the
    // static_assert at the top guarantees. It also keeps their addresses fixed, on which
    // iconBoxes_ relies.
    record.items.reserve(static_cast<size_t>(n));

    const bool trafficOnItems =
        useTraffic && (name == kAllRoadsLayer || name == kDistrictRoadsLayer);
    // Footprints with a landmark number are shown by their model.
    const bool skipLandmarks = buildings && landmarkModels_ && HasModels();
    const StyleMappingTable* mappings = info->StyleMappings();
    // Keys from kTunnelStyleKeys upward are the rules for tunnels. A map set without any such rule
    // keeps the plain key, as a shifted one would find no style.
    const bool tunnelLooks = name == kAllRoadsLayer && mappings != nullptr &&
                             mappings->rules.lower_bound(kTunnelStyleKeys) != mappings->rules.end();
    for (int32_t j = 0; j < n; ++j) {
        const int64_t id = footprint_->IdAt(j);
        MapObject* object = layer->CreateObject(id);
        // The layer's collection stops at the first object that cannot be made. Items gathered so
        // far are still drawn, and notReady_ makes Draw return -1 and keep the frame dirty.
        if (object == nullptr) {
            notReady_ = true;
            return;
        }
        if (skipLandmarks && object->GetIntAttribute(Column(layer, "landmark")) != 0) {
            delete object;
            continue;
        }
        if (poi && !simpleMode_) {
            const int32_t category = object->GetIntAttribute(Column(layer, "id_podkategorii_POI"));
            auto shown = poiVisibility_.find(category);
            // Both a category switched off and one that was never mentioned are left out, so POIs
            // appear only after SetPoiCategoryVisibility has named their category.
            if (shown == poiVisibility_.end() || !shown->second) {
                delete object;
                continue;
            }
        }
        MapDrawItem& item = record.items.emplace_back();
        // From here the item owns object and geometry, and FreeDrawItem deletes both. The objects
        // skipped above had to be deleted by hand.
        item.object = object;
        item.geometry = object->GetGeometry();
        item.objectId = id;
        if (!poi) {
            int32_t key = footprint_->KindAt(j);
            const int32_t subtype =
                name == kAllRoadsLayer ? object->GetIntAttribute(Column(layer, "podtyp")) : 0;
            if (tunnelLooks && subtype == kTunnelSubtype) key += kTunnelStyleKeys;
            if (subtype == kBridgeSubtype) item.flags |= MapDrawItem::kBridge;
            // Stored in a signed byte, so the key with the tunnel shift must stay within 127; a
            // larger one would wrap and be looked up as another kind.
            item.kind = static_cast<int8_t>(key);
            // The object's category sits in bits 32 to 37 of its id: an id whose upper half is
            // 0x45 has category 0x45 & 0x3F = 5. IsLabelCandidate reads it in the same way.
            item.styleId = mappings != nullptr
                               ? mappings->FindStyle(item.kind, queryScale_,
                                                     static_cast<int32_t>((id >> 32) & 0x3F))
                               : -1;
        } else if (mappings != nullptr) {
            // POIs are drawn by their icons; the rule that names them (kind
            // 0) gives their names a style, so that a map set can set the
            // name apart from the icon and readable on its ground.
            item.styleId =
                mappings->FindStyle(0, queryScale_, static_cast<int32_t>((id >> 32) & 0x3F));
        }
        if (trafficOnItems) {
            TrafficSegmentTable table;
            // Just a test whether segments exist: the table goes back at once, and PrepareObject
            // fetches it anew when it splits the line.
            if (trafficSource_->FindSegments(id, table)) {
                item.flags |= MapDrawItem::kHasTraffic;
                ReleaseSegments(table);
            }
            if (trafficSource_->HasEvent(id)) item.flags |= MapDrawItem::kTrafficMarked;
        }
    }
}

// --- Preparation -----------------------------------------------------------

void MapRenderer::PrepareObjects() {
    GeometryTransformer& t = *context_->transformer;
    t.ReleaseResults();
    // While the objects are prepared the transformer keeps its intermediate geometry, from which
    // AddLabelRequest takes the name's position. The drawing passes later run with this switched
    // off.
    t.SetKeep(true);
    t.SetStretchY(true);
    // PrepareObject overwrites the view's option with the half-width of one line after another, so
    // the caller's value is saved here and put back after the last.
    const int32_t savedOption = View()->GetOption();
    PrepareLayers();
    View()->SetOption(savedOption);
    t.SetStyleFlag(GeometryTransformer::kRouteBand, 0);
    t.SetStyleFlag(GeometryTransformer::kShapes, 0);
    t.SetStretchY(false);
    t.ReleaseResults();
    t.SetKeep(false);
}

void MapRenderer::PrepareLayers() {
    if (layerSet_ == nullptr) return;
    GeometryTransformer& t = *context_->transformer;
    View()->SetCoordinateSystem(layerSet_->GetCoordinateSystem());
    t.SetStyleFlag(GeometryTransformer::kShapes, GetScale() < 250 ? 1 : 0);
    // Layers and items are taken from last to first. As the number of weighed names is limited,
    // those at the end of the lists are offered first and get the better chance.
    for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
        labelCount_ = 0;
        roadLayer_ = IsRoadLayerName(NameOf(record->info));
        t.SetAllocator(record->layer->ObjectAllocator());
        for (auto item = record->items.rbegin(); item != record->items.rend(); ++item) {
            PrepareObject(*item, *record);
        }
    }
}

// Brings one item from map units to screen pixels: sets the transformer up from the style, splits
// roads by traffic, transforms the geometry, queues the name and finally transforms the arrow
// marks made on the way. An item without a visible result is freed on the spot.
void MapRenderer::PrepareObject(MapDrawItem& item, LayerDrawRecord& record) {
    if (item.geometry == nullptr) return;
    GeometryTransformer& t = *context_->transformer;
    const GeometryStyle& style =
        styles_ != nullptr ? styles_->GetStyle(item.styleId) : StyleTable::DefaultGeometryStyle();
    const bool clippedLine = t.IsClipping() && IsLineKind(item.geometry->Kind());
    if (clippedLine) {
        // In the perspective view a line is built as a polygon, so its decoration flags and
        // half-width must be known before the transform; in the flat view the pen width is applied
        // at drawing time.
        t.SetStyleFlag(GeometryTransformer::kRouteBand, style.line.penWidth == 1 ? 1 : 0);
        SetLineFlags(t, style.line);
        View()->SetOption(LineHalfWidth3D(style.line.penWidth));
    }

    if (NameOf(record.info) == kAllRoadsLayer) {
        const int32_t direction = item.object->GetIntAttribute(Column(record.layer, "kierunek"));
        const int32_t subtype = item.object->GetIntAttribute(Column(record.layer, "podtyp"));
        // Arrows appear up to scale 100, on roads with direction 1 that are not drawn with a pen
        // of width 1 and whose subtype is none of 1, 3, 5 and 7.
        const bool oneWay = style.line.penWidth != 1 && GetScale() <= 100 && direction == 1 &&
                            subtype != 1 && subtype != 3 && subtype != 5 && subtype != 7;
        if (oneWay && clippedLine) {
            // The transform below puts the road's arrow marks into the list given here, and
            // arrowGroup remembers which list it was. The lists are limited in number; once they
            // are used up, further roads are drawn without arrows.
            if (arrowGroupCount_ < kArrowGroups) {
                t.SetScratch(&arrowGroups_[static_cast<size_t>(arrowGroupCount_)]);
                item.arrowGroup = static_cast<int16_t>(arrowGroupCount_);
                ++arrowGroupCount_;
            }
        } else if (oneWay) {
            // A mark only: the flat view draws the road again with arrows.
            item.arrowGroup = 1;
        }
    }

    if ((item.flags & MapDrawItem::kHasTraffic) != 0 && trafficSource_ != nullptr) {
        TrafficSegmentTable segments;
        if (trafficSource_->FindSegments(item.objectId, segments)) {
            item.trafficCodes = new std::vector<uint8_t>();
            TrafficSegmentTable copy = segments;
            // The copy handed to SplitByTrafficSegments carries a reference of its own. The
            // release after it gives back just the one obtained from FindSegments.
            if (copy.owner != nullptr) copy.owner->AddRef(copy.entries);
            Geometry* split = t.SplitByTrafficSegments(item.geometry, copy, item.trafficCodes);
            // On success the split line replaces the whole one, with its codes in trafficCodes; a
            // null result leaves the road in one piece.
            if (split != nullptr) {
                delete item.geometry;
                item.geometry = split;
            }
            ReleaseSegments(segments);
        }
    }

    const bool candidate = IsLabelCandidate(item, record);
    // Read before the transform, while the geometry is still in map units: the label request needs
    // the segment's position on the ground besides the one on the screen.
    if (candidate) MiddleSegment(*item.geometry, labelSegment_);

    const bool hadParts = item.geometry->PartCount() != 0;
    const bool multiPolygon = item.geometry->Kind() == kGeometryMultiPolygon;
    t.TransformOwned(item.geometry, item.trafficCodes);
    item.screenGeometry = t.OwnedResult();
    // Nothing of the object lies in view. Its memory is given back now, and the cleared pointers
    // make DrawObject pass over it.
    if (item.screenGeometry == nullptr ||
        (item.screenGeometry->PointCount() == 0 && item.screenGeometry->PartCount() == 0)) {
        FreeDrawItem(item);
        return;
    }
    // The flat transformer does not report parts through its flag: a result
    // made of parts is drawn part by part, except a multi-polygon, whose
    // rings are one even-odd fill (holes stay holes).
    if (t.GetStyleFlag(GeometryTransformer::kHasParts) != 0 || hadParts) {
        item.flags |= MapDrawItem::kDrawnByParts;
    }
    // Stripes and the rings of a multi-polygon must reach the canvas in a single call, even when
    // the result consists of parts.
    if (t.GetStyleFlag(GeometryTransformer::kStripes) != 0 || multiPolygon) {
        item.flags |= MapDrawItem::kDrawnWhole;
    }
    if (!simpleMode_ && candidate) AddLabelRequest(item, record);

    if (item.arrowGroup >= 0 && t.IsClipping()) {
        t.ClearStretchY();
        for (Geometry*& mark : arrowGroups_[static_cast<size_t>(item.arrowGroup)]) {
            // The marks were made in map units and need the same projection as the road. A mark
            // whose result is null stays in the list as null, which DrawObject tests for.
            t.TransformOwned(mark);
            Geometry* result = t.OwnedResult();
            if (result != mark) {
                delete mark;
                mark = result;
            }
            t.ReleaseResults();
        }
        t.SetStretchY(true);
    }
    // Takes the arrow list away again, so that lines prepared later do not add their marks to this
    // road's group.
    if (clippedLine) t.SetScratch(nullptr);
}

// Decides before the transform whether an object's name is worth reading and measuring at all. It
// looks at the rules, the limits and the kind of geometry, not yet at the text.
bool MapRenderer::IsLabelCandidate(const MapDrawItem& item, const LayerDrawRecord& record) const {
    if (record.info == nullptr || !record.info->labels) return false;
    const int32_t category = static_cast<int32_t>((item.objectId >> 32) & 0x3F);
    if (!record.info->IsLabelVisible(queryScale_, item.kind, category)) return false;
    // Counts the names kept from earlier frames together with those queued now. With 40 places the
    // limit is 100, or 200 when the names are spread over the screen.
    if (static_cast<double>(placer_->Placed().Size() + queue_->Count()) >=
        (spreadLabels_ ? 5.0 : 2.5) * static_cast<double>(maxPlacedLabels_)) {
        return false;
    }
    if (simpleMode_) return false;
    // In close views names outside the road layers have a limit of their own, so that they cannot
    // use up the whole queue before the streets have had their turn.
    if (GetScale() < kFarScale && !roadLayer_ && closeLabels_ >= kCloseLabelLimit) return false;
    const int32_t kind = item.geometry->Kind();
    // Relies on the numeric order of the geometry kinds: those from point to multi-polyline can
    // carry a name, polygons and anything beyond cannot.
    if (kind < kGeometryPoint || kind > kGeometryMultiPolyline) return false;
    return LabelsOn();
}

// Fills a request from the object's attributes, the cached text and the transformer's intermediate
// geometry, which must still be that of the item just transformed. A second request with another
// stretch of the line may follow.
void MapRenderer::AddLabelRequest(const MapDrawItem& item, const LayerDrawRecord& record) {
    GeometryTransformer& t = *context_->transformer;
    const Geometry* intermediate = t.Intermediate();
    if (intermediate == nullptr || intermediate->Kind() < kGeometryPoint ||
        intermediate->Kind() > kGeometryMultiPolyline) {
        return;
    }
    const LabelStyle& labelStyle =
        styles_ != nullptr ? styles_->GetLabelStyle(item.styleId) : StyleTable::DefaultLabelStyle();
    const int64_t labelId = item.object->GetAttribute(Column(record.layer, "id_nazwy"));
    // The lower 30 bits hold the number of the name; when they are all 0 the object has none,
    // whatever the upper bits say.
    if ((labelId & 0x3FFFFFFF) == 0) return;
    const LabelText& entry = textCache_->Get({&labelStyle, labelId});
    // A text already on the map is not offered a second time, so a street made of many objects
    // gets one name. hiddenLabelText_ suppresses a single text.
    if (entry.text.empty() || placer_->Placed().Contains(entry.text) ||
        entry.text == hiddenLabelText_) {
        return;
    }
    // Done only once the text has passed the tests. From here on the intermediate geometry is in
    // screen pixels, as the icon's position and the stretch search expect.
    t.ProjectIntermediate();
    if (GetScale() < kFarScale && !roadLayer_) ++closeLabels_;

    LabelRequest request;
    request.text = entry.text;
    request.layerInfo = record.info;
    request.layer = static_cast<const MapLayer*>(static_cast<const void*>(record.layer));
    request.layerOrder = record.layerIndex;
    request.coordinateSystem = layerSet_->GetCoordinateSystem();
    request.priority = item.kind;
    request.labelId = labelId;
    request.style = &labelStyle;
    request.objectId = item.objectId;
    request.geometry = t.Intermediate();
    request.world = {labelSegment_[0], labelSegment_[1], labelSegment_[2], labelSegment_[3]};
    request.textWidth = entry.width;
    request.textHeight = entry.height;
    request.textDescent = entry.descent;
    if (record.poiLayer && request.geometry->PointCount() > 0) {
        // Under the icon as drawn (a small screen halves the pictures),
        // with a gap of a few pixels.
        const int32_t x = request.geometry->X(0), y = request.geometry->Y(0);
        const Surface* icon = context_->canvas->GetIcon(PoiIconId(item, x, y));
        // The distance from the icon's centre to the name: half the height rounded up plus the
        // gap, so icons of 31 and of 32 pixels both give 16 + 3 = 19.
        if (icon != nullptr) request.belowIcon = (icon->height + 1) / 2 + kPoiNameGap;
    }

    if (IsCompositeLabel(entry.text)) {
        const uint32_t low = static_cast<uint32_t>(labelId);
        const uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(labelId) >> 32);
        // The style group is made of bits 30 to 37 of the label id. For an id of 5 << 30 the upper
        // half is 1 and the top two bits of the lower half are 1, which gives 1 * 4 + 1 = 5.
        const int32_t group = static_cast<int32_t>(((high << 2) | (low >> 30)) & 0xFF);
        int32_t width = 0, height = 0;
        LabelPartReader parts(entry.text);
        // Looks at three parts at most, the skipped ones included. Without a part style table the
        // label's size stays 0 x 0.
        for (int32_t k = 0; k < 3 && partStyles_ != nullptr && parts.Next(); ++k) {
            // Group 5 with code 3 is entry 503. An entry of no kind falls back to entry 0, and
            // parts that are neither bitmap nor rectangle take no room.
            const PartStyle* partStyle = partStyles_->Get(group * 100 + parts.Code());
            if (partStyle->kind == PartStyle::kNone) partStyle = partStyles_->Get(0);
            if (partStyle->kind != PartStyle::kBitmap && partStyle->kind != PartStyle::kRectangle) {
                continue;
            }
            int32_t w = 0, h = 0;
            textCache_->MeasurePart(parts.Name(), *partStyle, w, h);
            const Surface* icon = partStyle->kind == PartStyle::kBitmap
                                      ? context_->canvas->GetIcon(partStyle->iconId)
                                      : nullptr;
            if (icon != nullptr) {
                // Parts are stacked: the widest sets the width, the heights add up. A 40 x 12 name
                // on a 32 x 20 icon, followed by a 50 x 12 plate, gives 50 x 32.
                width = std::max({width, w, icon->width});
                height += std::max(h, icon->height);
            } else {
                width = std::max(width, w);
                height += h;
            }
        }
        request.composite = true;
        request.styleGroup = group;
        request.partStyles = partStyles_;
        request.iconSource = context_->canvas->GetIconSource();
        request.textWidth = width;
        request.textHeight = height;
    }
    queue_->Add(request);
    ++labelCount_;
    // The second offer is made for plain names in the flat view; composite labels and the
    // perspective view keep to the middle segment.
    if (!request.composite && !t.IsClipping()) AddLongestStretch(request);
}

void MapRenderer::AddLongestStretch(LabelRequest& request) {
    // A long name on a winding street: its middle segment is often too
    // short or too steep where the street bends, so the longest stretch of
    // the line on the screen that stays within a few pixels of the straight
    // chord between its ends is offered after it, the name along the chord.
    const Geometry& line = *request.geometry;
    // The search tries pairs of points and tests the points between them, so its cost grows
    // steeply with the count; longer lines are searched in their first 64 points.
    const int32_t n = std::min(line.PointCount(), kMostStretchPoints);
    if (n < 3 || line.PartCount() != 0) return;
    Rect screen;
    View()->GetScreenRect(screen);
    // A third of the text's height but at least 2 pixels: text 12 high tolerates 4 pixels, text 6
    // high tolerates 2.
    const double slack = std::max(2.0, request.textHeight / 3.0);
    int32_t first = -1, last = -1;
    double bestLength = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            const double dx = line.X(j) - line.X(i), dy = line.Y(j) - line.Y(i);
            const double length = std::hypot(dx, dy);
            // Chords no longer than the best are dropped before the costly test. As the best
            // starts at 0, this also removes pairs of equal points, so the division by length
            // below is sound.
            if (length <= bestLength) continue;
            const double mx = (line.X(i) + line.X(j)) / 2.0, my = (line.Y(i) + line.Y(j)) / 2.0;
            // The name would stand around the middle of the chord, so a chord whose middle lies
            // off the screen is of no use.
            if (mx < screen.x0 || mx > screen.x1 || my < screen.y0 || my > screen.y1) continue;
            bool straight = true;
            for (int32_t k = i + 1; k < j && straight; ++k) {
                // The distance of point k from the chord, as cross product over length. For a
                // chord from (0, 0) to (100, 0) and the point (50, 3) it is 300 / 100 = 3,
                // straight enough for text 12 high.
                const double across =
                    std::abs(dx * (line.Y(k) - line.Y(i)) - dy * (line.X(k) - line.X(i))) / length;
                straight = across <= slack;
            }
            if (!straight) break;  // the line bends: look no farther from i
            first = i, last = j, bestLength = length;
        }
    }
    // The middle segment is offered already.
    if (first < 0 || (last == first + 1 && first == (line.PointCount() - 1) / 2)) return;
    const int32_t x0 = line.X(first), y0 = line.Y(first);
    const int32_t x1 = line.X(last), y1 = line.Y(last);
    LabelSegment world;
    // The stretch was found in pixels, while the request also needs its ends on the ground. If
    // either end has no ground point, the second offer is dropped and the first stands alone.
    if (!View()->ScreenToWorld(x0, y0, world.x0, world.y0) ||
        !View()->ScreenToWorld(x1, y1, world.x1, world.y1)) {
        return;
    }
    // Lives until this method returns, and the request points at it from the next line on. The
    // caller must not use the request's geometry afterwards.
    const SegmentGeometry stretch(x0, y0, x1, y1);
    request.geometry = &stretch;
    request.world = world;
    // Sets this offer apart from the one for the middle segment, which has the same object and
    // text.
    request.part = 1;
    queue_->Add(request);
}

// Lets the placer choose among the queued names, hides the icons that lose to a name and then
// draws the placed names in one batch.
void MapRenderer::DrawLabels() {
    if (!LabelsOn()) return;
    placer_->Update(labelPlacementFlag_);
    // An icon gives way to a street's or a park's name that found no place
    // clear of the icons: the name is worth more than one of many symbols.
    for (const auto& [item, box] : iconBoxes_) {
        for (const auto& [text, label] : placer_->Placed()) {
            // Names of the POI layer itself are left out of the test, so a POI's name does not
            // make icons disappear.
            if (label.layerInfo != placer_->Avoiding() && LabelBoxMeets(label, box)) {
                item->flags |= MapDrawItem::kIconHidden;
                break;
            }
        }
    }
    // The entries point at items of this frame's records, which EndFrame frees, and they have
    // served their purpose once the flags are set.
    iconBoxes_.clear();
    LabelRenderer& renderer = *context_->labelRenderer;
    renderer.BeginFrame();
    for (const auto& [text, label] : placer_->Placed()) renderer.DrawLabel(label);
    renderer.EndFrame();
}

// --- Drawing ---------------------------------------------------------------

void MapRenderer::DrawLayers(bool poiPass, bool roadsOnly) {
    Canvas& canvas = *context_->canvas;
    // Only the first pass starts with an empty depth buffer. The second road pass and the POI pass
    // work with the depth that was left before them.
    if (!poiPass && !roadsOnly) {
        canvas.SetDepthTestMode(true);
        canvas.ClearDepth();
    }
    if (layerSet_ == nullptr) return;
    View()->SetCoordinateSystem(layerSet_->GetCoordinateSystem());
    // Bridges wait for the buildings when those are drawn over the roads.
    bool deferBridges = false;
    // Records are drawn from last to first, so this walk looks for a building layer that comes
    // after the roads in drawing order. If buildings come first, the bridges lie on top anyway and
    // need not wait.
    if (!poiPass && !roadsOnly) {
        bool roads = false;
        for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
            roads = roads || NameOf(record->info) == kAllRoadsLayer;
            deferBridges = deferBridges || (roads && NameOf(record->info) == kBuildingsLayer);
        }
    }
    for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
        if (record->poiLayer != poiPass) continue;
        if (roadsOnly && !IsRoadLayerName(NameOf(record->info))) continue;
        const StyleMappingTable* mappings =
            record->info != nullptr ? record->info->StyleMappings() : nullptr;
        // The depth test follows the first rule of the item's kind and is switched only on a
        // change. Items of a kind without rules keep the setting of the item before them.
        bool lastDepthTest = false;
        bool first = true;
        for (const MapDrawItem& item : record->items) {
            if (mappings != nullptr) {
                auto rules = mappings->rules.find(item.kind);
                if (rules != mappings->rules.end() && !rules->second.empty()) {
                    const bool depthTest = rules->second.begin()->flagB;
                    if (first || depthTest != lastDepthTest) canvas.SetDepthTestMode(depthTest);
                    lastDepthTest = depthTest;
                }
            }
            first = false;
            if (deferBridges && (item.flags & MapDrawItem::kBridge) != 0) continue;
            DrawObject(item, *record, roadsOnly);
        }
        // The bridges held back above are drawn right after the buildings, ahead of the layers
        // that still follow.
        if (deferBridges && NameOf(record->info) == kBuildingsLayer) DrawBridges();
    }
}

// Draws the bridges DrawLayers held back. It runs in the first pass alone; their one-way arrows
// come with the other roads' in the second, where no bridge is deferred.
void MapRenderer::DrawBridges() {
    Canvas& canvas = *context_->canvas;
    for (const LayerDrawRecord& record : records_) {
        if (NameOf(record.info) != kAllRoadsLayer) continue;
        const StyleMappingTable* mappings =
            record.info != nullptr ? record.info->StyleMappings() : nullptr;
        for (const MapDrawItem& item : record.items) {
            if ((item.flags & MapDrawItem::kBridge) == 0) continue;
            // Without mappings the iterator is a mere placeholder: the condition below tests
            // mappings first and then does not look at it.
            auto rules = mappings != nullptr ? mappings->rules.find(item.kind)
                                             : StyleRuleMap::const_iterator();
            canvas.SetDepthTestMode(mappings != nullptr && rules != mappings->rules.end() &&
                                    !rules->second.empty() && rules->second.begin()->flagB);
            DrawObject(item, record, false);
        }
    }
}

// Draws one prepared item, in one of two ways: the normal pass paints the object itself, the arrow
// pass adds the one-way arrows. Items made of parts are painted as they are in either pass.
void MapRenderer::DrawObject(const MapDrawItem& item, const LayerDrawRecord& record,
                             bool arrowPass) {
    if (item.screenGeometry == nullptr) return;
    Canvas& canvas = *context_->canvas;
    const Geometry& screen = *item.screenGeometry;
    if (record.poiLayer) {
        DrawPoi(item);
        return;
    }
    const GeometryStyle& style =
        styles_ != nullptr ? styles_->GetStyle(item.styleId) : StyleTable::DefaultGeometryStyle();
    if (style.IsEmpty()) return;
    // The kind becomes the depth value by way of an unsigned byte, so a negative kind such as -1
    // turns into 255 and not into a huge number.
    const uint32_t depth = static_cast<uint32_t>(static_cast<uint8_t>(item.kind));

    if ((item.flags & MapDrawItem::kDrawnByParts) != 0) {
        if ((item.flags & MapDrawItem::kDrawnWhole) != 0 || screen.PartCount() == 0) {
            canvas.DrawGeometry(screen, style, depth, 0, nullptr);
        } else {
            for (int32_t p = 0; p < screen.PartCount(); ++p) {
                const Geometry* part = screen.PartAt(p);
                if (part != nullptr) canvas.DrawGeometry(*part, style, depth, 0, nullptr);
            }
        }
        return;
    }
    if (!arrowPass) {
        // The style belongs to the shared table, so a marked road's colour is changed in a copy.
        // The region colour follows it because in the perspective view the road is a filled
        // polygon.
        GeometryStyle copy = style;
        if ((item.flags & MapDrawItem::kTrafficMarked) != 0 && styles_ != nullptr) {
            copy.line.colour = styles_->GetStyle(kMarkedRoadStyle).line.colour;
            copy.regionColour = copy.line.colour;
        }
        const std::vector<uint8_t>* codes = item.trafficCodes;
        const bool hasCodes = codes != nullptr && !codes->empty();
        canvas.DrawGeometry(screen, copy, depth, hasCodes ? static_cast<int32_t>(codes->size()) : 0,
                            hasCodes ? codes->data() : nullptr);
        return;
    }
    // Below 0 the road has no arrows, and the second pass leaves it as the first one drew it.
    if (item.arrowGroup < 0) return;
    GeometryStyle copy = style;
    if (context_->transformer->IsClipping()) {
        // In the perspective view the arrows are polygons of their own, filled with a colour apart
        // from the road's and without its border colour.
        copy.regionColour = -1;
        copy.border.colour = 0;
        for (const Geometry* mark : arrowGroups_[static_cast<size_t>(item.arrowGroup)]) {
            if (mark != nullptr) canvas.DrawPolygonGeometry(*mark, copy, depth);
        }
    } else {
        // In the flat view arrowGroup is no index: the road is drawn again with arrows switched on
        // in its style.
        copy.line.directionArrows = 1;
        canvas.DrawGeometry(screen, copy, depth, 0, nullptr);
    }
}

// Icon numbers are subcategory * 1000 + brand: subcategory 12 with brand 7 is 12007. A second
// brand replaces the first within kBrandReachMetres of the reference position, and 12001 serves
// when the brand's picture does not exist.
int32_t MapRenderer::PoiIconId(const MapDrawItem& item, int32_t x, int32_t y) {
    MapObjectSource* poiLayer = layerSet_->GetLayer(kPoiLayer);
    const int32_t sub = item.object->GetIntAttribute(Column(poiLayer, "id_podkategorii_POI"));
    const int32_t brand = item.object->GetIntAttribute(Column(poiLayer, "id_brand"));
    const int32_t brand2 = item.object->GetIntAttribute(Column(poiLayer, "id_brand2"));
    if (brand2 > 0) {
        double lon = 0.0, lat = 0.0;
        // The POI's place is taken back from its screen point to degrees, because the reference
        // position is given in degrees.
        View()->ScreenToDegrees(x, y, lon, lat);
        if (HaversineDistance(referenceLon_, referenceLat_, lon, lat) <= kBrandReachMetres) {
            return sub * 1000 + brand2;
        }
    }
    const Canvas& canvas = *context_->canvas;
    // The fallback needs an icon source: without one no picture would be found, and that says
    // nothing about this brand.
    if (canvas.GetIconSource() != nullptr && canvas.GetIcon(sub * 1000 + brand) == nullptr) {
        return sub * 1000 + 1;
    }
    return sub * 1000 + brand;
}

int32_t MapRenderer::UserPoiIconId(const MapObject& poi) const {
    // A user POI keeps the icon its kind had when it was added; a catalogue
    // or icon set without that picture still shows the kind's own icon, as
    // the map's POIs do.
    const int32_t icon = poi.GetIntAttribute(2);
    const Canvas& canvas = *context_->canvas;
    if (canvas.GetIconSource() != nullptr && canvas.GetIcon(icon) == nullptr) {
        // The first picture of the kind, numbered as in PoiIconId: kind 12 gives 12001.
        return poi.GetIntAttribute(1) * 1000 + 1;
    }
    return icon;
}

void MapRenderer::DrawPoi(const MapDrawItem& item) {
    const Geometry& screen = *item.screenGeometry;
    // Hidden icons were marked by MarkPoiIcons for crowding or by DrawLabels for a name, so both
    // must have run before the POI pass.
    if (screen.PointCount() == 0 || (item.flags & MapDrawItem::kIconHidden) != 0) return;
    const int32_t x = screen.X(0), y = screen.Y(0);
    Rect rect;
    View()->GetScreenRect(rect);
    if (y < rect.y0) return;
    GeometryStyle style;
    style.pointBitmapId = PoiIconId(item, x, y);
    context_->canvas->DrawGeometry(screen, style, 0, 0, nullptr);
}

void MapRenderer::KeepNamesClear() {
    // Starts the redraw's list of closed areas afresh. Anything added before this call would be
    // lost, which is why the route's bands are added after it.
    placer_->ClearKeepOut();
    for (const LayerDrawRecord& record : records_) {
        // A POI's name stands under its icon, away from the roads.
        if (record.info == nullptr || !record.info->labels || record.poiLayer) continue;
        placer_->KeepOut(record.info, IsRoadLayerName(record.info->name)
                                          ? LabelPlacer::KeepOutRule::kBesideRoute
                                          : LabelPlacer::KeepOutRule::kAll);
    }
    auto keepOutOf = [this](const Rect& r) {
        // A box whose left edge lies right of its right edge stands for no box; this is how an
        // absent notice or street line passes through.
        if (r.x0 > r.x1) return;
        // The corners go round the box in order, as a convex shape needs them; left and right
        // swapped in one row would make the outline cross itself.
        KeepOutShape box{{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}, 4};
        box.everyLayer = true;
        placer_->AddKeepOut(box);
    };
    keepOutOf(noticeBox_);
    keepOutOf(streetLineBox_);
    for (const Rect& r : controlBoxes_) keepOutOf(r);
    // What the overlays draw over the map (the vehicle marker as it is
    // drawn, at its size and heading) hides any name under it, whatever
    // its layer.
    bool covered = false;
    for (MapOverlay* overlay : overlays_) {
        KeepOutShape shape;
        shape.count = overlay->CoveredOutline(shape.corners);
        if (shape.count <= 0) continue;
        shape.everyLayer = true;
        placer_->AddKeepOut(shape);
        covered = true;
    }
    // The guess below is for a vehicle whose overlay reported no outline. As soon as any overlay
    // reported one, the guess is left out.
    if (!hasVehicle_ || covered) return;
    // Without an overlay that tells where it draws: the car drawn at the
    // street scales is about a tenth of the screen's width long (59 pixels
    // at 640 across), whichever way it heads: the box round it is an
    // eleventh across, at least 28 pixels.
    int32_t x = 0, y = 0;
    View()->DegreesToScreen(vehicleLon_, vehicleLat_, x, y);
    // On a screen 640 wide half is 29 and the box 58 pixels across; on one 240 wide 240 / 22 = 10
    // is raised to 14, which makes 28.
    const int32_t half = std::max(View()->ScreenWidth() / 22, 14);
    // A vertical segment as long as the band is wide, which gives a square round the vehicle's
    // position.
    placer_->AddKeepOut(SegmentBand({x, y - half}, {x, y + half}, 2 * half));
}

void MapRenderer::MarkPoiIcons() {
    LayerDrawRecord* pois = nullptr;
    for (LayerDrawRecord& record : records_) {
        if (record.poiLayer) pois = &record;
    }
    // Also needed without a POI record: the obstacles of the last redraw must go. The info passed
    // here is the layer whose names DrawLabels later exempts from hiding icons.
    placer_->ClearObstacles(pois != nullptr ? pois->info : nullptr);
    iconBoxes_.clear();
    if (pois == nullptr || layerSet_ == nullptr) return;
    Rect rect;
    View()->GetScreenRect(rect);
    // In the perspective view icons in the top third are hidden, matching the limit set for names
    // in SetViewTransform; the flat view just uses the upper edge of the screen area.
    const int32_t top =
        context_->transformer->IsClipping() ? std::max(rect.y0, View()->ScreenHeight() / 3) : rect.y0;
    std::vector<Rect> drawn;
    for (MapDrawItem& item : pois->items) {
        if (item.screenGeometry == nullptr || item.screenGeometry->PointCount() == 0) continue;
        const int32_t x = item.screenGeometry->X(0), y = item.screenGeometry->Y(0);
        const Surface* icon = context_->canvas->GetIcon(PoiIconId(item, x, y));
        if (icon == nullptr) continue;
        // The icon is centred on the point: 32 pixels wide at x = 100, it covers the columns 84 to
        // 115, both included.
        const int32_t left = x - icon->width / 2, up = y - icon->height / 2;
        const Rect box{left, up, left + icon->width - 1, up + icon->height - 1};
        // An icon gives way when an earlier one lies less than half its size away in both
        // directions. For 32 pixels a shift of 15 counts as covered and one of 16 does not. The
        // earlier item in the layer keeps its place.
        const bool covers = std::any_of(drawn.begin(), drawn.end(), [&](const Rect& d) {
            return std::abs(d.x0 - box.x0) * 2 < icon->width &&
                   std::abs(d.y0 - box.y0) * 2 < icon->height;
        });
        if (y < top || covers) {
            item.flags |= MapDrawItem::kIconHidden;
            continue;
        }
        // Hidden icons are not entered, so they neither crowd out later icons nor stand in the way
        // of names.
        drawn.push_back(box);
        placer_->AddObstacle(box);
        iconBoxes_.emplace_back(&item, box);
    }
}

// Draws the layers added on top of the map set: pass 0 all that are visible, pass 1 the route
// layers, pass 2 the top layers. Unlike the map's own objects theirs are created, transformed,
// drawn and freed one at a time, anew in each pass.
void MapRenderer::DrawOverlayLayers(int32_t pass) {
    GeometryTransformer& t = *context_->transformer;
    Canvas& canvas = *context_->canvas;
    t.SetStretchY(true);
    t.ReleaseResults();
    t.SetKeep(false);
    canvas.SetDepthTestMode(false);
    canvas.SetAntialiasMode(true);
    const int32_t savedOption = View()->GetOption();
    const bool clipping = t.IsClipping();
    const int32_t scale = GetScale();

    for (int32_t i = overlayLayers_->Count() - 1; i >= 0; --i) {
        MapLayer* layer = overlayLayers_->At(i);
        if (layer == nullptr || !layer->HasData() || !layer->info.visible) continue;
        const std::string& name = layer->info.name;
        if (pass == 1 && routeLayerNames_.count(name) == 0) continue;
        if (pass == 2 && topLayerNames_.count(name) == 0) continue;

        t.SetAllocator(layer->ObjectAllocator());
        CoordinateSystem* cs = layer->GetCoordinateSystem();
        // Each overlay layer may have its own coordinate system, which must be in force before the
        // visible area is computed for the query.
        View()->SetCoordinateSystem(cs != nullptr ? cs : &ownCoordinates_);
        t.SetStyleFlag(GeometryTransformer::kShapes, scale < 250 ? 1 : 0);

        const bool userPoi = name == kUserPoiLayer;
        std::unique_ptr<QueryFilter> filter;
        int32_t kindMask = -1;
        if (userPoi) {
            // User POIs are filtered by rules at the same converted scale as the map set's layers;
            // the other layers receive the plain scale and accept all kinds.
            filter = CollectObjectsForScale(layer->info, scale * 320 / 48, simpleMode_);
            kindMask = filter->CategoryBits();
        } else {
            filter = std::make_unique<QueryFilter>();
            filter->word = scale;
        }
        ObjectIdList hits(kindMask);
        const Rect area = View()->VisibleRect();
        // A layer that cannot answer is passed over for now; the remaining ones are still drawn
        // and the frame stays dirty.
        if (layer->Query(&area, &hits, filter.get(), 0) < 0) {
            notReady_ = true;
            continue;
        }
        canvas.ClearDepth();
        toleranceX_ = layer->info.generalizationA;
        toleranceY_ = layer->info.generalizationB;
        int32_t ux = 0, uy = 0;
        PixelsToMapUnits(10, 10, ux, uy);
        layer->SetViewParams(ux, uy, clipping, 0, 0, 0.0);

        for (int32_t h = 0; h < hits.Count(); ++h) {
            std::unique_ptr<MapObject> object(layer->CreateObject(hits.IdAt(h)));
            if (object == nullptr) {
                notReady_ = true;
                break;
            }
            if (userPoi) {
                auto shown = poiVisibility_.find(object->GetIntAttribute(1));
                // The same rule as for the map's POIs: a category that is off or unknown is not
                // drawn. The object is freed by its pointer.
                if (shown == poiVisibility_.end() || !shown->second) continue;
            }
            Geometry* geometry = object->GetGeometry();
            const int32_t kind = hits.KindAt(h);
            const GeometryStyle* layerStyle = layer->GetStyle(kind);
            GeometryStyle style =
                layerStyle != nullptr ? *layerStyle : StyleTable::DefaultGeometryStyle();
            const bool route = name == kRouteLayer;
            // The route is built as a band in the flat view only; in the perspective view lines
            // become polygons in any case.
            t.SetStyleFlag(GeometryTransformer::kRouteBand, route && !clipping ? 1 : 0);
            if (name == kTrackLayer && styles_ != nullptr) {
                style = styles_->GetStyle(scale < kFarScale ? kTrackStyleNear : kTrackStyleFar);
            }
            SetLineFlags(t, style.line);
            if (clipping) {
                // The route's width in the perspective view comes from its border, the wider
                // outline, and in the flat view from half its line pen. Other lines use their own
                // pen, and only in the perspective view.
                View()->SetOption(
                    LineHalfWidth3D(route ? style.border.penWidth : style.line.penWidth));
            } else if (route) {
                View()->SetOption(style.line.penWidth / 2);
            }
            t.TransformOwned(geometry);
            // Put back straight after the transform, so that the width of one object does not
            // reach the next.
            View()->SetOption(savedOption);
            Geometry* result = t.OwnedResult();
            // The route is drawn in pass 0 too, but its bands are added in pass 1 alone: once per
            // redraw, and before the names are placed.
            if (result != nullptr && route && pass == 1) {
                KeepNamesOffRoute(*result,
                                  std::max({style.line.penWidth, style.border.penWidth, 4}));
            }
            if (result != nullptr) {
                if (userPoi) {
                    style.pointBitmapId = UserPoiIconId(*object);
                } else if (name == kTrafficJamLayer) {
                    style.pointBitmapId = object->GetIntAttribute(2);
                }
                canvas.DrawGeometry(*result, style, static_cast<uint32_t>(kind), 0, nullptr);
            }
            object.reset();
            t.ReleaseResults();
        }
    }
    t.SetStyleFlag(GeometryTransformer::kShapes, 0);
    t.SetStretchY(false);
}

// Closes the strip along the route to names, one band per segment in screen pixels. A line made of
// parts is handled part by part; a line of a single point gives no band.
void MapRenderer::KeepNamesOffRoute(const Geometry& line, int32_t width) {
    if (line.PartCount() != 0) {
        for (int32_t p = 0; p < line.PartCount(); ++p) {
            if (line.PartAt(p) != nullptr) KeepNamesOffRoute(*line.PartAt(p), width);
        }
        return;
    }
    for (int32_t i = 1; i < line.PointCount(); ++i) {
        // The line's round ends and joins reach half its width past each
        // point: the band does too.
        LabelPoint a{line.X(i - 1), line.Y(i - 1)}, b{line.X(i), line.Y(i)};
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        // Segments shorter than a pixel are not extended: they have no reliable direction, and at
        // length 0 the division would fail.
        if (length >= 1.0) {
            // The unit direction times half the width, with one pixel added. For a step of (30,
            // 40), length 50, and width 9 the ends move by (3, 4).
            const auto ex = static_cast<int32_t>(std::lround(dx / length * (width + 1) / 2));
            const auto ey = static_cast<int32_t>(std::lround(dy / length * (width + 1) / 2));
            a = {a.x - ex, a.y - ey}, b = {b.x + ex, b.y + ey};
        }
        KeepOutShape band = SegmentBand(a, b, width);
        // The band keeps the true ends of the segment besides its extended corners, so the route's
        // course can still be told from it.
        band.from = {line.X(i - 1), line.Y(i - 1)};
        band.to = {line.X(i), line.Y(i)};
        band.route = true;
        placer_->AddKeepOut(band);
    }
}
