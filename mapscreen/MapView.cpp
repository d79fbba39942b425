#include "mapscreen/MapView.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/Bitmap.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapManager.h"
#include "mapdata/MapObject.h"
#include "mapdata/Rect.h"
#include "maprender/AnnotationLayer.h"
#include "maprender/ClippingTransformer.h"
#include "maprender/FrameChunkPool.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/LabelRenderer.h"
#include "maprender/MapRenderer.h"
#include "maprender/NaviLayer.h"
#include "maprender/RouteLayer.h"
#include "maprender/ViewTransform2D.h"
#include "maprender/ViewTransform3D.h"
#include "mapscreen/Compass.h"
#include "mapscreen/LaneAssistant.h"
#include "mapscreen/VehicleMarker.h"
#include "platform/clock.h"
#include "platform/startuptimes.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutNode.h"

namespace {

constexpr int32_t kLabelCell = 40;
constexpr int32_t kMinDrawMs = 51, kMaxDrawMs = 4095;
constexpr int32_t kLogScale = 400;
constexpr uint32_t kZoomBoxShade = 0x80808080u;
constexpr int32_t kIconCentred = 18;
// The attribution: dark grey text in a white halo (0x00BBGGRR).
constexpr int32_t kNoticeText = 0x00404040, kNoticeHalo = 0x00FFFFFF;
// The texts written on the night map: white in a dark halo. The night
// screen is shown at half its brightness, where only white on near black
// keeps 4.5:1.
constexpr int32_t kNightText = 0x00FFFFFF, kNightHalo = 0x00181818;
constexpr int32_t kSelBoxFace = 708;
constexpr int32_t kClipPoolBytes = 1 << 16;

constexpr const char* kAnnotations = "annotation_layer";
constexpr const char* kFavourites = "favs";
constexpr const char* kUserPois = "user_poi_layer";
constexpr const char* kRoute = "route";
constexpr const char* kNavi = "navi_layer";
constexpr const char* kTrafficJams = "traffic_jam_layer";
constexpr const char* kLogs = "logs";

// The style of the route line and its markers: blue by day, a light blue
// by night, when the roads beneath are dark.
GeometryStyle RouteStyle(bool night) {
    const int32_t colour = night ? 0xFFB050 : 0xFF0000;
    GeometryStyle s;
    s.line.colour = colour;
    s.line.penWidth = 5;
    s.line.outlineColour = colour;
    s.regionColour = colour;
    s.border = s.line;
    return s;
}

// The guidance arrows: styles 1 and 2 the arrow, 3 and 4 its shadow; the
// even styles end in an arrow head.
GeometryStyle NaviStyle(int32_t colour, bool head, const LineStyle* border) {
    GeometryStyle s;
    s.line.colour = colour;
    s.line.penWidth = 14;
    s.line.outlineColour = colour;
    s.line.arrowEnd = head ? 1 : 0;
    s.regionColour = colour;
    s.border = border != nullptr ? *border : s.line;
    s.border.colour = colour;
    s.border.penWidth = 24;
    return s;
}

void DeleteLayer(MapLayer* layer) { delete layer; }

// A frame drawn for a picture or ahead of time waits for every block it
// shows: the renderer loads synchronously while one lives, then goes back to
// what it did before.
class WholeFrameDrawing {
public:
    explicit WholeFrameDrawing(MapRenderer& renderer)
        : renderer_(renderer), async_(renderer.IsAsyncLoading()) {
        renderer_.SetAsyncLoading(0);
    }
    ~WholeFrameDrawing() { renderer_.SetAsyncLoading(async_ ? 1 : 0); }
    WholeFrameDrawing(const WholeFrameDrawing&) = delete;
    WholeFrameDrawing& operator=(const WholeFrameDrawing&) = delete;

private:
    MapRenderer& renderer_;
    bool async_;
};

BitmapHandle SkinImage(int32_t id) {
    BitmapHandle image;
    Button::SkinImage(image, id);
    return image;
}

}  // namespace

void MapView::RepaintTimer::OnTimer() {
    if (view_.services_.timers != nullptr) view_.services_.timers->Stop(this);
    view_.MarkDirty();
    view_.InvalidateSelf();
}

MapView::MapView(std::string text, int id, MapLayerSet* layers, std::string name, bool showVehicle,
                 bool loadGpsLog, const MapViewServices& services)
    : UiElement(std::move(text), id, std::move(name)), services_(services), layerSet_(layers) {
    // 1. The layer list and the layers of other owners.
    layerList_ = std::make_unique<MapLayerList>();
    auto* annotations = new AnnotationLayer();
    annotations_ = annotations;
    layerList_->Add(kAnnotations, annotations);
    if (services_.favourites != nullptr) {
        layerList_->Add(kFavourites, services_.favourites);
        services_.favourites->AddWatcher(this);
    }
    if (services_.userPois != nullptr) {
        layerList_->Add(kUserPois, services_.userPois);
        services_.userPois->AddWatcher(this);
    }

    // 2. The two views and their transformers.
    view3D_ = std::make_unique<ViewTransform3D>(kTilt3D, 0);
    view2D_ = std::make_unique<ViewTransform2D>();
    transformer2D_ = std::make_unique<GeometryTransformer>(view2D_.get());
    clipPool_ = std::make_unique<FrameChunkPool>(kClipPoolBytes, 4, nullptr);
    transformer3D_ = std::make_unique<ClippingTransformer>(view3D_.get(), clipPool_.get());

    // 3. The render context.
    if (services_.fonts != nullptr) {
        labelRenderer_ = std::make_unique<LabelRenderer>(*services_.fonts);
        labelRenderer_->SetTarget(surface_);
    }
    canvas_.SetIconSource(services_.icons);
    context_ = {&canvas_, labelRenderer_.get(), transformer2D_.get(), &surface_};

    // 4. The renderer.
    MapManager* manager = services_.manager;
    renderer_ = std::make_unique<MapRenderer>(
        &context_, layerSet_, layerList_.get(),
        manager != nullptr ? manager->GetLabelDatabase() : nullptr, kLabelCell);
    if (manager != nullptr) {
        renderer_->SetStyleTables(&manager->GetStyleSet(), &manager->GetPanelStyles());
    }
    renderer_->SetTrafficSource(services_.traffic);

    // 5. The flat view's size and world.
    renderer_->SetScreenSize(10, 10);
    if (layerSet_ != nullptr) view2D_->SetWorldBounds(layerSet_->WorldBounds());

    // 6. The vehicle marker and the sky band.
    vehicle_ = std::make_unique<VehicleMarker>(&context_);
    vehicle_->SetLarge(services_.largeScreen);
    vehicle_->SetModelSource(services_.programFolder, services_.settings);
    vehicle_->CreateOffscreenImage();
    skyBand_ = std::make_unique<CompassOverlay>(&context_);
    skyBand_->SetLarge(services_.largeScreen);
    RefreshDayNight();

    // 7. The overlays.
    renderer_->AddOverlay(skyBand_.get());
    if (showVehicle) {
        renderer_->AddOverlay(vehicle_.get());
        vehicleShown_ = true;
    }

    // 8. The child controls.
    north_ = new CompassButton("", kNorthId, "North");
    north_->SetVisible(true);
    north_->SetEnabled(false);
    north_->SetAutoSize(true);
    BitmapHandle face = SkinImage(kNorthFace), icon = SkinImage(kNorthIcon);
    north_->SetImage(face);
    north_->SetIcon(icon);
    north_->SetIconPlacement(kIconCentred);
    north_->AddListener(this);
    AddChild(north_);
    selBox_ = new ImageButton("", 1, "SelBox");
    selBox_->SetEnabled(false);
    selBox_->SetAutoSize(true);
    BitmapHandle selFace = SkinImage(kSelBoxFace);
    selBox_->SetImage(selFace);
    const auto makeButton = [this](int buttonId, const char* buttonName, bool shown) {
        auto* b = new LabelButton("", buttonId, buttonName);
        b->SetAutoRepeat(true);
        b->SetVisible(shown);
        b->SetEnabled(shown);
        b->AddListener(this);
        return b;
    };
    SettingsStore* settings = services_.settings;
    const auto setting = [settings](int32_t section, int32_t key) {
        return settings != nullptr ? settings->GetInt(section, key) : 0;
    };
    const bool zoomShown = setting(SettingSection::Map, SettingKey::ZoomButtonsVisible) != 2;
    const bool rotateShown = setting(SettingSection::Map, SettingKey::RotateButtonsVisible) != 2;
    zoomIn_ = makeButton(101, "ZoomIn", zoomShown);
    zoomOut_ = makeButton(102, "ZoomOut", zoomShown);
    rotLeft_ = makeButton(103, "RotLeft", rotateShown);
    rotRight_ = makeButton(104, "RotRight", rotateShown);
    slopeUp_ = makeButton(105, "SlopeUp", rotateShown);
    slopeDown_ = makeButton(106, "SlopeDown", rotateShown);
    slopeUp_->SetAutoRepeat(false);
    slopeDown_->SetAutoRepeat(false);
    scaleButton_ = new ImageButton("", -1, "Scale");
    // Sized by its layout line: a button of text alone measures no content.
    scaleButton_->SetAutoSize(false);
    scaleButton_->SetVisible(true);
    scaleButton_->SetLabelMultiline(false);
    selBox_->AddListener(this);
    scaleButton_->AddListener(this);
    for (UiElement* child : std::initializer_list<UiElement*>{
             selBox_, zoomIn_, zoomOut_, rotLeft_, rotRight_, slopeUp_, slopeDown_, scaleButton_}) {
        AddChild(child);
    }

    // The attribution the map data asks for, dark on a light halo, over the
    // map at its foot (placed on every resize).
    const std::string notice = manager != nullptr ? manager->GetMapSetCopyright() : std::string();
    if (!notice.empty()) {
        copyright_ = new Label(notice, "Copyright");
        copyright_->SetFontDesc(TextStyle{kNoticeText, kNoticeHalo, false, true});
        copyright_->SetKeepStyle(true);
        copyright_->SetAutoSize(true);
        copyright_->SetVisible(true);
        AddChild(copyright_);
    }

    // 9. The zoom ladder, largest scale first.
    if (manager != nullptr) {
        const ScaleSteps& steps = manager->GetScaleSteps();
        for (int32_t i = steps.Count() - 1; i >= 0; --i) zoomTable_.AddLevel(steps.At(i)->metres);
    }
    zoomTable_.Build();

    // 10. The settings.
    if (settings != nullptr) {
        SetLabelSize(settings->GetInt(SettingSection::Map, SettingKey::MapLabelSize));
        SetPoiShowType(settings->GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType));
        ShowTracks(settings->GetInt(SettingSection::Map, SettingKey::MapShowTracks) != 0);
        ShowParkZones(settings->GetInt(SettingSection::Map, SettingKey::MapShowParkZones) != 0);
        if (loadGpsLog && settings->GetInt(SettingSection::Map, SettingKey::MapShowGPSLogs) != 0) {
            ShowGpsLog(settings->GetString(SettingSection::GPSLogger, SettingKey::LogPath));
        }
    }

    // 11. Repaint after a model file was read.
    ModelSet::Instance().AddListener(this);
}

MapView::~MapView() {
    if (ModelSet::InstanceExists()) ModelSet::Instance().RemoveListener(this);
    if (vehicleShown_) renderer_->RemoveOverlay(vehicle_.get());
    renderer_->RemoveOverlay(skyBand_.get());
    if (services_.timers != nullptr) {
        services_.timers->Stop(&repaint_);
        services_.timers->Stop(&commit_);
        services_.timers->Stop(&selTimer_);
    }
    // Layers of other owners leave the list before it deletes the rest: the
    // traffic layer too, should an owner not have taken it out.
    layerList_->Remove(kTrafficJams);
    layerList_->Remove(kLogs);
    layerList_->Remove(kFavourites);
    layerList_->Remove(kUserPois);
    if (services_.favourites != nullptr) services_.favourites->RemoveWatcher(this);
    if (services_.userPois != nullptr) services_.userPois->RemoveWatcher(this);
    renderer_.reset();
    vehicle_.reset();
    skyBand_.reset();
    layerList_.reset();
}

void MapView::OnModelsLoaded() {
    MarkDirty();
    InvalidateSelf();
}

void MapView::OnLayerChanged(MapLayer&) {
    MarkDirty();
    Repaint();
}

void MapView::MarkDirty() { renderer_->MarkDirty(); }

void MapView::Repaint() { InvalidateSelf(); }

void MapView::SetCentre(double lon, double lat) {
    renderer_->SetCentre(lon, lat);
    Repaint();
}

int32_t MapView::MaxScale() const {
    if (services_.manager == nullptr) return INT_MAX;
    const ScaleSteps& steps = services_.manager->GetScaleSteps();
    const ScaleStep* top = steps.At(steps.UsableCount() - 1);
    return top != nullptr ? top->metres : INT_MAX;
}

void MapView::SetScale(int32_t scale) {
    renderer_->SetScale(std::min(MaxScale(), std::max(scale, kMinScale)));
    zoomTable_.SetScale(GetScale());
    scaleButton_->SetText(FormatDistance(GetScale()));
    for (MapViewListener* l : listeners_) l->OnScaleChanged(*this);
    Repaint();
}

void MapView::SetCentreAndScale(double lon, double lat, int32_t scale) {
    renderer_->SetCentreAndScale(lon, lat, std::min(MaxScale(), std::max(scale, kMinScale)));
    zoomTable_.SetScale(GetScale());
    scaleButton_->SetText(FormatDistance(GetScale()));
    for (MapViewListener* l : listeners_) l->OnScaleChanged(*this);
    Repaint();
}

int32_t MapView::GetScale() const { return renderer_->GetScale(); }
double MapView::GetCentreX() const { return renderer_->GetCentreX(); }
double MapView::GetCentreY() const { return renderer_->GetCentreY(); }

void MapView::GetVisibleBounds(double& x0, double& y0, double& x1, double& y1) const {
    const RectD& r = context_.transformer->View()->VisibleRectDegrees();
    x0 = r.x0;
    y0 = r.y0;
    x1 = r.x1;
    y1 = r.y1;
}

void MapView::ScreenToMap(int32_t x, int32_t y, double& lon, double& lat) const {
    context_.transformer->View()->ScreenToDegrees(x, y, lon, lat);
}

void MapView::MapToScreen(double lon, double lat, int32_t& x, int32_t& y) const {
    context_.transformer->View()->DegreesToScreen(lon, lat, x, y);
}

bool MapView::IsOnVisibleMap(int32_t x, int32_t y) const {
    double lon = 0, lat = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Above the perspective view's horizon the point has no ground: the view
    // answers the horizon's point instead, which lies in the bounds.
    if (!context_.transformer->View()->ScreenToDegrees(x, y, lon, lat)) return false;
    GetVisibleBounds(x0, y0, x1, y1);
    return lon >= x0 && lon <= x1 && lat >= y0 && lat <= y1;
}

int32_t MapView::Distance(double lon0, double lat0, double lon1, double lat1) const {
    if (layerSet_ == nullptr || layerSet_->GetCoordinateSystem() == nullptr) return 0;
    return static_cast<int32_t>(
        layerSet_->GetCoordinateSystem()->DistanceDegrees(lon0, lat0, lon1, lat1));
}

void MapView::FitBounds(float lon0, float lat0, float lon1, float lat1) {
    // Two corners in either order name one rectangle, whose width is never
    // below zero.
    const float west = std::min(lon0, lon1), east = std::max(lon0, lon1);
    const float south = std::min(lat0, lat1), north = std::max(lat0, lat1);
    const int32_t scale = view2D_->FitWidth(west, north, east, south);
    renderer_->SetCentreAndScale((double(lon0) + lon1) / 2, (double(lat0) + lat1) / 2,
                                 std::min(MaxScale(), std::max(scale, kMinScale)));
    Repaint();
}

void MapView::ShiftCentreVertically(float fraction) { renderer_->ShiftCentreVertically(fraction); }

void MapView::SetCentreAnchor(UiPoint at) {
    centreAnchor_ = at;
    centreAnchorSet_ = true;
}

float MapView::CentreAnchorShift() const {
    if (!centreAnchorSet_ || Height() <= 0) return 0.0f;
    return static_cast<float>(centreAnchor_.y - Height() / 2) / static_cast<float>(Height());
}

float MapView::VehicleShiftLimit() {
    constexpr float kNoLimit = 1.0f;
    if (vehicleFloor_ < 0 || !vehicleShown_ || Height() <= 0) return kNoLimit;
    LabelPoint corners[4];
    const int count = vehicle_->CoveredOutline(corners);
    if (count <= 0) return kNoLimit;
    double lon = 0, lat = 0;
    int32_t heading = 0, x = 0, y = 0;
    vehicle_->GetPosition(lon, lat, heading);
    MapToScreen(lon, lat, x, y);
    int32_t below = 0;
    for (int i = 0; i < count; ++i) below = std::max(below, corners[i].y - y);
    // Two pixels between the car and the floor.
    const int32_t lowest = vehicleFloor_ - 2 - below;
    return static_cast<float>(lowest - Height() / 2) / static_cast<float>(Height());
}

void MapView::OnPoiVisibility(const PoiVisibilityMap& visibility) {
    renderer_->SetPoiCategoryVisibility(visibility);
    Repaint();
}

void MapView::SetGpsPosition(double lon, double lat) { renderer_->SetReferencePosition(lon, lat); }

void MapView::SetHiddenLabelText(const std::string& text) { renderer_->SetHiddenLabelText(text); }

void MapView::SetVehiclePosition(double lon, double lat, int32_t heading) {
    vehicle_->SetPosition(lon, lat, heading);
    renderer_->SetVehiclePosition(lon, lat);
}

void MapView::MoveVehicle(double lon, double lat, int32_t heading) {
    const UiRect before = VehicleBox();
    SetVehiclePosition(lon, lat, heading);
    const UiRect after = VehicleBox();
    if (before.IsEmpty() || after.IsEmpty()) {
        InvalidateSelf();
        return;
    }
    Invalidate(before);
    Invalidate(after);
}

UiRect MapView::VehicleBox() {
    if (!vehicleShown_) return {};
    LabelPoint corners[4];
    const int n = vehicle_->CoveredOutline(corners);
    if (n <= 0) return {};
    int32_t x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, corners[i].x);
        y0 = std::min(y0, corners[i].y);
        x1 = std::max(x1, corners[i].x);
        y1 = std::max(y1, corners[i].y);
    }
    constexpr int32_t kEdge = 2;
    return {X() + x0 - kEdge, Y() + y0 - kEdge, x1 - x0 + 1 + 2 * kEdge, y1 - y0 + 1 + 2 * kEdge};
}

void MapView::SetFixColours(bool hasFix) {
    if (hasFix) {
        vehicle_->SetColours(0x99999999u, 0xFFFFFFFFu, 0x0000FF00u, 0x00009900u);
    } else {
        vehicle_->SetColours(0x606060FFu, 0x606060FFu, 0x99999999u, 0xFFFFFFFFu);
    }
}

void MapView::SetFollowVehicle(bool on) {
    follow_ = on;
    renderer_->SetLabelPlacementFlag(on);
}

void MapView::SetInteractive(bool on) {
    const bool was = renderer_->IsSimpleMode();
    renderer_->SetSimpleMode(on);
    // The quick picture of a gesture gives way to the whole one.
    if (was && !on) {
        MarkDirty();
        Repaint();
    }
}

bool MapView::IsInteractive() const { return renderer_->IsSimpleMode(); }

void MapView::Set3D(bool on) {
    renderer_->SetViewTransform(on ? transformer3D_.get() : transformer2D_.get());
    context_.transformer->View()->SetRotation(rotation_);
    vehicle_->Set3D(on);
    UpdateNorthButton();
    Repaint();
}

bool MapView::Is3D() const { return context_.transformer == transformer3D_.get(); }

void MapView::SetRotation(int32_t degrees) {
    degrees %= 360;
    // The follower hands over the unchanged rotation at every fix of a
    // north-up map: no new picture for that.
    if (degrees == rotation_ && degrees == GetRotation()) return;
    context_.transformer->View()->SetRotation(degrees);
    rotation_ = degrees;
    UpdateNorthButton();
    MarkDirty();
}

void MapView::SetRotationDegrees(double degrees) {
    north3D_ = false;
    rotation_ = static_cast<int32_t>(degrees);
    context_.transformer->View()->SetRotation(rotation_);
}

void MapView::SetTilt(int32_t degrees) {
    // Asked again at every layout of the map screen: the same tilt keeps the
    // picture drawn.
    if (degrees == view3D_->GetTilt() && !(Is3D() && degrees > 88)) return;
    if (Is3D() && degrees > 88) Set3D(false);
    view3D_->SetTilt(degrees);
    MarkDirty();
    Repaint();
}

int32_t MapView::GetTilt() const { return view3D_->GetTilt(); }

int32_t MapView::GetRotation() const { return context_.transformer->View()->GetRotation(); }

void MapView::ResetLabels() { renderer_->ResetLabels(); }

void MapView::SetLabelSize(int32_t size) {
    size = std::clamp(size, kMinLabelSize, kMaxLabelSize);
    if (size == labelSize_) return;
    labelSize_ = size;
    if (labelRenderer_ != nullptr) labelRenderer_->SetSizeDelta(size);
    renderer_->ResetLabels();
    MarkDirty();
    Repaint();
}

void MapView::SetNorthButtonVisible(bool on) {
    north_->SetIconPlacement(kIconCentred);
    north_->SetVisible(on);
    north_->SetEnabled(on);
    UpdateNorthButton();
}

void MapView::UpdateNorthButton() {
    north_->SetAngle(CompassNeedleAngle(GetRotation()));
    Repaint();
}

void MapView::SetRotateButtonsVisible(bool on) {
    rotLeft_->SetVisible(on);
    rotRight_->SetVisible(on);
}

bool MapView::IsNight() const {
    return services_.manager != nullptr && services_.manager->GetDayNightMode() == 1;
}

void MapView::RefreshDayNight() {
    BitmapHandle image = SkinImage(IsNight() ? kSkyNight : kSkyDay);
    skyBand_->SetImage(image);
    StyleMapTexts();
    if (layerList_->Contains(kRoute)) {
        static_cast<RouteLayer*>(layerList_->Get(kRoute))->SetStyle(1, RouteStyle(IsNight()));
    }
    // The map's colours, the sky and the route's line all change with the
    // style: the picture is drawn again, not only shown again. The placed
    // names borrow their looks from the style set the change replaced, so
    // they are placed afresh.
    renderer_->ResetLabels();
    MarkDirty();
    Repaint();
}

void MapView::StyleMapTexts() {
    const bool night = IsNight();
    if (copyright_ != nullptr) {
        copyright_->SetFontDesc(night ? TextStyle{kNightText, kNightHalo, false, true}
                                      : TextStyle{kNoticeText, kNoticeHalo, false, true});
    }
    Label* label = scaleButton_ != nullptr ? scaleButton_->GetLabel() : nullptr;
    if (label == nullptr) return;
    // The layout's dark text reads on the day map; on the night map's dark
    // ground it is written light on a dark halo, as the night map's names.
    label->SetFontId(label->SkinFontId());
    if (!night) return;
    TextStyle style = label->GetFontDesc();
    style.textColour = kNightText;
    style.effectColour = kNightHalo;
    style.halo = true;
    label->SetKeepStyle(true);
    label->SetFontDesc(style);
}

void MapView::AddRouteMarker(const std::string& name, double lon, double lat, int32_t symbol) {
    GeometryStyle style = RouteStyle(IsNight());
    style.pointBitmapId = symbol;
    static_cast<AnnotationLayer*>(annotations_)->AddPoint(name, lon, lat, style);
    routeMarkers_.insert(name);
}

void MapView::ShowRoute(::Route* route, const std::vector<RoutePointDegrees>& points) {
    if (route != nullptr) {
        MapObjectSource* roads = layerSet_ != nullptr && layerSet_->HasLayer("drogi_wszystkie")
                                     ? layerSet_->GetLayer("drogi_wszystkie")
                                     : nullptr;
        auto* layer = new RouteLayer(
            route, roads, layerSet_ != nullptr ? layerSet_->GetCoordinateSystem() : nullptr);
        layer->SetStyle(1, RouteStyle(IsNight()));
        DeleteLayer(layerList_->Remove(kRoute));
        if (!layerList_->Add(kRoute, layer)) delete layer;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            AddRouteMarker("route_start", points[i].lon, points[i].lat, kSymbolStart);
        } else if (i + 1 == points.size()) {
            AddRouteMarker("route_end", points[i].lon, points[i].lat, kSymbolEnd);
        } else {
            AddRouteMarker("route_" + std::to_string(i), points[i].lon, points[i].lat, kSymbolVia);
        }
    }
    MarkDirty();
    Repaint();
}

void MapView::ShowRouteMarkers(std::vector<Location> via, const Location& start,
                               const Location& end) {
    // Only a location at (0, 0) is empty: a start on the equator or on the
    // prime meridian keeps its marker.
    if (!(start.x == 0 && start.y == 0)) {
        AddRouteMarker("route_start", start.x * 1e-6, start.y * 1e-6, kSymbolStart);
    }
    if (!(end.x == 0 && end.y == 0)) {
        AddRouteMarker("route_end", end.x * 1e-6, end.y * 1e-6, kSymbolEnd);
    }
    for (size_t i = 0; i < via.size(); ++i) {
        AddRouteMarker("route_" + std::to_string(i), via[i].x * 1e-6, via[i].y * 1e-6, kSymbolVia);
    }
    std::vector<Location>().swap(via);
    MarkDirty();
    Repaint();
}

void MapView::AddMarker(const std::string& name, double lon, double lat, int32_t symbol) {
    GeometryStyle style;
    style.pointBitmapId = symbol;
    static_cast<AnnotationLayer*>(annotations_)->AddPoint(name, lon, lat, style);
}

void MapView::HideRoute() {
    DeleteLayer(layerList_->Remove(kRoute));
    for (const std::string& name : routeMarkers_) {
        static_cast<AnnotationLayer*>(annotations_)->RemovePoint(name);
    }
    routeMarkers_.clear();
    MarkDirty();
    Repaint();
}

void MapView::ShowNaviLayer(::Route* route, GuidanceState* guidance) {
    auto* layer = new NaviLayer(route, guidance, services_.roads,
                                layerSet_ != nullptr ? layerSet_->GetCoordinateSystem() : nullptr);
    layer->SetArrowLength(75);
    const GeometryStyle style1 = NaviStyle(0x0EF766, false, nullptr);
    const GeometryStyle style2 = NaviStyle(0x0EF766, true, nullptr);
    layer->SetStyle(1, style1);
    layer->SetStyle(2, style2);
    layer->SetStyle(3, NaviStyle(0x306530, false, &style2.line));
    layer->SetStyle(4, NaviStyle(0x306530, true, &style2.line));
    DeleteLayer(layerList_->Remove(kNavi));
    if (!layerList_->Add(kNavi, layer)) delete layer;
    MarkDirty();
    Repaint();
}

void MapView::HideNaviLayer() {
    DeleteLayer(layerList_->Remove(kNavi));
    MarkDirty();
    Repaint();
}

void MapView::ShowTrafficJams(bool on) {
    const bool was = layerList_->Contains(kTrafficJams);
    layerList_->Remove(kTrafficJams);
    if (on && services_.trafficLayer != nullptr) {
        layerList_->Add(kTrafficJams, services_.trafficLayer);
    }
    if (layerList_->Contains(kTrafficJams) == was) return;
    MarkDirty();
    Repaint();
}

void MapView::SetPoiShowType(int32_t type) {
    if (layerList_->Contains(kUserPois)) layerList_->Get(kUserPois)->info.visible = type != 1;
    if (layerSet_ != nullptr && layerSet_->HasLayer("poi")) {
        for (int32_t i = 0; i < layerSet_->LayerCount(); ++i) {
            LayerInfo* info = layerSet_->LayerInfoAt(i);
            if (info != nullptr && info->name == "poi") info->visible = type != 2;
        }
    }
    MarkDirty();
    Repaint();
}

void MapView::SwitchCategories(const char* layerName, const int32_t* values, int count, bool on) {
    if (layerSet_ == nullptr || !layerSet_->HasLayer(layerName)) return;
    MapObjectSource* layer = layerSet_->GetLayer(layerName);
    uint32_t mask = renderer_->GetLayerCategoryMask(layerName);
    for (int i = 0; i < count; ++i) {
        const auto bits = static_cast<uint32_t>(layer->KindsForCategories(values[i]));
        mask = on ? mask | bits : mask & ~bits;
    }
    renderer_->SetLayerCategoryMask(layerName, mask);
    MarkDirty();
    Repaint();
}

void MapView::ShowTracks(bool on) {
    static constexpr int32_t kTracks[2] = {128, 256};
    SwitchCategories("turystyczna", kTracks, 2, on);
}

void MapView::ShowParkZones(bool on) {
    static constexpr int32_t kParkZones[1] = {4};
    SwitchCategories("background1", kParkZones, 1, on);
}

int MapView::ShowGpsLog(const std::string& path) {
    HideGpsLog();
    MapManager* manager = services_.manager;
    if (manager == nullptr || path.empty() || manager->CreateTrackLayer(path) == 0) return 0;
    MapObjectSource* track = manager->GetTrackLayer();
    auto* layer = dynamic_cast<MapLayer*>(track);
    if (layer == nullptr || !layerList_->Add(kLogs, layer)) {
        manager->DestroyTrackLayer();
        return 0;
    }
    std::unique_ptr<MapObject> first(layer->CreateObject(0));
    std::unique_ptr<Geometry> g(first != nullptr ? first->GetGeometry() : nullptr);
    const CoordinateSystem* cs = layer->GetCoordinateSystem();
    if (g == nullptr || g->PointCount() == 0 || cs == nullptr) {
        HideGpsLog();
        return 0;
    }
    SetCentreAndScale(cs->ToDegrees(g->X(0)), cs->ToDegrees(g->Y(0)),
                      std::min(GetScale(), kLogScale));
    return 1;
}

void MapView::HideGpsLog() {
    // Only the track layer this view shows is given back: another view's
    // list may still hold the manager's layer.
    if (layerList_->Remove(kLogs) == nullptr) return;
    if (services_.manager != nullptr) services_.manager->DestroyTrackLayer();
    SetScale(GetScale());
}

std::vector<::Rect> MapView::ControlBoxes() const {
    std::vector<::Rect> boxes;
    const UiPoint origin = GetAbsolutePos();
    // A box over much of the map is a panel that lets the map show
    // through, not a control.
    const int64_t most = int64_t(Width()) * Height() / 4;
    std::function<void(const UiElement*)> add = [&](const UiElement* e) {
        if (!e->IsVisible() || e == copyright_ || e->Width() <= 0 || e->Height() <= 0) return;
        // A group (the toolbar, the arrow's box, the warnings list) keeps
        // out only what it shows: its visible controls, not the map between
        // them. A button's own label is part of the button.
        const bool control = dynamic_cast<const Button*>(e) != nullptr ||
                             dynamic_cast<const LabelButton*>(e) != nullptr;
        if (!control && !e->Children().empty()) {
            for (const UiElement* child : e->Children()) add(child);
            return;
        }
        // The lane strip draws nothing while the road ahead has no lanes.
        if (const auto* lanes = dynamic_cast<const LaneAssistant*>(e);
            lanes != nullptr && lanes->LaneCount(0) == 0 && lanes->LaneCount(1) == 0)
            return;
        if (int64_t(e->Width()) * e->Height() > most) return;
        const UiPoint at = e->GetAbsolutePos();
        const int32_t x0 = at.x - origin.x, y0 = at.y - origin.y;
        const int32_t x1 = x0 + e->Width() - 1, y1 = y0 + e->Height() - 1;
        if (x1 < 0 || y1 < 0 || x0 >= Width() || y0 >= Height()) return;
        boxes.push_back({x0, y0, x1, y1});
    };
    for (const UiElement* child : Children()) add(child);
    // The dialog's controls drawn after the view lie over it.
    if (const UiElement* parent = Parent()) {
        bool above = false;
        for (const UiElement* sibling : parent->Children()) {
            if (above) add(sibling);
            above = above || sibling == this;
        }
    }
    return boxes;
}

int32_t MapView::TimedDraw(Surface& surface) {
    renderer_->SetControlBoxes(ControlBoxes());
    const uint32_t before = GetTickCountMs();
    const int32_t result = renderer_->Draw(surface);
    frameRefused_ = result == MapRenderer::kFrameRefused;
    const auto elapsed = static_cast<int32_t>(GetTickCountMs() - before);
    if (elapsed >= kMinDrawMs && elapsed <= kMaxDrawMs) drawTime_ = elapsed;
    clipPool_->Reset();
    // Under another dialog (the start menu over the map) the map is drawn
    // for a swap animation and then waits: its depth memory is let go until
    // the next frame takes it again.
    const bool keepDepth = keepNextDepth_;
    keepNextDepth_ = false;
    if (!keepDepth && !OnTop()) canvas_.ReleaseDepth();
    return result;
}

bool MapView::OnTop() const {
    for (const UiElement* e = Parent(); e != nullptr; e = e->Parent()) {
        if (const auto* dialog = dynamic_cast<const Dialog*>(e)) return dialog->IsTopDialog();
    }
    return true;
}

void MapView::SetPointerState(bool pressed, int32_t mode, UiPoint down, UiPoint previous) {
    pressed_ = pressed;
    mode_ = mode;
    down_ = down;
    previous_ = previous;
}

bool MapView::IsRepaintPending() const {
    return services_.timers != nullptr &&
           services_.timers->IsActive(const_cast<RepaintTimer*>(&repaint_));
}

void MapView::Paint(Bitmap& target, const UiRect&) {
    // The marker follows its point as the map moves. Placing it lays the view
    // out again and marks it for painting, so it is placed only where it is
    // shown and has moved: else every frame would ask for the next one.
    if (selBox_ != nullptr && SelBoxShown()) {
        int32_t sx = 0, sy = 0;
        MapToScreen(selLon_, selLat_, sx, sy);
        const int32_t x = sx - selBox_->Width() / 2, y = sy - selBox_->Height() / 2;
        if (x != selBox_->X() || y != selBox_->Y()) selBox_->SetPos(x, y);
    }
    if (target.Pixels() == nullptr) return;
    Surface surface(target.width, target.FrameHeight(), target.pixels, false);
    if (pressed_ && mode_ == 0) {
        TimedDraw(surface);
        return;
    }
    if (pressed_ && mode_ == 1) {
        TimedDraw(surface);
        Bitmap shade(1, 1);
        if (shade.Pixels() != nullptr) {
            *shade.Pixels() = kZoomBoxShade;
            UiRect box{std::min(down_.x, previous_.x), std::min(down_.y, previous_.y),
                       std::abs(previous_.x - down_.x), std::abs(previous_.y - down_.y)};
            const UiPoint origin = GetAbsolutePos();
            box.x += origin.x;
            box.y += origin.y;
            UiPoint offset{0, 0};
            target.BlitWrapped(kBlitBlend, &shade, offset, box);
        }
        return;
    }
    if (TimedDraw(surface) != 1) {
        // A whole picture: no layer is still loading. Drawn under the start
        // menu, for its opening, it is not yet the map the user looks at.
        if (OnTop()) platform::NoteStartupPicture("map");
    } else if (services_.timers != nullptr) {
        services_.timers->Start(&repaint_, kRepaintMs);
    }
}

bool MapView::PaintsOpaquely() const {
    // The renderer copies its whole picture to the target's corner.
    const UiPoint at = GetAbsolutePos();
    return !frameRefused_ && at.x == 0 && at.y == 0 && surface_.Pixels() != nullptr &&
           surface_.width >= Width() && surface_.height >= Height();
}

void MapView::RenderToImage(Bitmap& bitmap) {
    if (bitmap.Pixels() == nullptr) return;
    // The map fills the whole bitmap around the view's centre at the view's
    // own metres per pixel, also while the view takes less of the screen
    // (above the guidance bar, say). The scale counts metres per reference
    // pixels, and the picture's width may hold another number of them than
    // the view's (a large screen counts 0.6 of its pixels): the scale
    // follows, so that an area fitted to the view is the area drawn. Then
    // the view's own size (as OnResize sets it) and scale come back.
    const int32_t scale = renderer_->GetScale();
    const bool laidOut = Width() > 0 && Height() > 0;
    int32_t ownWidth = 0, pictureWidth = 0, unused = 0;
    ViewTransform2D::ReferenceSize(Width(), Height() + 1, ownWidth, unused);
    ViewTransform2D::ReferenceSize(bitmap.width, bitmap.FrameHeight() + 1, pictureWidth, unused);
    const bool rescaled = laidOut && pictureWidth > 0 && pictureWidth != ownWidth;
    // A picture of the view's own size keeps the screen the renderer has,
    // which its owner may have set to the picture's exact rows.
    const bool resized = !laidOut || bitmap.width != Width() || bitmap.FrameHeight() != Height();
    if (resized) renderer_->SetScreenSize(bitmap.width, bitmap.FrameHeight() + 1);
    if (rescaled)
        renderer_->SetScale(static_cast<int32_t>(int64_t{scale} * ownWidth / pictureWidth));
    Surface surface(bitmap.width, bitmap.FrameHeight(), bitmap.pixels, false);
    {
        const WholeFrameDrawing whole(*renderer_);
        TimedDraw(surface);
    }
    if (laidOut && resized) renderer_->SetScreenSize(Width(), Height() + 1);
    if (rescaled) renderer_->SetScale(scale);
}

void MapView::DrawAhead() {
    Surface nowhere(0, 0);
    const WholeFrameDrawing whole(*renderer_);
    // The picture waits for the start message to be answered: its depth
    // memory and stamps (1.8 MiB at 640 x 480) are let go meanwhile, rather
    // than held beside the message's own pictures at the start's busiest
    // moment. The paint that shows it takes a depth buffer back cleared,
    // which is what the overlays drawn over a finished picture test against,
    // and keeps it even under the start menu: the map's first frame on top
    // follows, and a buffer let go there would be brought in again at once
    // (about 1.2 ms of processor time for a 640 x 480 one).
    TimedDraw(nowhere);
    keepNextDepth_ = true;
}

void MapView::OnResize(UiSize size) {
    if (size.width > 0 && size.height > 0) renderer_->SetScreenSize(size.width, size.height + 1);
    if (copyright_ != nullptr) {
        const UiSize text = copyright_->GetSize();
        const int32_t x = (size.width - text.width) / 2, y = size.height - text.height - 2;
        copyright_->SetPos(x, y);
        // Names under it would be written through one another.
        renderer_->SetNoticeBox({x, y, x + text.width - 1, y + text.height - 1});
    }
}

void MapView::ApplyLayout(const LayoutNode* node) {
    UiElement::ApplyLayout(node);
    // The view's own controls (zoom, tilt, rotation, compass, scale) are
    // placed by the view's block of the layout.
    if (const auto* group = dynamic_cast<const LayoutGroupNode*>(node)) {
        const std::vector<UiElement*> children = Children();
        for (UiElement* child : children) {
            if (const LayoutNode* own = group->FindChild(child->Name())) child->ApplyLayout(own);
        }
    }
    scaleButton_->SetText(FormatDistance(GetScale()));
    StyleMapTexts();
    BitmapHandle face = SkinImage(kNorthFace), icon = SkinImage(kNorthIcon);
    if (!face.IsEmpty()) north_->SetImage(face);
    if (!icon.IsEmpty()) north_->SetIcon(icon);
    north_->SetIconPlacement(kIconCentred);
}
