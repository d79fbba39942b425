// The map renderer each map view owns: draws one frame of the opened map.
// A redraw asks every layer of the map's layer set for the objects in view
// (one LayerDrawRecord per layer), turns their geometries into screen
// geometry through the render context's transformer and queues their label
// requests, draws them in passes through the canvas (the map layers, the
// overlay layers, the road layers again for one-way marks, the labels, the
// POIs, the top overlay layers), places and draws the labels, and rewinds
// the frame pools. In the perspective view (a clipping transformer) the
// building footprints of the "b3d" layer are extruded into solids or shown
// by their landmark models, drawn by the canvas's 3D rasteriser after the
// labels. The picture is kept between calls: without a redraw a
// call only lets the overlays draw and copies the picture out.
//
// Everything a frame makes (objects, geometries, records) lives until the
// end of that Draw; only the picture, the placed labels and the label text
// cache survive it. The renderer owns its label queue, placer, text cache
// and footprint collector; the render context, layer set, overlay layers,
// overlays, style tables and traffic source are borrowed. UI thread only:
// the renderer has no lock (the map view guards its own calls).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/PointBuffer.h"
#include "mapdata/Rect.h"
#include "maprender/BlockArena.h"
#include "maprender/MapOverlay.h"

class FootprintCollector;
class Geometry;
class LabelDatabase;
class LabelPlacer;
class LabelQueue;
class LabelTextCache;
class LayerInfo;
class MapLayerList;
class MapLayerSet;
class MapObject;
class MapObjectSource;
class ObjectCollector;
class PartStyleTable;
class QueryFilter;
struct RenderState3D;
struct LabelRequest;
class StyleTable;
class Surface;
class TrafficSource;
class ViewTransform;

// A std::vector allocator over a frame arena of 32-byte elements: storage
// lives until the arena's reset and is never given back one by one. A
// request beyond one arena block is refused with std::length_error.
template <class T>
class FrameArenaAllocator {
public:
    using value_type = T;
    explicit FrameArenaAllocator(BlockArena* arena) : arena_(arena) {}
    template <class U>
    FrameArenaAllocator(const FrameArenaAllocator<U>& other) : arena_(other.arena_) {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        const std::size_t elements =
            (bytes + BlockArena::kElementBytes - 1) / BlockArena::kElementBytes;
        void* p = n <= std::numeric_limits<uint32_t>::max() / sizeof(T)
                      ? arena_->Allocate(static_cast<uint32_t>(elements), 0)
                      : nullptr;
        if (p == nullptr) throw std::length_error("frame arena block exceeded");
        return static_cast<T*>(p);
    }
    void deallocate(T*, std::size_t) {}
    template <class U>
    bool operator==(const FrameArenaAllocator<U>& other) const {
        return arena_ == other.arena_;
    }
    BlockArena* arena_;
};

// One collected object of a frame.
struct MapDrawItem {
    enum Flag : uint8_t {
        kDrawnByParts = 1,   // the screen geometry holds parts drawn one by one
        kDrawnWhole = 2,     // ... drawn whole all the same
        kHasTraffic = 4,     // the road has traffic segments
        kTrafficMarked = 8,  // the traffic source marks the road (style 16's colour)
        // A POI whose icon is left out: it would cover most of an icon drawn
        // before it, or stand in the far third of the perspective view,
        // where the icons of a whole district pile up.
        kIconHidden = 16,
        // A road on a bridge: drawn again over the buildings, whose
        // footprints (a station, a car park) may lie beneath it.
        kBridge = 32,
    };
    MapObject* object = nullptr;         // owned
    Geometry* geometry = nullptr;        // map units, owned
    Geometry* screenGeometry = nullptr;  // pixels; owned when not `geometry`
    int32_t styleId = 0;                 // not set for POI layers
    int64_t objectId = 0;                // high word's low 6 bits: category number
    int16_t arrowGroup = -1;             // -1: no one-way marks
    int8_t kind = 0;                     // style key: kind or tunnel key; 0 for POIs
    uint8_t flags = 0;
    std::vector<uint8_t>* trafficCodes = nullptr;  // owned, per point
};

// The objects of one map layer in a frame.
struct LayerDrawRecord {
    using Items = std::vector<MapDrawItem, FrameArenaAllocator<MapDrawItem>>;
    LayerDrawRecord(bool poi, const LayerInfo* info, MapObjectSource* layer, int32_t index);
    bool poiLayer;          // the layer is named exactly "poi"
    const LayerInfo* info;  // may be null for a source without a table entry
    MapObjectSource* layer;
    int32_t layerIndex;
    Items items;
};

class MapRenderer {
public:
    static constexpr int32_t kArrowGroups = 1000;
    static constexpr int32_t kMaxItemsPerLayer = 16384;
    static constexpr int32_t kCloseLabelLimit = 10;
    static constexpr int32_t kFarScale = 400;
    static constexpr int32_t kMarkedRoadStyle = 16;
    static constexpr int32_t kTrackStyleNear = 79, kTrackStyleFar = 80;
    static constexpr double kBrandReachMetres = 500.0;
    // At most this many footprints are extruded in one frame.
    static constexpr int32_t kMaxExtrudedBuildings = 600;
    // With at least this many styles, every extruded building takes it.
    static constexpr int32_t kBuildingStyle = 81;

    // Borrows everything; overlay layers and the label database may be null
    // (the latter, like a null label renderer, switches labels off). Gives
    // the current view the renderer's own coordinate system (100000 units
    // per degree) and attaches the context's surface to the canvas.
    MapRenderer(RenderContext* context, MapLayerSet* layers, MapLayerList* overlayLayers,
                LabelDatabase* labels, int32_t maxPlacedLabels);
    ~MapRenderer();
    MapRenderer(const MapRenderer&) = delete;
    MapRenderer& operator=(const MapRenderer&) = delete;

    MapLayerSet* GetLayerSet() const { return layerSet_; }
    RenderContext* GetRenderContext() const { return context_; }
    GeometryTransformer* GetViewHolder() const { return context_->transformer; }
    double GetCentreX() const;
    double GetCentreY() const;
    int32_t GetScale() const;
    bool IsAsyncLoading() const { return asyncLoading_ == 1; }
    // The most objects one map layer offered the last frame collected; a
    // layer's objects beyond kMaxItemsPerLayer are not drawn.
    int32_t LargestLayerCount() const { return largestLayerCount_; }
    // The mask of the layer name; an absent name is entered with 0xFFFFFFFF.
    uint32_t GetLayerCategoryMask(const std::string& name);
    // Whether the next frame draws the picture afresh: something marked it,
    // or the view stands elsewhere than where the last picture was drawn.
    bool IsDirty() const { return dirty_ || (viewMoved_ && !(ViewPose() == drawnPose_)); }
    // How many frames drew the picture afresh rather than showing the last.
    int32_t FreshDraws() const { return freshDraws_; }
    // The room the frame's collector of layer hits holds, in bytes.
    size_t HitRoomBytes() const;
    bool IsSimpleMode() const { return simpleMode_; }

    // View setters. Moving or scaling the view draws afresh only where the
    // view then differs from the last picture's: a follower handing over the
    // same position again keeps that picture. Scales below 1 become 1. A
    // new screen size resizes the context's surface and re-targets the
    // canvas and the label renderer.
    void SetScreenSize(int32_t width, int32_t height);
    void MoveCentre(double dlon, double dlat);
    void SetCentre(double lon, double lat);
    void SetCentreAndScale(double lon, double lat, int32_t scale);
    void SetScale(int32_t scale);
    void ShiftCentreVertically(float fraction);
    // Switches to another transformer (flat or perspective) keeping centre,
    // scale and screen size; the placed labels follow the new view.
    void SetViewTransform(GeometryTransformer* transformer);

    // 0 makes every map layer deliver its data completely before answering.
    void SetAsyncLoading(int flag) { asyncLoading_ = flag != 0 ? 1 : 0; }
    // Entries not mentioned keep their value; marks dirty.
    void SetPoiCategoryVisibility(const std::map<int32_t, bool>& visibility);
    void SetLayerCategoryMask(const std::string& name, uint32_t mask);
    void AddOverlay(MapOverlay* overlay) { overlays_.push_back(overlay); }
    // Removes every entry of that overlay.
    void RemoveOverlay(MapOverlay* overlay);
    // Drops the placed labels and the label texts (after a change of label size).
    void ResetLabels();
    void SetReferencePosition(double lon, double lat);
    // Where the vehicle stands: without an overlay that gives its drawn
    // outline (MapOverlay::CoveredOutline), the place names keep clear of a
    // box round it sized from the screen.
    void SetVehiclePosition(double lon, double lat) {
        vehicleLon_ = lon;
        vehicleLat_ = lat;
        hasVehicle_ = true;
    }
    // The screen box of the attribution written over the map's foot, which
    // the names keep clear of as they do of the vehicle; an empty box
    // (x1 < x0) for none.
    void SetNoticeBox(const Rect& box) { noticeBox_ = box; }
    // The same for the street line written across the map's foot in
    // guidance.
    void SetStreetLineBox(const Rect& box) { streetLineBox_ = box; }
    // The screen boxes of the controls drawn over the map (its buttons, the
    // compass, the scale), which the names keep clear of likewise.
    void SetControlBoxes(std::vector<Rect> boxes) { controlBoxes_ = std::move(boxes); }
    // A label with exactly this text is not requested.
    void SetHiddenLabelText(const std::string& text) { hiddenLabelText_ = text; }
    // Clearing simple mode marks dirty.
    void SetSimpleMode(bool on);
    void SetLabelPlacementFlag(bool value) { labelPlacementFlag_ = !value; }
    void SetStyleTables(const StyleTable* styles, const PartStyleTable* partStyles);
    void SetTrafficSource(TrafficSource* source) { trafficSource_ = source; }
    // Replaces the label text cache (made at construction over the label
    // renderer and the label database); null switches labels off.
    void SetLabelTextCache(std::unique_ptr<LabelTextCache> cache);
    void MarkDirty() { dirty_ = true; }
    // The absolute map-unit size of dx x dy pixels at the bottom centre of
    // the screen.
    void PixelsToMapUnits(int32_t dx, int32_t dy, int32_t& ux, int32_t& uy) const;

    // Draws the frame (recomposed when dirty) and copies it into target,
    // clipped to the smaller of the two sizes. -1: a layer was not ready
    // (the renderer stays dirty and leaves simple mode); 1: complete while a
    // layer is still loading; 0: complete; kFrameRefused: the frame's
    // layers or objects outgrow the frame memory (one arena block), nothing
    // is copied out and the renderer stays dirty.
    int32_t Draw(Surface& target);
    static constexpr int32_t kFrameRefused = -2;

    // The frame's records, alive between the collection and EndFrame (tests
    // and the 3D content look at them).
    using RecordVector = std::vector<LayerDrawRecord, FrameArenaAllocator<LayerDrawRecord>>;
    const RecordVector& Records() const { return records_; }
    const LabelPlacer& Placer() const { return *placer_; }
    const LabelQueue& Queue() const { return *queue_; }
    const LabelTextCache& TextCache() const { return *textCache_; }
    int32_t ArrowGroupCount() const { return arrowGroupCount_; }
    // The one-way arrows of the perspective view's group i (< ArrowGroupCount),
    // in screen pixels once the frame's objects are prepared.
    const std::vector<Geometry*>& ArrowGroup(int32_t i) const {
        return arrowGroups_[static_cast<size_t>(i)];
    }

    // Frame steps, public for the map view's outside-picture drawing and for
    // tests; Draw runs them in order.
    void CollectLayers();
    void PrepareObjects();
    void DrawLayers(bool poiPass, bool roadsOnly);
    void DrawOverlayLayers(int32_t pass);
    void DrawLabels();

    // The 3D content of the perspective view (nothing in the flat view).
    // DrawBuildings3D prepares the footprints of the "b3d" layer at index:
    // a footprint with a landmark number n >= 1 requests model n - 1 of the
    // model set, -1 hides it, 0 extrudes it (flat when near the camera,
    // translucent a little further, left out beyond 0.8 of the far
    // distance, at most kMaxExtrudedBuildings a frame, the nearest first).
    // CollectLandmarkModels only requests the models. DrawModels3D draws the
    // requested models and the extruded buildings; RenderModelSet the models.
    void DrawBuildings3D(const Rect& area, int32_t index);
    void CollectLandmarkModels(const Rect& area, int32_t index);
    void DrawModels3D();
    void RenderModelSet(const RenderState3D& state);
    // The extrusion height of a building height value v: v * 3 / 2 up to
    // 20, above that (v - 20) * 8 / 10 + 30 (truncated).
    static int32_t BuildingHeight(int32_t value);
    // The half-width in map units of a line of the perspective view whose
    // flat pen is penWidth pixels wide: in proportion to the pen and to the
    // camera's distance, so that each class of road keeps its width beside
    // the others, narrows with distance like the ground under it and looks
    // alike at every scale. At least one unit.
    int32_t LineHalfWidth3D(int32_t penWidth) const;

    // Frees the frame's items, records and arrow groups, then ResetFrameMemory.
    void EndFrame();
    // Rewinds every frame pool (render pool, canvas scratch, arenas,
    // decorations, extruded meshes).
    void ResetFrameMemory();

private:
    ViewTransform* View() const;
    // What places the map on the screen; a picture drawn from one pose is
    // the picture of every equal pose.
    struct Pose {
        const GeometryTransformer* transformer = nullptr;
        double centreLon = 0.0, centreLat = 0.0;
        int32_t scale = 0, rotation = 0, tilt = 0, width = 0, height = 0;
        bool operator==(const Pose&) const = default;
    };
    Pose ViewPose() const;
    void CollectLayer(const Rect& area, int32_t index);
    void PrepareLayers();
    void PrepareObject(MapDrawItem& item, LayerDrawRecord& record);
    bool IsLabelCandidate(const MapDrawItem& item, const LayerDrawRecord& record) const;
    void AddLabelRequest(const MapDrawItem& item, const LayerDrawRecord& record);
    void DrawObject(const MapDrawItem& item, const LayerDrawRecord& record, bool arrowPass);
    // The bridges of the road layer again, over the buildings just drawn.
    void DrawBridges();
    // The names keep clear of the vehicle and of the route's line, which
    // they would hide: place, area and water names of both, street names of
    // the vehicle and of the route where it does not follow their street.
    // The frame's keep-out shapes start with the vehicle's box, and the
    // route's pass adds the bands of its screen line.
    void KeepNamesClear();
    // Offers a named line's longest segment on the screen as a second place
    // for its name (the flat view).
    void AddLongestStretch(LabelRequest& request);
    void KeepNamesOffRoute(const Geometry& line, int32_t width);
    void DrawPoi(const MapDrawItem& item);
    // The icon a POI is drawn with at screen point (x, y).
    int32_t PoiIconId(const MapDrawItem& item, int32_t x, int32_t y);
    // The picture of a user POI: its stored icon, else its subcategory's.
    int32_t UserPoiIconId(const MapObject& poi) const;
    // Chooses the POIs whose icons are drawn (kIconHidden on the others)
    // and tells the placer where they will stand: drawn over the labels,
    // they would hide the POIs' names.
    void MarkPoiIcons();
    void FreeDrawItem(MapDrawItem& item);
    void FreeDrawItems();
    void CopyOut(Surface& target) const;
    // Keeps the freshly drawn picture (drawnAfresh), or puts the kept one
    // back into the surface, before the overlays draw on it.
    void KeepMapPicture(bool drawnAfresh);
    int32_t Column(MapObjectSource* layer, const char* name);
    bool LabelsOn() const;
    // Whether the model set has any model loaded.
    static bool HasModels();
    // The filter of the "b3d" layer at index, or null when its 3D content is
    // not looked at (hidden at this scale, suspended, or the flat view).
    std::unique_ptr<QueryFilter> BuildingsFilter(int32_t index) const;
    // Queries the layer into hits; false, with not ready set, when it could
    // not answer.
    bool QueryBuildings(const Rect& area, int32_t index, ObjectCollector& hits,
                        QueryFilter& filter);

    RecordVector records_;
    // The frame's drawn POI icons and their screen boxes, from MarkPoiIcons
    // until the labels are placed.
    std::vector<std::pair<MapDrawItem*, Rect>> iconBoxes_;
    std::map<std::string, uint32_t> layerCategoryMasks_;
    std::array<std::vector<Geometry*>, kArrowGroups> arrowGroups_;
    int32_t arrowGroupCount_ = 0;
    bool destroying_ = false;
    const StyleTable* styles_ = nullptr;
    const PartStyleTable* partStyles_ = nullptr;
    std::unique_ptr<LabelTextCache> textCache_;
    std::array<int32_t, 4> labelSegment_{};
    LabelDatabase* labelDatabase_;
    MapLayerSet* layerSet_;
    MapLayerList* overlayLayers_;
    RenderContext* context_;
    UnitCoordinateSystem ownCoordinates_{100000};
    bool dirty_ = false;
    // Set by the view setters; weighed against drawnPose_ at the next frame.
    bool viewMoved_ = false;
    Pose drawnPose_;
    int32_t freshDraws_ = 0;
    bool buildings3D_ = false;
    bool landmarkModels_ = false;
    bool labelPlacementFlag_ = true;
    bool roadLayer_ = false;
    std::string hiddenLabelText_;
    Rect noticeBox_{0, 0, -1, -1};
    Rect streetLineBox_{0, 0, -1, -1};
    std::vector<Rect> controlBoxes_;
    int32_t closeLabels_ = 0;
    std::unique_ptr<LabelQueue> queue_;
    std::unique_ptr<LabelPlacer> placer_;
    int32_t maxPlacedLabels_;
    bool spreadLabels_ = false;  // this frame's names spread over the screen
    std::map<int32_t, bool> poiVisibility_;
    int32_t queryScale_ = 0;
    int32_t toleranceX_ = 0, toleranceY_ = 0;
    double referenceLon_ = 0.0, referenceLat_ = 0.0;
    double vehicleLon_ = 0.0, vehicleLat_ = 0.0;
    bool hasVehicle_ = false;
    bool partial_ = false;
    // The last frame's names were placed while blocks were still loading:
    // which blocks had come decided them, so the next frame places afresh.
    bool provisionalLabels_ = false;
    int32_t largestLayerCount_ = 0;
    int32_t asyncLoading_ = 1;
    bool simpleMode_ = false;
    std::unique_ptr<FootprintCollector> footprint_;
    int32_t labelCount_ = 0;
    std::vector<PointD> footprintPolygon_;
    std::set<std::string> routeLayerNames_;
    std::set<std::string> topLayerNames_;
    bool notReady_ = false;
    std::vector<MapOverlay*> overlays_;
    // The last fresh picture as it was before the overlays drew on it: a
    // frame that keeps the picture starts again from it, so that a moved
    // vehicle leaves nothing behind and a standing one is not laid over
    // itself. Empty while no overlay is added.
    std::vector<uint32_t> mapPicture_;
    int32_t mapPictureWidth_ = 0, mapPictureHeight_ = 0;
    TrafficSource* trafficSource_ = nullptr;
    // Attribute columns by (schema, name), looked up once per layer schema.
    // A dozen entries at most, asked for several times per object: a scan
    // that compares the schema first costs less than building a string key.
    struct ColumnEntry {
        const void* schema;
        std::string name;
        int32_t column;
    };
    std::vector<ColumnEntry> columns_;
};
