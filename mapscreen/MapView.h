// The interactive map control of the map screen and of the destination
// dialogs: it owns the whole drawing chain of one map picture (renderer,
// flat and perspective views with their geometry transformers, canvas,
// label renderer, picture surface), the overlay layers it lays over the map
// data by name, the vehicle marker, the compass button and the sky band.
//
// Overlay layers by name: "annotation_layer" (owned markers "route_start",
// "route_<n>", "route_end" and any the owner adds), "favs" and
// "user_poi_layer" (borrowed, entered when the program has them; the view
// watches both and draws again when their owners add or remove an entry),
// "route"
// and "navi_layer" (made for a route, deleted when hidden),
// "traffic_jam_layer" (borrowed, taken out before every add) and "logs"
// (the map manager's GPS-log track layer, borrowed).
//
// Painting draws the map; when the renderer answers that a layer is still
// loading, a 50 ms timer draws the picture again once. The duration of the
// last draw is kept only between 51 and 4095 ms (what the GPS receiver is
// told). UI thread only; the model listener runs on the UI thread too (the
// model set calls it synchronously after a read).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Location.h"
#include "base/TimerQueue.h"
#include "graphics/Canvas.h"
#include "graphics/ModelSet.h"
#include "graphics/Surface.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapManager.h"
#include "mapdata/Rect.h"
#include "maprender/MapOverlay.h"
#include "mapscreen/VehicleSources.h"
#include "mapscreen/ZoomScaleTable.h"
#include "ui/UiElement.h"

class Bitmap;
class CompassButton;
class CompassOverlay;
class FontEngine;
class FrameChunkPool;
class GeometryTransformer;
class GuidanceState;
class ImageButton;
class Label;
class LabelButton;
class LabelRenderer;
class MapLayer;
class MapLayerList;
class MapLayerSet;
class MapObjectSource;
class MapRenderer;
class MapView;
class Route;
class RoadAttributeCache;
class SettingsStore;
class TrafficSource;
class VehicleMarker;
class ViewTransform2D;
class ViewTransform3D;

// The owner's side: told of scale changes.
class MapViewListener {
public:
    virtual ~MapViewListener() = default;
    virtual void OnScaleChanged(MapView& view) = 0;
    virtual void OnScalePreview(MapView& view, int32_t metres, bool final) = 0;
};

// What the view borrows from the program; every pointer may be null, which
// leaves that part out (no labels without fonts, no repaint timer without a
// timer queue, no "favs" without a favourites layer, ...).
struct MapViewServices {
    MapManager* manager = nullptr;  // label database, styles, day/night, track layer
    SettingsStore* settings = nullptr;
    TimerQueue* timers = nullptr;
    FontEngine* fonts = nullptr;
    MapLayer* favourites = nullptr;
    MapLayer* userPois = nullptr;
    MapLayer* trafficLayer = nullptr;
    TrafficSource* traffic = nullptr;
    // The POI icons drawn at POIs in place of plain dots.
    IconSource* icons = nullptr;
    // Resolves route segments into road shapes for the guidance arrows.
    RoadAttributeCache* roads = nullptr;
    // The heading the north toggle turns a heading-up map to.
    VehicleSource* vehicle = nullptr;
    // No north toggle in 3D while guiding.
    NavigationStateSource* navigation = nullptr;
    // The folder holding the vehicle models' "cars" folder.
    std::string programFolder;
    bool largeScreen = false;
};

// A route point in degrees.
struct RoutePointDegrees {
    double lon = 0.0, lat = 0.0;
};

class MapView : public UiElement,
                public PoiVisibilityListener,
                private ModelSetListener,
                private MapLayerWatcher {
public:
    static constexpr int kViewId = 100;
    static constexpr int kNorthId = 999;
    static constexpr int32_t kTilt3D = 50;
    static constexpr int32_t kRepaintMs = 50;
    static constexpr int32_t kMinLabelSize = -5, kMaxLabelSize = 8;
    static constexpr int32_t kSymbolStart = 188, kSymbolVia = 189, kSymbolEnd = 190;
    static constexpr int32_t kSkyDay = 874, kSkyNight = 875;
    static constexpr int32_t kNorthFace = 305, kNorthIcon = 125;
    static constexpr int32_t kMinScale = 40;
    static constexpr int32_t kCommitMs = 150;

    // Interaction modes.
    static constexpr int32_t kModeIdle = 0, kModeZoomBox = 1, kModeFollow = 3, kModeSelection = 6,
                             kModeGesture = 7;
    // Codes the owner is notified with.
    static constexpr int kNotifyPenDown = 10, kNotifyMoved = 11, kNotifyMode = 12,
                         kNotifyRotation = 20;
    // UpdateGesture's kind whose factor grows the scale.
    static constexpr int32_t kGestureSpread = 1046;

    // Builds the drawing chain over the layer set (borrowed, may be null),
    // enters the layers, the sky band and (showVehicle) the vehicle marker as
    // overlays, creates the child controls and applies the map settings;
    // loadGpsLog lets the MapShowGPSLogs setting open the GPS log.
    MapView(std::string text, int id, MapLayerSet* layers, std::string name, bool showVehicle,
            bool loadGpsLog, const MapViewServices& services);
    ~MapView() override;

    void MarkDirty();
    void SetCentre(double lon, double lat);
    // Clamped to 40 .. the map manager's largest scale step (when known).
    void SetScale(int32_t scale);
    void SetCentreAndScale(double lon, double lat, int32_t scale);
    int32_t GetScale() const;
    double GetCentreX() const;
    double GetCentreY() const;
    // min lon, min lat, max lon, max lat of the current view.
    void GetVisibleBounds(double& x0, double& y0, double& x1, double& y1) const;
    void ScreenToMap(int32_t x, int32_t y, double& lon, double& lat) const;
    void MapToScreen(double lon, double lat, int32_t& x, int32_t& y) const;
    // The point shows the ground (not the sky) and its position lies in the
    // visible bounds, edges included.
    bool IsOnVisibleMap(int32_t x, int32_t y) const;
    // Metres between two points (degrees) in the map's coordinate system; 0
    // without a map.
    int32_t Distance(double lon0, double lat0, double lon1, double lat1) const;
    // The flat view centres on the rectangle (two opposite corners in either
    // order, degrees) and takes the scale that fits its width.
    void FitBounds(float lon0, float lat0, float lon1, float lat1);
    void ShiftCentreVertically(float fraction);
    // Where the followed vehicle is drawn, in the view's pixels: the map
    // screen puts it in the middle while browsing and a third from the
    // bottom in guidance, so that more of the road ahead shows. The middle
    // until set.
    void SetCentreAnchor(UiPoint at);
    // How far below the middle the anchor lies, as a fraction of the view's
    // height; 0 until set or without a height.
    float CentreAnchorShift() const;
    // The row of the view (-1: none) above which the followed vehicle's
    // drawn lower end stays: what is written over the map's foot there (the
    // street line in guidance) would run through the car.
    void SetVehicleFloor(int32_t row) { vehicleFloor_ = row; }
    // The largest shift below the middle, as a fraction of the view's
    // height, that keeps the vehicle as it is drawn now above the floor; a
    // large value without a floor or a drawn vehicle.
    float VehicleShiftLimit();
    // The map manager's POI category visibility, handed to the renderer (the
    // owner registers the view with the manager).
    void OnPoiVisibility(const PoiVisibilityMap& visibility) override;
    void SetGpsPosition(double lon, double lat);
    void SetHiddenLabelText(const std::string& text);
    void SetVehiclePosition(double lon, double lat, int32_t heading);
    // The same over a map that stays: repaints only where the car was and
    // where it now is (the whole view where the marker cannot tell).
    void MoveVehicle(double lon, double lat, int32_t heading);
    void SetFixColours(bool hasFix);
    void SetFollowVehicle(bool on);
    bool IsFollowingVehicle() const { return follow_; }
    // Fast frames while on; switching off marks dirty.
    void SetInteractive(bool on);
    bool IsInteractive() const;
    // Switches the renderer to the perspective (on) or flat view, keeping
    // the centre, scale and rotation.
    void Set3D(bool on);
    bool Is3D() const;
    // degrees % 360 (sign kept) to the view in use and the North needle;
    // marks dirty, no repaint. The rotation in use changes nothing.
    void SetRotation(int32_t degrees);
    // Truncated to whole degrees and handed to the view in use; clears the
    // 3D north-up flag.
    void SetRotationDegrees(double degrees);
    int32_t GetRotation() const;
    // The perspective view's tilt (it keeps 1..89 degrees); above 88 the
    // perspective view in use gives way to the flat one. Repaints.
    void SetTilt(int32_t degrees);
    int32_t GetTilt() const;

    // Zooming. One step of the map's scale ladder out (or in); nothing past
    // either end.
    void ZoomStep(bool out);
    // Sets the scale keeping (lon, lat) under the same screen point.
    void ZoomAround(double lon, double lat, int32_t scale);
    // direction +1 in, -1 out; code 1 click, 3 pressed, 4 released.
    void OnZoomButton(int32_t direction, int code);
    void OnRotateButton(int32_t delta, int code);
    // The Scale text and every listener's OnScalePreview.
    void SetDistanceText(int32_t metres);
    // "999 m", "  1.5 km", "12 km".
    static std::string FormatDistance(int32_t metres);
    int32_t GetZoomLevelIndex() const { return zoomTable_.FindLevel(); }
    const ZoomScaleTable& ZoomTable() const { return zoomTable_; }
    // Flips between north-up and heading-up (in 3D the 3D north flag; not
    // while guiding).
    void ToggleNorth();

    // Modes and the selection marker.
    int32_t GetMode() const { return mode_; }
    void SetMode(int32_t mode) { mode_ = mode; }
    void PushMode() { modeStack_.push_back(mode_); }
    // The last saved mode back (notifying 12); nothing on an empty stack.
    void PopMode();
    void ShowSelectionAt(double lon, double lat);
    // Zeros unless the marker is visible.
    void GetSelectionPosition(double& lon, double& lat) const;
    bool IsSelectionShown() const { return selShown_; }
    ImageButton& SelBox() { return *selBox_; }
    void RestartSelBoxTimer();

    // 'X' zooms out, 'Z' in, arrows pan along the turned map; 1 when taken.
    int OnKey(uint32_t key);
    // Two-point gestures: the anchor, then (kind, factor in percent, angle)
    // updates; a factor of 0 or below is ignored.
    void BeginGesture(int32_t x, int32_t y);
    void UpdateGesture(int32_t kind, int32_t factor, int32_t angle);
    void ResetLabels();
    // Clamped to -5..8; a change resets the labels and repaints.
    void SetLabelSize(int32_t size);
    int32_t LabelSize() const { return labelSize_; }
    void SetNorthButtonVisible(bool on);
    // The needle follows the rotation of the view in use.
    void UpdateNorthButton();
    void SetRotateButtonsVisible(bool on);
    // The sky band's image and the route's colour by the map manager's
    // day/night mode.
    void RefreshDayNight();
    bool IsNight() const;
    // The scale's text in the layout's font and the attribution dark on a
    // light halo, both written white on a dark halo on the night map.
    void StyleMapTexts();

    // Layer operations.
    // A "route" layer over the route (borrowed; null: markers only) with
    // markers at the route points: the first "route_start", the last
    // "route_end", the others "route_<i>".
    void ShowRoute(::Route* route, const std::vector<RoutePointDegrees>& points);
    // The markers alone; a start or end at (0, 0) is left out.
    void ShowRouteMarkers(std::vector<Location> via, const Location& start, const Location& end);
    void AddMarker(const std::string& name, double lon, double lat, int32_t symbol);
    // Deletes "route" and every route marker added since the last HideRoute.
    void HideRoute();
    void ShowNaviLayer(::Route* route, GuidanceState* guidance);
    void HideNaviLayer();
    void ShowTrafficJams(bool on);
    // 1 hides the user POIs, 2 the map's POIs, anything else shows both.
    void SetPoiShowType(int32_t type);
    void ShowTracks(bool on);
    void ShowParkZones(bool on);
    // Opens the log as the map manager's track layer, enters it as "logs"
    // and centres on its first point; 0 when nothing could be shown.
    int ShowGpsLog(const std::string& path);
    void HideGpsLog();

    // Draws the whole map into the bitmap in one call, every layer loaded
    // completely; the map fills the bitmap around the view's centre whatever
    // the view's own size.
    void RenderToImage(Bitmap& bitmap);
    // Draws the picture now, every layer loaded completely, into the view's
    // own picture only (before the view first shows): the next paint copies
    // it out unless the view changed meanwhile.
    void DrawAhead();

    void AddListener(MapViewListener* listener) { listeners_.insert(listener); }
    void RemoveListener(MapViewListener* listener) { listeners_.erase(listener); }

    // UiElement.
    void Paint(Bitmap& target, const UiRect& clip) override;
    // The map's picture covers the view from the screen's corner, unless the
    // last frame was refused.
    bool PaintsOpaquely() const override;
    // Whether the map keeps its depth memory (not while under another dialog).
    bool HoldsDepthMemory() const { return canvas_.HoldsDepth(); }
    int32_t DepthAcquisitions() const { return canvas_.DepthAcquisitions(); }
    // Whether the map's canvas has made its 3D rasteriser (the perspective
    // view and its models need it, the flat map does not).
    bool Holds3DRasterizer() const { return canvas_.HoldsRasterizer3D(); }
    void OnResize(UiSize size) override;
    void ApplyLayout(const LayoutNode* node) override;

    int OnPointerDown(int kind, int x, int y) override;
    int OnPointerMove(int kind, int x, int y) override;
    int OnPointerUp(int kind, int x, int y) override;
    void OnControlEvent(UiElement* sender, int code) override;

    // The pointer state the gesture handlers keep: pressed, the interaction
    // mode (1: zoom box) and the pen-down and previous points.
    void SetPointerState(bool pressed, int32_t mode, UiPoint down, UiPoint previous);

    int32_t DrawTime() const { return drawTime_; }
    MapRenderer& Renderer() { return *renderer_; }
    MapLayerList& Layers() { return *layerList_; }
    VehicleMarker& GetVehicleMarker() { return *vehicle_; }
    CompassOverlay& SkyBand() { return *skyBand_; }
    CompassButton& NorthButton() { return *north_; }
    // The map set's attribution at the foot of the map; null when the map
    // set names none.
    const Label* CopyrightNotice() const { return copyright_; }
    bool IsRepaintPending() const;
    // The names of the route markers HideRoute will remove.
    const std::set<std::string>& RouteMarkerNames() const { return routeMarkers_; }

private:
    class RepaintTimer : public TimerClient {
    public:
        explicit RepaintTimer(MapView& view) : view_(view) {}
        void OnTimer() override;

    private:
        MapView& view_;
    };
    // Ends the fast frames of a zoom or rotation button.
    class CommitTimer : public TimerClient {
    public:
        explicit CommitTimer(MapView& view) : view_(view) {}
        void OnTimer() override;

    private:
        MapView& view_;
    };
    // Hides the selection marker.
    class SelBoxTimer : public TimerClient {
    public:
        explicit SelBoxTimer(MapView& view) : view_(view) {}
        void OnTimer() override;

    private:
        MapView& view_;
    };

    bool InSelBox(int32_t x, int32_t y) const;
    // Whether the selection marker is shown or only hidden for a gesture.
    bool SelBoxShown() const;
    void PanTo(int32_t x, int32_t y);
    void FinishZoomBox(int32_t x, int32_t y);
    void TakeSelection();
    void ApplyZoomValue(int32_t value);
    void SetSelBoxFace(int32_t image);
    void StartCommitTimer();
    void StopCommitTimer();
    void KeepUnder(double lon, double lat, int32_t x, int32_t y);
    int32_t Setting(int32_t section, int32_t key) const;

    void OnModelsLoaded() override;
    // A favourite or user POI added or removed by its owner shows at once.
    void OnLayerChanged(MapLayer& layer) override;
    void AddRouteMarker(const std::string& name, double lon, double lat, int32_t symbol);
    void SwitchCategories(const char* layer, const int32_t* values, int count, bool on);
    void Repaint();
    // Draws into surface and times the frame. Under another dialog (a
    // picture drawn ahead, the map under the start menu) the depth memory is
    // let go afterwards, except by the first paint after DrawAhead.
    int32_t TimedDraw(Surface& surface);
    // Whether the dialog holding the view is on top (true for a view in
    // none).
    bool OnTop() const;
    // The boxes (in the view's pixels) of what is drawn over the map: the
    // view's own controls and the controls of its dialog above it.
    std::vector<::Rect> ControlBoxes() const;
    int32_t MaxScale() const;

    MapViewServices services_;
    MapLayerSet* layerSet_;
    std::unique_ptr<MapLayerList> layerList_;
    MapLayer* annotations_ = nullptr;  // owned by the layer list
    std::unique_ptr<ViewTransform3D> view3D_;
    std::unique_ptr<ViewTransform2D> view2D_;
    std::unique_ptr<FrameChunkPool> clipPool_;
    std::unique_ptr<GeometryTransformer> transformer2D_;
    std::unique_ptr<GeometryTransformer> transformer3D_;
    Canvas canvas_;
    std::unique_ptr<LabelRenderer> labelRenderer_;
    Surface surface_{10, 10};
    bool frameRefused_ = false;  // the last draw showed nothing
    // Set by DrawAhead: the next frame, the paint that first shows the
    // picture drawn ahead, keeps the depth buffer it takes back even under
    // another dialog, for the frames on top that follow.
    bool keepNextDepth_ = false;
    RenderContext context_;
    std::unique_ptr<MapRenderer> renderer_;
    std::unique_ptr<VehicleMarker> vehicle_;
    std::unique_ptr<CompassOverlay> skyBand_;
    CompassButton* north_ = nullptr;  // children, owned by the element tree
    ImageButton* selBox_ = nullptr;
    LabelButton* zoomIn_ = nullptr;
    LabelButton* zoomOut_ = nullptr;
    LabelButton* rotLeft_ = nullptr;
    LabelButton* rotRight_ = nullptr;
    ImageButton* scaleButton_ = nullptr;
    LabelButton* slopeUp_ = nullptr;
    LabelButton* slopeDown_ = nullptr;
    Label* copyright_ = nullptr;
    int32_t mode_ = 0;
    std::vector<int32_t> modeStack_;
    UiPoint down_{}, previous_{}, current_{};
    bool pressed_ = false;
    bool dragging_ = false;
    bool selShown_ = false;
    bool selDown_ = false, selDownClick_ = false;
    int32_t zoomSteps_ = 0;
    ZoomScaleTable zoomTable_;
    bool north3D_ = false;
    UiPoint anchor_{};
    UiPoint centreAnchor_{};
    bool centreAnchorSet_ = false;
    double anchorLon_ = 0.0, anchorLat_ = 0.0;
    int32_t anchorScale_ = 0, anchorRotation_ = 0;
    CommitTimer commit_{*this};
    SelBoxTimer selTimer_{*this};
    double selLon_ = 0.0, selLat_ = 0.0;
    int32_t rotation_ = 0;
    bool follow_ = false;
    bool vehicleShown_ = false;
    // The box round the drawn vehicle in the parent's coordinates, a few
    // pixels wider for its blended edges; empty where the marker cannot
    // tell (the perspective view) or is not shown.
    UiRect VehicleBox();
    int32_t vehicleFloor_ = -1;
    int32_t labelSize_ = 0;
    int32_t drawTime_ = 0;
    RepaintTimer repaint_{*this};
    std::set<std::string> routeMarkers_;
    std::set<MapViewListener*> listeners_;
};
