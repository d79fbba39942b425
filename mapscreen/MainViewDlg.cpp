/*
 * Builds the map screen from its controls and joins them to the services that supply position,
 * guidance and settings. Build creates everything once, either ahead of time through Prepare or
 * when the window is created, and registers the dialog as listener; OnClose takes most of those
 * registrations back, and the destructor the rest. Clicks arrive in OnControlEvent and map
 * movements in OnMapViewEvent, and both work on the same state: the map's mode, the follower and
 * the toolbar. SwitchLayout changes between the plain layout, mode 0, and the guidance layout.
 */
#include "mapscreen/MainViewDlg.h"

#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/Rect.h"
#include "maprender/MapRenderer.h"
#include "mapscreen/AdvertScreen.h"
#include "mapscreen/BatteryStatus.h"
#include "mapscreen/FotoradarDlg.h"
#include "mapscreen/LaneAssistant.h"
#include "mapscreen/ManouverDlg.h"
#include "mapscreen/MapDisplayApi.h"
#include "mapscreen/MapFollower.h"
#include "mapscreen/NaviPanel.h"
#include "mapscreen/RowStreet.h"
#include "mapscreen/StartUpDlg.h"
#include "mapscreen/Street.h"
#include "ui/Clepsydra.h"
#include "ui/DialogHost.h"
#include "ui/SkinManager.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/Panel.h"
#include "ui/StackPanel.h"

namespace {

// The unavailable-GPS message is shown at most once per run.
bool gpsMessagePosted = false;

constexpr int32_t kPlainSizeHint = 24;
constexpr int32_t kToolBarColumn = 2;

// Accepts null, so callers may name controls that have not been built yet.
void Show(UiElement* e, bool on) {
    if (e) e->SetVisible(on);
}

}  // namespace

// The remote-control server's view of this screen: the shared map-screen
// implementation over the dialog's map view and follower.
class MainViewDlg::MapDisplay : public MapScreenDisplay {
public:
    using MapScreenDisplay::MapScreenDisplay;
};

// The receiver's fix as the navigation panel asks for it: the arrival clock
// is shown only while there is one.
class MainViewDlg::PanelFix : public GpsFixStateSource {
public:
    explicit PanelFix(MainViewServices& services) : services_(services) {}
    int32_t FixState() const override { return services_.Fix().fixState; }

private:
    MainViewServices& services_;
};

// Creates no controls; they stay null until Build. The settings store may be null as well, and
// Setting and SetSetting allow for that.
MainViewDlg::MainViewDlg(MainViewServices& services, SettingsStore* settings)
    : Dialog("MainViewDlg", true), services_(services), settings_(settings) {}

MainViewDlg::~MainViewDlg() {
    if (lanes_) services_.RemoveLaneDisplay(lanes_);
    // After a normal close sign_ is already gone and this block is skipped; it matters for a
    // dialog destroyed without closing.
    if (sign_) {
        if (poiList_) sign_->RemoveSource(poiList_);
        sign_->RemoveSource(gpsLimits_.get());
    }
    if (map_) map_->RemoveListener(this);
    if (poiList_) poiList_->RemoveTextCallback(this);
    // A dialog built by Prepare is registered although it may never have been shown, so its
    // registrations are taken back here.
    if (registered_) OnClose();
    // Must follow OnClose, which withdraws display_ from the services: display_ was given the bare
    // pointer to this follower.
    follower_.reset();
    autoZoom_.reset();
    sign_.reset();
}

void MainViewDlg::ResetGpsMessageFlagForTests() { gpsMessagePosted = false; }

int32_t MainViewDlg::Setting(int32_t section, int32_t key) const {
    // Without a store every setting reads as 0, so a test for "not 0" or "equal to 1" comes out as
    // off.
    return settings_ ? settings_->GetInt(section, key) : 0;
}

void MainViewDlg::SetSetting(int32_t section, int32_t key, int32_t value) {
    if (settings_) settings_->SetInt(section, key, value);
}

bool MainViewDlg::Navigating() const {
    // These three states count as guidance: in them the position button restores the guidance view
    // and the expanded toolbar offers the stop button.
    const int32_t state = services_.NaviState();
    return state == 6 || state == 7 || state == 8;
}

void MainViewDlg::SetButtonState(LabelButton* button, int32_t state) {
    if (button) button->SetState(state);
}

void MainViewDlg::RepaintMap() {
    if (map_) map_->InvalidateSelf();
}

void MainViewDlg::FollowerUpdate() {
    if (!follower_) return;
    // Hands the follower the latest fix at once instead of waiting for the next position, after a
    // key or a movement of the idle map.
    const MainViewFix fix = services_.Fix();
    follower_->Update(fix.x, fix.y, fix.course);
}

// Needs both the street control and the map view. The box is relative to the map and its right and
// bottom edges are inclusive: a 240 by 40 line at (0, 200) over a map at (0, 0) gives {0, 200,
// 239, 239}. Hiding the line passes an empty box, so the names may use the space again.
void MainViewDlg::ShowStreet(bool show) {
    Show(street_, show);
    // The street line is written over the map: the map's names keep clear
    // of it.
    const ::Rect box{street_->X() - map_->X(), street_->Y() - map_->Y(),
                   street_->X() - map_->X() + street_->Width() - 1,
                   street_->Y() - map_->Y() + street_->Height() - 1};
    map_->Renderer().SetStreetLineBox(show ? box : ::Rect{0, 0, -1, -1});
}

// Shows exactly one of the two: the full street line, or the small button that brings it back. The
// stored setting decides, so the user's choice holds through layout changes.
void MainViewDlg::ShowStreetOrMini() {
    const bool names = Setting(SettingSection::Navigation, SettingKey::ShowStreetName) != 0;
    ShowStreet(names);
    Show(streetMini_, !names);
}

void MainViewDlg::SetUpdateIntervalForScale() {
    // A scale below the automatic zoom's limit asks for the fast interval; a missing map counts as
    // scale 0 and so gets the fast one too.
    const int32_t scale = map_ ? map_->GetScale() : 0;
    services_.SetUpdateInterval(scale < kAutoZoomMaxScale ? kFastUpdateMs : kSlowUpdateMs);
}

int MainViewDlg::OnCreate() {
    if (!built_) {
        Build();
    } else {
        // Made ahead: it is shown now, and laid out again only where the
        // window changed its size meanwhile.
        Attach(false);
        if (Width() != builtWidth_ || Height() != builtHeight_) SwitchLayout(layoutMode_);
    }
    ShowStartMenu();
    // The start menu is modal, so the timer is set only after the menu has ended.
    SetTimer(kTimerMs, this);
    return 0;
}

void MainViewDlg::Prepare() {
    DialogHost* host = DialogHost::Current();
    // Needs a dialog host for the size, and does nothing the second time. Where it returns early,
    // OnCreate does the building.
    if (built_ || host == nullptr) return;
    // The size must be set before Build, which lays the controls out by it and records it for the
    // comparison in OnCreate.
    SetSize(host->Width(), host->Height());
    Build();
    // Its layers are loaded at once rather than on the decoder's thread: the
    // picture is whole when it first shows.
    map_->DrawAhead();
}

void MainViewDlg::Build() {
    built_ = true;
    // Redrawing stays suspended beyond the end of Build; ShowStartMenu resumes it when the menu
    // has ended.
    SuspendRedraw();
    const MapViewServices viewServices = services_.ViewServices();
    MapManager* manager = viewServices.manager;

    // The map view first: the other controls lie over it.
    map_ = new MapView("", MapView::kViewId, services_.LayerSet(), "MapView", true, true,
                       viewServices);
    if (manager) manager->AddPoiVisibilityListener(map_);
    map_->SetRect({0, 0, 240, 240});
    map_->Set3D(Setting(SettingSection::Map, SettingKey::MapView3D) == 1);
    map_->SetNorthButtonVisible(Setting(SettingSection::Map, SettingKey::MapShowCompass) == 1);
    map_->SetMode(MapView::kModeIdle);
    // follower_ is still null here, so the report of the idle mode has no following to stop.
    OnMapViewEvent(MapView::kNotifyMode);
    map_->SetVisible(true);
    map_->AddListener(static_cast<MapViewListener*>(this));
    map_->ShowTrafficJams(Setting(SettingSection::Map, SettingKey::MapShowTrafficEvents) != 0);

    auto button = [this](int id, const char* name, bool listen) {
        auto* b = new LabelButton("", id, name);
        if (listen) b->AddListener(this);
        return b;
    };
    arrow_ = new Panel("", -1, "Arrow");
    toolBar_ = new StackPanel("", kToolBarId, kToolBarColumn, "MapToolBar");

    manouverBkg_ = button(-1, "ManouverBkg", false);
    manouverBkg_->SetEnabled(false);
    menu_ = button(kMenuId, "Menu", true);
    menu_->SetVisible(true);
    expand_ = button(kExpandId, "Expand", true);
    expand_->SetVisible(true);
    pos_ = button(kPosId, "Pos", true);
    pos_->SetVisible(true);
    pos_->SetCycleStates(false);
    stop_ = button(kStopId, "Stop", true);
    advert_ = new AdvertScreen("", kAdvertId, 1, "AdvertScreen");
    advert_->AddListener(this);
    advert_->SetAutoSize(true);
    advert_->SetAlignment(18);
    AddChild(advert_);
    // One setting chooses between two buttons: 2 shows the trace button, 1 the Fotoradar button,
    // any other value neither.
    const int32_t logsAndPois = Setting(SettingSection::Map, SettingKey::MapUserPoiAndGPSLogs);
    traceInit_ = button(kTraceInitId, "TraceInit", true);
    traceInit_->SetVisible(logsAndPois == 2);
    // The two empty texts give the button its two states, which SetState then selects: 1 while a
    // log is being written, otherwise 0.
    traceInit_->AddStateText("");
    traceInit_->AddStateText("");
    traceInit_->SetState(services_.IsLogging() ? 1 : 0);
    // A second registration, through the base class: the map's control events then reach
    // OnControlEvent under kViewId, which passes them to OnMapViewEvent.
    map_->UiElement::AddListener(static_cast<ControlListener*>(this));
    street_ = new Street();
    street_->AddListener(this);
    street_->SetLongPress(true);
    street_->SetStyleTable(RowRoadSignStyles());
    streetMini_ = new ImageButton("", kStreetMiniId, "StreetMini");
    streetMini_->AddListener(this);
    streetMini_->SetAutoSize(true);
    streetMini_->SetLabelMultiline(false);
    arrowBox_ = button(-1, "ArrowBoxBtn", false);
    arrowBox_->SetVisible(true);
    arrowBtn_ = new ImageButton("", kArrowId, "ArrowBtn");
    arrowBtn_->AddListener(this);
    arrowBtn_->SetAutoSize(true);
    arrowBtn_->SetVisible(true);
    arrowBkg_ = new ImageButton("", -1, "ArrowBkg");
    arrowBkg_->SetVisible(true);
    arrowBkg_->SetEnabled(false);
    arrowLbl_ = new Label("", "ArrowLbl");
    arrowLbl_->SetVisible(true);
    arrowUnit_ = new Label("", "ArrowLblUnit");
    arrowUnit_->SetVisible(true);
    naviPanel_ = new NaviPanel();
    naviPanel_->SetSettings(settings_);
    // The panel gets only a bare pointer; the dialog owns the fix source and has to keep it for as
    // long as the panel may ask.
    panelFix_ = std::make_unique<PanelFix>(services_);
    naviPanel_->SetFixSource(panelFix_.get());
    // The follower works on the map view through a bare pointer, so it can be made only after the
    // map and must not outlive it.
    follower_ = std::make_unique<MapFollower>(map_, services_.NewHeadingFilter(),
                                              services_.Vehicle(), settings_);
    view_ = button(kViewId, "View", true);
    view_->SetVisible(true);
    view_->AddStateText("");
    view_->AddStateText("");
    snd_ = button(kSndId, "Snd", true);
    snd_->SetVisible(true);
    snd_->AddStateText("");
    snd_->AddStateText("");
    button60001_ = button(60001, "", true);
    button60001_->SetAutoRepeat(true);
    button60002_ = button(60002, "", true);
    button60002_->SetAutoRepeat(true);
    unnamedLabel_ = new Label("", "");
    unnamedLabel_->SetAutoSize(true);
    battery_ = new BatteryStatus("", -1, "BatteryStatus");
    battery_->SetAutoSize(true);
    battery_->SetEnabled(false);
    clepsydra_ = new Clepsydra("", -1);
    poiList_ = new PoiList("", kPoiListId, 2, "PoiList", services_.PoiList(),
                           services_.PoiWarner());
    poiList_->AddListener(this);
    poiList_->SetVisible(true);
    // Apart from its clicks the list reports texts to the dialog; this second registration is
    // taken back in the destructor.
    poiList_->AddTextCallback(this);
    screenshot_ = button(kScreenshotId, "Screenshot", true);
    fotoradar_ = button(kFotoradarId, "Fotoradar", true);
    fotoradar_->SetVisible(logsAndPois == 1);
    speedLimit_ = SpeedLimitSign::NewSignButton();
    lanes_ = new LaneAssistant();
    lanes_->SetVisible(true);
    lanes_->SetAutoSize(false);
    // The services do not own the lane strip. The destructor has to remove it, since OnClose
    // leaves this registration in place.
    services_.AddLaneDisplay(lanes_);
    poiAvailable_ = button(kPoiAvailableId, "POIAvailable", true);
    poiAvailable_->SetVisible(Setting(SettingSection::Automate, SettingKey::POIOnlineAccess) != 0 &&
                              Setting(SettingSection::Automate, SettingKey::POINewAvailable) != 0);

    // Later children lie over earlier ones, so the box and the arrow's background go in before the
    // arrow button.
    for (UiElement* e :
         {static_cast<UiElement*>(arrowBox_), static_cast<UiElement*>(arrowBkg_),
          static_cast<UiElement*>(arrowBtn_), static_cast<UiElement*>(manouverBkg_),
          static_cast<UiElement*>(arrowLbl_), static_cast<UiElement*>(arrowUnit_)}) {
        arrow_->AddChild(e);
    }
    for (LabelButton* b : {expand_, pos_, snd_, view_, stop_}) toolBar_->AddChild(b);
    toolBar_->SetVisible(true);
    SetToolbarExpanded(true);

    // The sign drives the speedLimit_ button and asks its two sources through bare pointers. The
    // button, the list and gpsLimits_ must therefore exist first, and the sources are removed
    // again before the sign is destroyed.
    sign_ = std::make_unique<SpeedLimitSign>(speedLimit_);
    sign_->SetMode(Setting(SettingSection::Map, SettingKey::MapShowSpeedWarnings));
    gpsLimits_ = std::make_unique<GpsSpeedLimitSource>(services_.RoadSpeed());
    sign_->AddSource(poiList_);
    sign_->AddSource(gpsLimits_.get());

    for (UiElement* e : {static_cast<UiElement*>(map_), static_cast<UiElement*>(street_),
                         static_cast<UiElement*>(streetMini_),
                         static_cast<UiElement*>(naviPanel_), static_cast<UiElement*>(arrow_),
                         static_cast<UiElement*>(menu_), static_cast<UiElement*>(button60002_),
                         static_cast<UiElement*>(button60001_),
                         static_cast<UiElement*>(unnamedLabel_),
                         static_cast<UiElement*>(battery_), static_cast<UiElement*>(toolBar_),
                         static_cast<UiElement*>(poiList_), static_cast<UiElement*>(screenshot_),
                         static_cast<UiElement*>(fotoradar_),
                         static_cast<UiElement*>(speedLimit_),
                         static_cast<UiElement*>(traceInit_), static_cast<UiElement*>(lanes_),
                         static_cast<UiElement*>(poiAvailable_)}) {
        AddChild(e);
    }

    // Comes after all the controls have been made, because the reactions to position, settings and
    // map changes work on them.
    services_.AddListeners(this, this, this);
    if (settings_) settings_->AddObserver(this);
    if (manager) manager->AddMapSetListener(this);
    display_ = std::make_unique<MapDisplay>(*map_, follower_.get());
    services_.AddMapDisplay(display_.get());
    // From here on OnClose has something to undo; without this flag it returns at once.
    registered_ = true;

    CreateAutoZoomer();
    ApplySettings();
    shown3D_ = Setting(SettingSection::Map, SettingKey::MapView3D) != 0;
    SwitchLayout(layoutMode_);
    const int32_t fix = services_.Fix().fixState;
    // Fix states 1 and 2 count as having a position; every other value puts the button in state 0
    // and takes the map's fix colours away.
    SetButtonState(pos_, fix == 1 || fix == 2 ? 1 : 0);
    map_->SetFixColours(fix == 1 || fix == 2);
    // Added last, so that it lies over the other controls.
    AddChild(clepsydra_);
    battery_->SetVisible(true);
    UpdateTilt();
    // OnCreate compares these with the window's size to decide whether a dialog built ahead has to
    // be laid out again.
    builtWidth_ = Width();
    builtHeight_ = Height();
}

void MainViewDlg::ShowStartMenu() {
    StartUpDlg menu(settings_, services_.SubDialogs());
    const int code = menu.DoModal();
    // When the window was closed from within the menu, the same end code is passed on and this
    // dialog closes too, without resuming the redraw or starting a calculation.
    if (code == kEndWindowClosed) {
        SetEndCode(kEndWindowClosed);
        Close();
        return;
    }
    // With kEndPassedUp the redraw is left as it is; every other outcome shows the map again.
    if (code != StartUpDlg::kEndPassedUp) ResumeRedraw();
    // A route calculation asked for in the menu runs only now, after the menu has ended.
    if (services_.HasRequestedCalculation()) services_.RunRequestedCalculation();
}

// Only records the state and turns the expand button's face: 0 when expanded, 1 when collapsed.
// The other buttons change when ShowToolbar is called afterwards.
void MainViewDlg::SetToolbarExpanded(bool on) {
    toolbarExpanded_ = on;
    if (expand_) {
        // The method is called again on every click, so the two states are added only while they
        // are missing.
        if (expand_->StateCount() < 2) {
            expand_->AddStateText("");
            expand_->AddStateText("");
        }
        expand_->SetState(on ? 0 : 1);
    }
}

// Hiding touches the container alone. Showing sets each button anew: the expand button in any
// case, the others only while expanded, and the stop button only if the caller asks for it as
// well.
void MainViewDlg::ShowToolbar(bool show, bool withStop) {
    if (!toolBar_) return;
    if (!show) {
        toolBar_->SetVisible(false);
        return;
    }
    toolBar_->SetVisible(true);
    Show(expand_, true);
    Show(pos_, toolbarExpanded_);
    Show(snd_, toolbarExpanded_);
    Show(view_, toolbarExpanded_);
    Show(stop_, toolbarExpanded_ && withStop);
}

void MainViewDlg::SwitchLayout(int mode) {
    layoutMode_ = mode;
    // Puts the menu button in the lower left corner, by the dialog's current height.
    if (menu_) menu_->SetPos(4, Height() - menu_->Height());
    if (mode == 0) {
        SetLayoutName("MainViewDlg");
        BindLayout();
        // The relayout gives the map its new size, so it has to come before the anchor, which is
        // half of that size: (120, 120) for a map of 240 by 240.
        Relayout(true);
        map_->SetRotateButtonsVisible(
            Setting(SettingSection::Map, SettingKey::RotateButtonsVisible) != 2);
        map_->SetCentreAnchor({map_->Width() / 2, map_->Height() / 2});
        map_->SetVehicleFloor(-1);
        ShowStreet(false);
        Show(streetMini_, false);
        Show(arrow_, false);
        Show(naviPanel_, false);
        ShowToolbar(true, false);
        return;
    }
    SetLayoutName("MainViewDlg_Navi");
    BindLayout();
    map_->SetRotateButtonsVisible(false);
    naviPanel_->Refresh();
    ShowStreetOrMini();
    Show(naviPanel_, true);
    ShowToolbar(false, false);
    Relayout(true);
    // Placed after the relayout: the guidance layout's map is shorter.
    map_->SetCentreAnchor({map_->Width() / 2, map_->Height() - map_->Height() / 3});
    // The street line runs across the map's foot under the car.
    map_->SetVehicleFloor(street_->Y() - map_->Y());
    // Visibility does not change here. The call computes the street line's box again, because
    // ShowStreetOrMini did so with the positions from before the relayout.
    ShowStreet(street_->IsVisible());
    // Pairs with the push below, so that choosing this layout repeatedly does not pile up saved
    // modes.
    map_->PopMode();
    map_->SetMode(MapView::kModeFollow);
    OnMapViewEvent(MapView::kNotifyMode);
    map_->PushMode();
}

void MainViewDlg::OnControlEvent(UiElement* sender, int code) {
    if (!sender) return;
    // The buttons also tell their press and release; only the click acts,
    // except on the street control, the map view and the POI list, which
    // have codes of their own.
    const int id = sender->Id();
    if (id != kStreetId && id != MapView::kViewId && id != kPoiListId && code != 1) return;
    switch (id) {
        case kMenuId:
            ShowStartMenu();
            break;
        case kPosId:
            // The map view and the follower each keep their own following state, and both must be
            // switched on. During guidance the code below also undoes what moving the map had
            // changed: the mode, the toolbar, the street line and the automatic zoom.
            map_->SetFollowVehicle(true);
            follower_->SetFollowing(true);
            Show(lanes_, true);
            if (Navigating()) {
                map_->SetMode(MapView::kModeFollow);
                OnMapViewEvent(MapView::kNotifyMode);
                ShowToolbar(false, false);
                ShowStreetOrMini();
                if (autoZoom_) {
                    autoZoom_->SetActive(
                        Setting(SettingSection::Extrapolation, SettingKey::AutoZoomerOn) != 0);
                }
            }
            break;
        case kStopId:
            // With the setting other than 0 guidance stops without a question. Otherwise only the
            // first button, result 0, goes on; any other answer keeps the guidance.
            if (Setting(SettingSection::Automate, SettingKey::StopClickStopAndDelete) == 0 &&
                ShowMessage(kTextStopGuidance, kTextYes, kTextNo, nullptr, kCaptionStopGuidance,
                            kPlainSizeHint, true) != 0) {
                break;
            }
            services_.StopNavigation();
            break;
        case kExpandId:
            if (toolbarExpanded_) {
                SetToolbarExpanded(false);
                ShowToolbar(true, false);
            } else {
                SetToolbarExpanded(true);
                ShowToolbar(true, Navigating());
            }
            break;
        case kStreetId:
            // Code 4 switches the town name on or off; code 2 folds the line into the small button
            // and stores that, so the next layout change keeps it folded.
            if (code == 4) {
                street_->SetShowTown(!street_->IsTownShown());
            } else if (code == 2) {
                SetSetting(SettingSection::Navigation, SettingKey::ShowStreetName, 0);
                ShowStreet(false);
                Show(streetMini_, true);
            }
            break;
        case kStreetMiniId:
            SetSetting(SettingSection::Navigation, SettingKey::ShowStreetName, 1);
            ShowStreet(true);
            Show(streetMini_, false);
            break;
        case kArrowId:
        case kArrowAltId:
            if (Setting(SettingSection::Navigation, SettingKey::ManouverPanelOnArrowClick) != 0) {
                ManouverDlg page(settings_, services_.ManeuverPage(), services_.SubDialogs());
                page.DoModal();
            }
            break;
        case kViewId: {
            bool on = !shown3D_;
            // 3D is refused when the map does not offer it; the button and the setting then both
            // go to the flat view.
            if (on && !shown3D_ && !services_.MapOffers3D()) on = false;
            shown3D_ = on;
            SetButtonState(view_, on ? 1 : 0);
            SetSetting(SettingSection::Map, SettingKey::MapView3D, on ? 1 : 0);
            const int32_t course = services_.Fix().course;
            // The flat view is turned to the course only when MapOrientation is 1 or more, and
            // otherwise stays at 0; the 3D view takes the course regardless.
            if (!on) {
                map_->SetRotation(
                    Setting(SettingSection::Map, SettingKey::MapOrientation) < 1 ? 0 : course);
            } else {
                map_->SetRotationDegrees(course);
            }
            map_->Set3D(Setting(SettingSection::Map, SettingKey::MapView3D) == 1);
            UpdateTilt();
            if (settings_) settings_->NotifySectionChanged(SettingSection::Map);
            break;
        }
        case kSndId:
            if (snd_) {
                // Flips the button's state into the setting: state 0 stores 1 and state 1 stores
                // 0.
                SetSetting(SettingSection::SoundVideo, SettingKey::VoiceEnabled,
                           snd_->CurrentState() ^ 1);
            }
            break;
        case kScreenshotId:
            // There is no picture to copy at this point, so the request is only noted; PaintTo
            // fulfils it after the next painting.
            screenshotRequested_ = true;
            InvalidateSelf();
            break;
        case kFotoradarId: {
            FotoradarDlg radar(settings_, services_.SpeedCameras());
            const MainViewFix fix = services_.Fix();
            radar.SetPosition(fix.x, fix.y, fix.course);
            if (radar.DoModal() == kEndOk) {
                map_->MarkDirty();
                InvalidateSelf();
            }
            break;
        }
        case kTraceInitId:
            GpsLogToggle(true);
            break;
        case kPoiAvailableId:
            // Cleared before the merge, since OnLayout reads this setting and would otherwise show
            // the button again.
            SetSetting(SettingSection::Automate, SettingKey::POINewAvailable, 0);
            poiAvailable_->SetVisible(false);
            poiAvailable_->SetEnabled(false);
            services_.MergeCsvFile("gddkia.csv");
            break;
        case kPoiListId: {
            PoiList::EventKey event;
            // The action runs only when an event is selected. Its position is passed in
            // millionths: 21.5 becomes 21500000.
            if (poiList_->GetSelectedEvent(event) &&
                services_.RunTrafficEventAction(event.objectId, int32_t(event.x * 1e6),
                                                int32_t(event.y * 1e6)) == 6) {
                poiList_->ClearAll();
            }
            break;
        }
        case MapView::kViewId:
            OnMapViewEvent(code);
            break;
        case kAdvertId: {
            BitmapHandle none;
            advert_->SetImage(none);
            advert_->SetVisible(false);
            advert_->SetDisplayTime(0);
            advert_->InvalidateSelf();
            // Paints immediately, so the advert disappears without waiting for the next regular
            // redraw.
            UpdateNow();
            break;
        }
        default:
            break;
    }
}

void MainViewDlg::ToggleGpsLog() { GpsLogToggle(false); }

void MainViewDlg::GpsLogToggle(bool touchButton) {
    (void)touchButton;  // the button's state follows the outcome either way
    if (!services_.Fix().portOpen) {
        // Each refusal sets the button back to state 0 before its message, because the message
        // waits for the user and the button would show the wrong state meanwhile.
        SetButtonState(traceInit_, 0);
        ShowMessage(kTextPortClosed, kTextOk, -1, nullptr, kCaptionPortClosed, kPlainSizeHint,
                    true);
        return;
    }
    // The same call ends a running log, so the checks for space and for a new file apply only to
    // starting one.
    if (services_.IsLogging()) {
        services_.StopLog();
        if (settings_) settings_->NotifySectionChanged(SettingSection::GPSLogger);
        return;
    }
    // Exactly kMinLogSpace free is still too little.
    if (services_.LogSpaceFree() <= kMinLogSpace) {
        SetButtonState(traceInit_, 0);
        ShowMessage(kTextNoLogSpace, kTextOk, -1, nullptr, -1, kPlainSizeHint, true);
        return;
    }
    const std::string path = services_.StartLog();
    if (path.empty()) {
        SetButtonState(traceInit_, 0);
        ShowMessage(kTextLogFailed, kTextOk, -1, nullptr, -1, kPlainSizeHint, true);
        return;
    }
    // The new log's own path, so that the settings reaction can show it.
    if (settings_) {
        // The path is stored before the notifications, so that observers reading it find the new
        // log.
        settings_->SetString(SettingSection::GPSLogger, SettingKey::LogPath, path);
        settings_->NotifyKeyChanged(SettingSection::GPSLogger, SettingKey::LogPath);
        settings_->NotifySectionChanged(SettingSection::GPSLogger);
    }
}

void MainViewDlg::StoreMapState() {
    if (!settings_ || !map_) return;
    settings_->SetDouble(SettingSection::MapState, SettingKey::MapCenterX, map_->GetCentreX());
    settings_->SetDouble(SettingSection::MapState, SettingKey::MapCenterY, map_->GetCentreY());
    // The scale is stored in thousands: a scale of 2500 is saved as about 2.5.
    settings_->SetDouble(SettingSection::MapState, SettingKey::MapZoom,
                         double(float(map_->GetScale()) * 0.001f));
}

// Mode and rotation reports return early; only a movement goes on to the switch and ends with the
// map state being stored.
void MainViewDlg::OnMapViewEvent(int code) {
    if (code == MapView::kNotifyMode) {
        if (map_->GetMode() == MapView::kModeIdle && follower_) StopFollowing();
        return;
    }
    if (code == MapView::kNotifyRotation) {
        StopFollowing();
        return;
    }
    if (code != MapView::kNotifyMoved) return;
    switch (map_->GetMode()) {
        case MapView::kModeIdle:
            StopFollowing();
            FollowerUpdate();
            break;
        case MapView::kModeZoomBox:
        case 2:
            StopFollowing();
            break;
        case MapView::kModeFollow:
            // A visible navigation panel means the guidance view is showing. Moving the map there
            // leaves guidance running but frees the map: it goes idle, the toolbar appears with
            // the stop button and the street names disappear. The position button leads back.
            if (naviPanel_->IsVisible()) {
                map_->SetMode(MapView::kModeIdle);
                // This nested call finds the idle mode and stops the following.
                OnMapViewEvent(MapView::kNotifyMode);
                ShowToolbar(true, true);
                ShowStreet(false);
                Show(streetMini_, false);
                // The scale at this moment becomes the automatic zoom's normal one.
                if (autoZoom_) autoZoom_->SetNormalZoom(map_->GetScale());
                SetUpdateIntervalForScale();
            }
            break;
        case MapView::kModeSelection: {
            double lon = 0, lat = 0, w = 0, s = 0, e = 0, n = 0;
            double sx = 0, sy = 0;
            map_->GetSelectionPosition(sx, sy);
            lon = sx;
            lat = sy;
            map_->InvalidateSelf();
            map_->GetVisibleBounds(w, s, e, n);
            const int ran = services_.RunMapPointAction(lon, lat, w, s, e, n);
            // A negative result skips the redraw and the calculation; the map state is stored in
            // either case.
            if (ran >= 0) {
                if (!RedrawEnabled()) ResumeRedraw();
                if (services_.HasRequestedCalculation()) services_.RunRequestedCalculation();
                map_->SetScale(map_->GetScale());
                map_->InvalidateSelf();
            }
            break;
        }
        default:
            break;
    }
    StoreMapState();
}

void MainViewDlg::OnPostedMessage(int code) {
    if (code == kMsgGpsUnavailable) {
        ShowMessage(kTextGpsUnavailable, kTextOk, -1, nullptr, kCaptionGpsUnavailable,
                    kPlainSizeHint, true);
    } else if (code == kMsgGuidanceWithoutGps) {
        ShowMessage(kTextGpsUnavailable, kTextOk, -1, nullptr, kCaptionGpsUnavailable, 24, true);
    } else if (code == kMsgNavigateFromHere) {
        // Result 0 is the first button, yes; any other answer starts nothing.
        if (ShowMessage(kTextNavigateFromHere, kTextYes, kTextNo, nullptr,
                        kCaptionNavigateFromHere, kPlainSizeHint, true) == 0) {
            // A temporary label that is never shown; it only turns the text number into the string
            // used as the name of the start.
            Label label("", "");
            label.SetTextById(kTextGpsPosition);
            services_.NavigateFromGpsPosition(label.Text());
        }
    }
}

void MainViewDlg::OnTimer() {
    // Runs at every tick, even while the dialog is disabled; only the message below waits until it
    // is enabled.
    services_.DeviceStep();
    if (!IsEnabled()) return;
    if (Setting(SettingSection::Gps, SettingKey::GpsUsed) != 0 && services_.IsGpsUnavailable() &&
        !gpsMessagePosted) {
        // The flag is set only if the message was queued, so a failed post is tried again at the
        // next tick. Posting also keeps the modal box out of the timer call.
        if (PostMessage(kMsgGpsUnavailable, this)) gpsMessagePosted = true;
    }
}

void MainViewDlg::OnKey(uint32_t key) {
    if (map_) map_->OnKey(key);
    FollowerUpdate();
    // Comes last because the menu is modal: the map and the follower have dealt with the key
    // before it opens.
    if (key == kMenuKey) ShowStartMenu();
}

void MainViewDlg::OnBack() { ShowStartMenu(); }

void MainViewDlg::UpdateBars() {
    if (!map_) return;
    // Every binding of the layout comes here, the push's binding right after
    // the screen bound itself too: the map's names and looks are renewed
    // when the skin or the day or night style changed since, not to throw
    // away the picture drawn for an equal one.
    const SkinManager* skins = SkinManager::Current();
    std::string look = skins != nullptr ? skins->CurrentSkinName() : std::string();
    // Added even without a skin manager, so the key always tells day from night.
    look += map_->IsNight() ? " night" : " day";
    if (look == mapLook_) return;
    mapLook_ = std::move(look);
    map_->ResetLabels();
    map_->RefreshDayNight();
}

void MainViewDlg::OnLayout() {
    if (!map_) return;
    RepaintMap();
    if (clepsydra_) {
        // Centres it: a width of 32 in a dialog of 240 gives x = 104.
        clepsydra_->SetPos(Width() / 2 - clepsydra_->Width() / 2,
                           Height() / 2 - clepsydra_->Height() / 2);
    }
    if (battery_) battery_->Relayout(false);
    UpdateTilt();
    SetButtonState(view_, shown3D_ ? 1 : 0);
    const int32_t fix = services_.Fix().fixState;
    SetButtonState(pos_, fix == 1 || fix == 2 ? 1 : 0);
    map_->SetFixColours(fix == 1 || fix == 2);
    const bool poisNew = Setting(SettingSection::Automate, SettingKey::POIOnlineAccess) != 0 &&
                         Setting(SettingSection::Automate, SettingKey::POINewAvailable) != 0;
    Show(poiAvailable_, poisNew);
    // A click on the button disables it as well as hiding it, so both have to be restored when new
    // POIs are available again.
    if (poiAvailable_) poiAvailable_->SetEnabled(poisNew);
}

void MainViewDlg::PaintTo(Bitmap& target, const UiRect& clip) {
    Dialog::PaintTo(target, clip);
    // Comes after the base class has painted, so that target already holds the controls.
    if (screenshotRequested_) TakeScreenshot(target);
}

int MainViewDlg::OnClose() {
    // Both the closing window and the destructor come here; the flag lets the work happen only
    // once.
    if (!registered_) return 1;
    registered_ = false;
    // The map's position and scale are saved first, while the view and the settings are still
    // connected.
    StoreMapState();
    services_.RemoveListeners(this, this, this);
    const MapViewServices viewServices = services_.ViewServices();
    if (viewServices.manager) viewServices.manager->RemoveMapSetListener(this);
    if (settings_) settings_->RemoveObserver(this);
    if (sign_) {
        // The sources are withdrawn before the sign ends. Resetting sign_ also tells the
        // destructor that this has been done.
        sign_->RemoveSource(poiList_);
        sign_->RemoveSource(gpsLimits_.get());
        sign_.reset();
    }
    // The display refers to the map and the follower, so the services must let go of it before
    // either is destroyed.
    services_.RemoveMapDisplay(display_.get());
    if (viewServices.manager) viewServices.manager->RemovePoiVisibilityListener(map_);
    map_->ShowTrafficJams(false);
    return 1;
}
