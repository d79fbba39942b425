// The 3D content of MapRenderer's perspective frames: the footprints of the
// "b3d" layer extruded into buildings or shown by their landmark models, and
// the pass that draws both through the canvas's 3D rasteriser.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/Canvas.h"
#include "graphics/Mesh3D.h"
#include "graphics/ModelSet.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/RenderState3D.h"
#include "mapdata/BufferAllocator.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectCollector.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "mapdata/StyleTable.h"
#include "maprender/FootprintCollector.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/LandmarkMeshes.h"
#include "maprender/MapRenderer.h"
#include "maprender/RendererMemory.h"
#include "maprender/ViewTransform3D.h"

namespace {

constexpr const char* kLandmarkColumn = "landmark";
constexpr const char* kHeightColumn = "wysokosc";
// The landmark number of a footprint that is not shown at all.
constexpr int32_t kHiddenLandmark = -1;
// The y stretch of the perspective view, applied to the extruded buildings
// so that they stand on the footprints the clipping transformer drew.
constexpr float kStretch = 1.5f;
// The flat view draws a pen w pixels wide as a band w / 2 pixels wide. Where
// the perspective view's centre is drawn, a pixel of a 240-row screen spans
// about a 240th of the camera's distance of ground: a line's half-width of
// w x distance / 960 map units is as wide there as the flat view draws it,
// and larger screens, which show the same ground, keep its ground width.
constexpr int64_t kLineWidthDivisor = 960;

// The landmark models are painted for daylight; the extruded buildings'
// colour of the current style tells the light. A style whose buildings are
// darker than a daylit building (the night styles) dims the models by the
// same share, so that they do not glow among the night's buildings: the
// grey (0x00BBGGRR) their texels are multiplied by, or 0 for daylight.
constexpr int32_t kDaylitBuilding = 176;  // brightness, 0..255

uint32_t ModelDimming(uint32_t buildingColour) {
    const uint32_t r = buildingColour & 0xFF, g = buildingColour >> 8 & 0xFF,
                   b = buildingColour >> 16 & 0xFF;
    const int32_t brightness = static_cast<int32_t>((299 * r + 587 * g + 114 * b) / 1000);
    if (brightness >= kDaylitBuilding) return 0;
    const auto grey = static_cast<uint32_t>(brightness * 255 / kDaylitBuilding);
    return grey | grey << 8 | grey << 16;
}

int32_t CategoryOf(int64_t id) { return static_cast<int32_t>((id >> 32) & 0x3F); }

bool IsArea(const Geometry& g) {
    return g.Kind() == kGeometryPolygon || g.Kind() == kGeometryMultiPolygon;
}

// The ring of a polygon as the mesh builder reads it: word 0 the point count
// shifted by 8 over the polygon record type, then the x, y pairs, turned
// clockwise (seen from above) when the map gives it the other way round, so
// that the walls facing the viewer are the ones kept.
void PackRing(const Geometry& g, std::vector<int32_t>& out) {
    const int32_t n = g.PointCount();
    out.assign(static_cast<size_t>(2 * n + 1), 0);
    out[0] = (n << 8) | kGeometryPolygon;
    double twiceArea = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        twiceArea += static_cast<double>(g.X(i)) * g.Y(j) - static_cast<double>(g.X(j)) * g.Y(i);
    }
    const bool reverse = twiceArea > 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = reverse ? n - 1 - i : i;
        out[static_cast<size_t>(2 * i + 1)] = g.X(k);
        out[static_cast<size_t>(2 * i + 2)] = g.Y(k);
    }
}

// The rings of an area: the polygon itself, or each polygon part.
std::vector<const Geometry*> RingsOf(const Geometry& g) {
    std::vector<const Geometry*> rings;
    if (g.PartCount() == 0) {
        rings.push_back(&g);
        return rings;
    }
    for (int32_t p = 0; p < g.PartCount(); ++p) {
        const Geometry* part = g.PartAt(p);
        if (part != nullptr && part->PointCount() > 0) rings.push_back(part);
    }
    return rings;
}

// The hits by the ground distance of their bounds' centres from the camera,
// nearest first: when the frame's extrusions run out, the buildings left out
// are the far ones, never those in front of the viewer.
std::vector<int32_t> NearestFirst(const ObjectCollector& hits, const float camera[3]) {
    std::vector<std::pair<float, int32_t>> keyed;
    keyed.reserve(static_cast<size_t>(std::max(hits.Count(), 0)));
    for (int32_t j = 0; j < hits.Count(); ++j) {
        const Rect* b = hits.BoundsAt(j);
        float d2 = 0.0f;
        if (b != nullptr) {
            const float centre[3] = {(static_cast<float>(b->x0) + static_cast<float>(b->x1)) / 2,
                                     0.0f,
                                     (static_cast<float>(b->y0) + static_cast<float>(b->y1)) / 2};
            IsWithinDistance(centre, camera, 0.0f, d2);
        }
        keyed.emplace_back(d2, j);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int32_t> order;
    order.reserve(keyed.size());
    for (const auto& [d2, j] : keyed) order.push_back(j);
    return order;
}

}  // namespace

int32_t MapRenderer::BuildingHeight(int32_t value) {
    return value <= 20 ? value * 3 / 2 : (value - 20) * 8 / 10 + 30;
}

int32_t MapRenderer::LineHalfWidth3D(int32_t penWidth) const {
    const auto* view = dynamic_cast<const ViewTransform3D*>(View());
    const int64_t distance = view != nullptr ? view->CameraDistance() : 0;
    const int64_t half = (std::max(penWidth, 1) * distance + kLineWidthDivisor / 2) /
                         kLineWidthDivisor;
    return static_cast<int32_t>(std::clamp<int64_t>(half, 1, INT32_MAX));
}

bool MapRenderer::HasModels() {
    return ModelSet::InstanceExists() && ModelSet::Instance().ObjectCount() != 0;
}

std::unique_ptr<QueryFilter> MapRenderer::BuildingsFilter(int32_t index) const {
    MapObjectSource* layer = layerSet_->LayerAt(index);
    const LayerInfo* info = layerSet_->LayerInfoAt(index);
    if (layer == nullptr || info == nullptr || !info->visible ||
        !info->objectZoomRange.Contains(queryScale_) || layer->IsSuspended() ||
        !context_->transformer->IsClipping()) {
        return nullptr;
    }
    return CollectObjectsForScale(*info, queryScale_, simpleMode_);
}

bool MapRenderer::QueryBuildings(const Rect& area, int32_t index, ObjectCollector& hits,
                                 QueryFilter& filter) {
    MapObjectSource* layer = layerSet_->LayerAt(index);
    hits.Clear();
    const int r = layer->Query(&area, &hits, &filter, asyncLoading_);
    if (r < 0) {
        notReady_ = true;
        return false;
    }
    if (r == 1) partial_ = true;
    SelectBufferAllocator(layer->AllocatorSlot(), &RenderPool);
    return true;
}

void MapRenderer::DrawBuildings3D(const Rect& area, int32_t index) {
    const std::unique_ptr<QueryFilter> filter = BuildingsFilter(index);
    if (filter == nullptr) return;
    FootprintCollector hits;
    hits.SetFootprint(footprintPolygon_, filter->CategoryBits());
    if (!QueryBuildings(area, index, hits, *filter)) return;
    MapObjectSource* layer = layerSet_->LayerAt(index);
    const LayerInfo& info = *layerSet_->LayerInfoAt(index);
    int32_t tx = 0, ty = 0;
    PixelsToMapUnits(toleranceX_, toleranceY_, tx, ty);
    layer->SetViewParams(tx, ty, false, 0, 0, 0.0);

    const auto* view = dynamic_cast<const ViewTransform3D*>(View());
    const float far = view != nullptr ? static_cast<float>(view->FarDistance()) : 0.0f;
    const float t = far - 1.0f;
    const float nearLimit = (0.25f * t + 1.0f) * (0.25f * t + 1.0f);
    const float ringLimit = (0.18f * t + 1.0f) * (0.18f * t + 1.0f);
    const float farLimit = (0.8f * t + 1.0f) * (0.8f * t + 1.0f);
    Point4D eye;
    View()->GetCameraPosition(eye);
    const float camera[3] = {static_cast<float>(eye.x), 0.0f, static_cast<float>(eye.y)};

    static const StyleTable kNoStyles;
    const StyleTable& styles = styles_ != nullptr ? *styles_ : kNoStyles;
    const bool models = HasModels();
    const int32_t landmarkColumn = Column(layer, kLandmarkColumn);
    const int32_t heightColumn = Column(layer, kHeightColumn);
    std::vector<int32_t> packed;
    int32_t extruded = 0;

    for (const int32_t j : NearestFirst(hits, camera)) {
        if (extruded >= kMaxExtrudedBuildings) break;
        const int64_t id = hits.IdAt(j);
        std::unique_ptr<MapObject> object(layer->CreateObject(id));
        if (object == nullptr) {
            notReady_ = true;
            return;
        }
        const int32_t model = models ? object->GetIntAttribute(landmarkColumn) : 0;
        const int32_t category = CategoryOf(id);
        const StyleMappingTable* mappings = info.StyleMappings();
        int32_t styleId =
            mappings != nullptr ? mappings->FindStyle(hits.KindAt(j), queryScale_, category) : -1;
        if (styles.Count() >= kBuildingStyle) styleId = kBuildingStyle;
        const GeometryStyle& style = styles.GetStyle(styleId);
        if (style.IsEmpty()) continue;
        std::unique_ptr<Geometry> geometry(object->GetGeometry());
        if (geometry == nullptr || !IsArea(*geometry)) continue;
        float height = static_cast<float>(BuildingHeight(object->GetIntAttribute(heightColumn)));
        if (model != 0) {
            if (model != kHiddenLandmark) ModelSet::Instance().RequestDraw(model - 1, category);
            continue;
        }
        const std::vector<const Geometry*> rings = RingsOf(*geometry);
        if (rings.empty() || rings.front()->PointCount() == 0) continue;
        const float first[3] = {static_cast<float>(rings.front()->X(0)), 0.0f,
                                static_cast<float>(rings.front()->Y(0))};
        float d2 = 0.0f;
        if (IsBeyondDistance(first, camera, farLimit, d2)) continue;
        bool translucent = false;
        if (IsWithinDistance(first, camera, nearLimit, d2)) {
            if (d2 < ringLimit) {
                height = 0.0f;
            } else {
                translucent = true;
            }
        }
        for (const Geometry* ring : rings) {
            PackRing(*ring, packed);
            extruded +=
                AddExtrudedMesh(packed.data(), height, static_cast<uint32_t>(style.regionColour),
                                static_cast<uint32_t>(style.border.colour), translucent);
        }
    }
}

void MapRenderer::CollectLandmarkModels(const Rect& area, int32_t index) {
    const std::unique_ptr<QueryFilter> filter = BuildingsFilter(index);
    if (filter == nullptr) return;
    ObjectIdList hits(filter->CategoryBits());
    if (!QueryBuildings(area, index, hits, *filter)) return;
    MapObjectSource* layer = layerSet_->LayerAt(index);
    const LayerInfo& info = *layerSet_->LayerInfoAt(index);
    static const StyleTable kNoStyles;
    const StyleTable& styles = styles_ != nullptr ? *styles_ : kNoStyles;
    const bool models = HasModels();
    const int32_t landmarkColumn = Column(layer, kLandmarkColumn);
    for (int32_t j = 0; j < hits.Count(); ++j) {
        const int64_t id = hits.IdAt(j);
        std::unique_ptr<MapObject> object(layer->CreateObject(id));
        if (object == nullptr) {
            notReady_ = true;
            return;
        }
        const int32_t model = models ? object->GetIntAttribute(landmarkColumn) : 0;
        if (model == 0 || model == kHiddenLandmark) continue;
        const int32_t category = CategoryOf(id);
        const StyleMappingTable* mappings = info.StyleMappings();
        const int32_t styleId =
            mappings != nullptr ? mappings->FindStyle(hits.KindAt(j), queryScale_, category) : -1;
        if (styles.GetStyle(styleId).IsEmpty()) continue;
        std::unique_ptr<Geometry> geometry(object->GetGeometry());
        if (geometry != nullptr && IsArea(*geometry)) {
            ModelSet::Instance().RequestDraw(model - 1, category);
        }
    }
}

void MapRenderer::DrawModels3D() {
    if (!context_->transformer->IsClipping()) return;
    if (layerSet_ != nullptr) View()->SetCoordinateSystem(layerSet_->GetCoordinateSystem());
    Canvas& canvas = *context_->canvas;
    canvas.SetDepthTestMode(true);
    canvas.ClearDepth();
    canvas.SetAntialiasMode(false);

    const ViewTransform& view = *View();
    Point4D eye;
    view.GetCameraPosition(eye);
    RenderState3D state = MakeModelRenderState();
    state.pose = CameraPose{static_cast<float>(view.GetTiltSin()),
                            static_cast<float>(view.GetTiltCos()),
                            static_cast<float>(view.RotationSin()),
                            static_cast<float>(view.RotationCos()),
                            static_cast<float>(eye.x),
                            static_cast<float>(eye.z),
                            static_cast<float>(eye.y)};
    state.zPivot = static_cast<float>(view.CentreY());
    state.zScale = kStretch;
    state.fillMode = static_cast<int32_t>(FillMode::kPixelPerspective);
    state.farClip = true;
    state.blend = true;
    state.distanceFade = true;

    const auto* view3d = dynamic_cast<const ViewTransform3D*>(&view);
    Rasterizer3D& rasteriser = canvas.Rasterizer3D();
    rasteriser.SetDepthRange(
        1.0f, view3d != nullptr ? static_cast<float>(view3d->FarDistance()) : 1500.0f);
    static const StyleTable kNoStyles;
    const StyleTable& styles = styles_ != nullptr ? *styles_ : kNoStyles;
    const uint32_t dimming =
        styles.Count() >= kBuildingStyle
            ? ModelDimming(static_cast<uint32_t>(styles.GetStyle(kBuildingStyle).regionColour))
            : 0;
    state.useFixedColour = dimming != 0;
    state.fixedColour = dimming;
    RenderModelSet(state);

    // The extruded buildings keep their own colours.
    state.useFixedColour = false;
    state.cullInScreenSpace = true;
    state.fillMode = static_cast<int32_t>(FillMode::kAffine);
    state.zScaleOn = true;
    state.cull = true;
    DrawLandmarkMeshes(state, rasteriser);
}

void MapRenderer::RenderModelSet(const RenderState3D& state) {
    if (!context_->transformer->IsClipping() || !ModelSet::InstanceExists()) return;
    ModelSet::Instance().Render(&state, context_->canvas->Rasterizer3D(), true);
}
