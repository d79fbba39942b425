// The program's main screen, whose modal loop is the program's main loop:
// the map with the vehicle, the tool bar, the manoeuvre arrow, the guidance
// widgets and a few buttons, in the layout "MainViewDlg" while the map is
// browsed and "MainViewDlg_Navi" while a route is guided. It opens the start
// menu at once and again on "Menu", Back and key 198; it ends only with end
// code 4 (the menu's exit, the window closed, the remote close command).
//
// It follows the GPS fixes and the navigator's events, keeps its controls
// in step with the settings, stores the map's centre and zoom after every
// move and writes screenshots. Everything above the map screen is reached
// through MainViewServices; an absent service skips its step. UI thread
// only; every listener is called from the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/SettingsObserver.h"
#include "mapdata/MapManager.h"
#include "mapscreen/GpsListeners.h"
#include "mapscreen/GpsSpeedLimitSource.h"
#include "mapscreen/MainViewServices.h"
#include "mapscreen/MapView.h"
#include "mapscreen/PoiList.h"
#include "mapscreen/SpeedLimitSign.h"
#include "ui/Dialog.h"

class AdvertScreen;
class BatteryStatus;
class Clepsydra;
class ImageButton;
class Label;
class LabelButton;
class LaneAssistant;
class MapDisplayApi;
class MapFollower;
class NaviPanel;
class Panel;
class SettingsStore;
class StackPanel;
class Street;

class MainViewDlg : public Dialog,
                    public GpsListener,
                    public GpsStatusListener,
                    public MainViewNaviEvents,
                    public SettingsObserver,
                    public MapViewListener,
                    public MapSetListener,
                    public PoiTextCallback {
public:
    // Control ids.
    static constexpr int kMenuId = 1, kPosId = 20, kStopId = 25, kExpandId = 26, kStreetId = 30,
                         kArrowId = 31, kArrowAltId = 101, kNaviPanelId = 32, kViewId = 33,
                         kSndId = 34, kScreenshotId = 35, kFotoradarId = 36, kStreetMiniId = 37,
                         kTraceInitId = 40, kPoiAvailableId = 41, kPoiListId = 42,
                         kToolBarId = 19, kAdvertId = 1000;
    // Posted messages. Guidance that starts without a receiver says so
    // after the navigator's event is done (kMsgGuidanceWithoutGps), so that
    // the box holds neither the guidance nor a remote client that started it.
    static constexpr int kMsgGpsUnavailable = 1, kMsgNavigateFromHere = 5,
                         kMsgGuidanceWithoutGps = 6;
    static constexpr int kTimerMs = 3000;
    static constexpr uint32_t kMenuKey = 198;
    // Logging needs strictly more than this many bytes free.
    static constexpr int64_t kMinLogSpace = 524288;
    static constexpr int kStreetHoldFixes = 5;
    static constexpr int kDriveWatchFixes = 20;
    static constexpr int32_t kDriveSpeedKmh = 5;
    static constexpr int32_t kArrivalMetres = 30;
    static constexpr int32_t kAutoZoomMaxScale = 400;
    // The map takes an automatic zoom's new scale once it differs from the
    // shown one by at least this part of it (1/12, some 8 %).
    static constexpr int32_t kAutoZoomStepDivisor = 12;
    // The receiver's update interval below and from scale 400.
    static constexpr int32_t kFastUpdateMs = 150, kSlowUpdateMs = 400;
    // Message texts and captions (UI text ids).
    static constexpr int kTextGpsUnavailable = 1315, kCaptionGpsUnavailable = 12;
    static constexpr int kTextPortClosed = 1447, kCaptionPortClosed = 1446;
    static constexpr int kTextNoLogSpace = 1451, kTextLogFailed = 1452;
    static constexpr int kTextStopGuidance = 28, kCaptionStopGuidance = 454;
    static constexpr int kTextNavigateFromHere = 1533, kCaptionNavigateFromHere = 455;
    static constexpr int kTextGpsPosition = 37;
    static constexpr int kTextNoFix = 96, kTextNoGps = 97;
    static constexpr int kTextYes = 13, kTextNo = 14, kTextOk = 24;
    // Voice event prompts.
    static constexpr int32_t kPromptFixLost = 1, kPromptFixFound = 2, kPromptNewPois = 3;

    // Borrowed; the settings may be null (no settings are read or written).
    MainViewDlg(MainViewServices& services, SettingsStore* settings);
    ~MainViewDlg() override;

    // Builds the screen at the window's size and draws its map's first
    // picture before the screen is pushed, while another screen (the splash
    // playing) holds the window; the push then shows what is ready. Once;
    // nothing without a window or when built already.
    void Prepare();
    int OnCreate() override;
    int OnClose() override;
    void OnTimer() override;
    // The normal painting, then the screenshot when one was asked for.
    void PaintTo(Bitmap& target, const UiRect& clip) override;
    void OnLayout() override;
    bool ChildAffectsAutoSize(UiElement*) override { return true; }
    void OnPostedMessage(int code) override;
    void OnKey(uint32_t key) override;
    void UpdateBars() override;
    void OnBack() override;
    // The map screen is the bottom of the stack: "back to the map" finds it
    // already open, and it ends only when the program closes.
    void OnBackBack() override {}
    void OnControlEvent(UiElement* sender, int code) override;
    // Runs the start menu; its end code 4 ends the map screen.
    void ShowStartMenu();
    void SetToolbarExpanded(bool on);
    void ShowToolbar(bool show, bool withStop);
    // 0: browsing, 1: guidance.
    void SwitchLayout(int mode);
    // Starts or stops the GPS log; the key bindings' F2 action.
    void ToggleGpsLog();

    // Events and following. The receiver's calls go to the two handlers,
    // which read everything through the services.
    void OnGpsPosition(GpsReceiver&) override { HandleGpsPosition(); }
    void OnGpsStatus(GpsReceiver&, bool announce) override { HandleGpsStatus(announce); }
    void HandleGpsPosition();
    void HandleGpsStatus(bool announce);
    void OnNaviEvent(int32_t event) override;
    void OnRoutePointsChanged() override;
    void StopFollowing();
    void UpdateTilt();
    void UpdateArrow();
    void LeaveAutoZoom();
    void CreateAutoZoomer();
    void OnRouteFailed(int textId);
    // Tilt by zoom-level index: 90 up to 11, 45 at 12, falling to 0 from 18;
    // an index outside 0..31 is taken as the nearest end.
    static int32_t TiltForZoomLevel(int32_t index);
    // The via-point distance threshold for a route segment of that length.
    static int32_t ViaPointThreshold(int32_t segmentMetres);

    // Settings reactions.
    void ApplySettings();
    void OnSectionChanged(SettingsStore& store, int32_t section) override;
    void OnKeyChanged(SettingsStore& store, int32_t section, int32_t key) override;
    void OnReloaded(SettingsStore& store) override;
    void OnScaleChanged(MapView& view) override;
    void OnScalePreview(MapView& view, int32_t metres, bool final) override;
    void OnMapSetChanged(MapManager& manager) override;
    void Invoke(const std::string& text) override;

    // Screenshot: the name for a position and time ("x_y_h_mm_ss.png"), the
    // embedded text, and the save: the map and 60 blank rows below it as a
    // PNG in the program folder; a counter goes before ".png" while the name
    // is taken. The path written, or empty when the write failed (logged; no
    // file is left behind).
    static std::string ScreenshotName(int32_t x, int32_t y, const platform::SystemTime& t);
    std::string ScreenshotText(const platform::SystemTime& t);
    std::string TakeScreenshot(const Bitmap& target);
    const std::string& LastScreenshot() const { return lastScreenshot_; }

    // State, for the program and for tests.
    int LayoutMode() const { return layoutMode_; }
    bool ToolbarExpanded() const { return toolbarExpanded_; }
    bool Shown3D() const { return shown3D_; }
    int StreetHold() const { return streetHold_; }
    bool DriveWatchArmed() const { return driveWatch_; }
    int DriveCounter() const { return driveCounter_; }
    MapView* GetMapView() const { return map_; }
    MapFollower* Follower() const { return follower_.get(); }
    MainViewAutoZoom* AutoZoom() const { return autoZoom_.get(); }
    SpeedLimitSign* Sign() { return sign_.get(); }
    // The once-per-run flag of the unavailable-GPS message.
    static void ResetGpsMessageFlagForTests();

private:
    class MapDisplay;
    class PanelFix;

    // The controls, their layout and listeners: everything of the opening
    // but the start menu.
    void Build();
    int32_t Setting(int32_t section, int32_t key) const;
    void SetSetting(int32_t section, int32_t key, int32_t value);
    bool Navigating() const;
    void ShowStreetOrMini();
    void ShowStreet(bool show);
    void SetUpdateIntervalForScale();
    void StoreMapState();
    void OnMapViewEvent(int code);
    void FitRoute();
    void CheckViaPoints(const MainViewFix& fix, const MainViewGuidance& g);
    void UpdateStreet(const MainViewRoad& road, const std::string& roadText);
    void GpsLogToggle(bool touchButton);
    void SetStreetText(int textId);
    void RepaintMap();
    void FollowerUpdate();
    void SetButtonState(LabelButton* button, int32_t state);

    MainViewServices& services_;
    SettingsStore* settings_;
    bool toolbarExpanded_ = true;
    bool shown3D_ = false;
    int layoutMode_ = 0;
    std::unique_ptr<MainViewAutoZoom> autoZoom_;
    std::unique_ptr<MapFollower> follower_;
    std::unique_ptr<SpeedLimitSign> sign_;
    std::unique_ptr<GpsSpeedLimitSource> gpsLimits_;
    std::unique_ptr<MapDisplay> display_;
    std::unique_ptr<PanelFix> panelFix_;
    bool maneuverOnRoute_ = false;
    int streetHold_ = 0;
    bool autoZoomInProgress_ = false;
    bool screenshotRequested_ = false;
    bool driveWatch_ = false;
    int driveCounter_ = 0;
    bool registered_ = false;
    bool built_ = false;
    // The skin and day or night style the map's looks were last renewed for.
    std::string mapLook_;
    int builtWidth_ = 0;
    int builtHeight_ = 0;
    std::string lastScreenshot_;
    MainViewGuidance guidance_;

    MapView* map_ = nullptr;
    LabelButton* manouverBkg_ = nullptr;
    LabelButton* menu_ = nullptr;
    LabelButton* expand_ = nullptr;
    LabelButton* pos_ = nullptr;
    LabelButton* stop_ = nullptr;
    AdvertScreen* advert_ = nullptr;
    LabelButton* traceInit_ = nullptr;
    Street* street_ = nullptr;
    ImageButton* streetMini_ = nullptr;
    Panel* arrow_ = nullptr;
    LabelButton* arrowBox_ = nullptr;
    ImageButton* arrowBtn_ = nullptr;
    ImageButton* arrowBkg_ = nullptr;
    Label* arrowLbl_ = nullptr;
    Label* arrowUnit_ = nullptr;
    NaviPanel* naviPanel_ = nullptr;
    LabelButton* view_ = nullptr;
    LabelButton* snd_ = nullptr;
    StackPanel* toolBar_ = nullptr;
    LabelButton* button60001_ = nullptr;
    LabelButton* button60002_ = nullptr;
    Label* unnamedLabel_ = nullptr;
    BatteryStatus* battery_ = nullptr;
    Clepsydra* clepsydra_ = nullptr;
    PoiList* poiList_ = nullptr;
    LabelButton* screenshot_ = nullptr;
    LabelButton* fotoradar_ = nullptr;
    ImageButton* speedLimit_ = nullptr;
    LaneAssistant* lanes_ = nullptr;
    LabelButton* poiAvailable_ = nullptr;
};
