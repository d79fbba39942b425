// The map screen's reactions to GPS fixes, the fix state and the navigator's
// events, and the following operations they share with the controls.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/BitmapHandle.h"
#include "mapscreen/AdvertScreen.h"
#include "mapscreen/LaneAssistant.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapFollower.h"
#include "mapscreen/NaviPanel.h"
#include "mapscreen/Street.h"
#include "ui/Clepsydra.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/Panel.h"
#include "ui/StackPanel.h"

namespace {

// Turns each position fix, change of fix state and navigator event into changes of the map, the
// follower, the automatic zoom and the guidance widgets. A fix is read afresh through the
// services; while the state is 7 or 8 it refreshes the guidance, which then drives the widgets,
// the via-point check, recalculation, arrival and the zoom, and the follower moves last. Navigator
// events switch between browsing and guidance and arm or undo what the fix handler relies on:
// following, zoom activity and the drive watch. The handlers share that state through members, so
// the order of steps inside an event matters. The controls must have been built before events
// arrive, since many are used without a null check.
constexpr int32_t kManeuverDestination = 18;
constexpr int32_t kManeuverVia = 21;
constexpr int32_t kViaReachedMetres = 100;
constexpr int32_t kStateSimulation = 7, kStateGuidance = 8, kStateRouteShown = 6;
constexpr int32_t kStalledFixes = 3;
constexpr int32_t kMovingAwayMetres = 30;
constexpr int32_t kRecalcMin = 50, kRecalcMax = 200;
constexpr int32_t kFailedSizeHint = 22;
constexpr int kTileSize = 48;
constexpr double kFitMargin = 1.4;

// Indexed by zoom level, one entry for each of 0 to 31; TiltForZoomLevel clamps to the table's
// size, so entries may be changed freely but their positions carry the meaning.
constexpr std::array<int32_t, 32> kTiltTable = {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90,
                                                90, 45, 34, 32, 32, 25, 23, 0,  0,  0,  0,
                                                0,  0,  0,  0,  0,  0,  0,  0,  0,  0};

// Only a change of visibility lays the control out and paints it: the
// guidance shows the arrow's background again at every position update.
void ShowIfOn(UiElement* e, bool on) {
    if (e && e->IsVisible() != on) e->SetVisible(on);
}

}  // namespace

int32_t MainViewDlg::TiltForZoomLevel(int32_t index) {
    return kTiltTable[size_t(std::clamp<int32_t>(index, 0, int32_t(kTiltTable.size()) - 1))];
}

// The threshold is a sixth of a short segment but at least 20, and half of a long one but at most
// 20000. So 90 gives 20 (15 raised), 600 gives 100, 999 gives 166, 1000 jumps to 500, and 50000
// gives 20000.
int32_t MainViewDlg::ViaPointThreshold(int32_t segmentMetres) {
    if (segmentMetres > 999) return std::min(segmentMetres / 2, 20000);
    return std::max(segmentMetres / 6, 20);
}

void MainViewDlg::UpdateTilt() {
    if (map_) map_->SetTilt(TiltForZoomLevel(map_->GetZoomLevelIndex()));
}

void MainViewDlg::UpdateArrow() {
    ShowIfOn(manouverBkg_, false);
    ShowIfOn(arrowBkg_, true);
    if (arrowBtn_ && !arrowBtn_->IsVisible()) arrowBtn_->SetVisible(true);
    BitmapHandle image;
    services_.ManeuverImage(image);
    // This runs at every guided fix, so the icon is set only when the picture's handle differs
    // from the one shown.
    if (arrowBtn_ && image.Get() != arrowBtn_->GetIcon().Get()) arrowBtn_->SetIcon(image);
}

void MainViewDlg::SetStreetText(int textId) {
    if (street_) street_->SetTextById(textId);
}

// The map and the follower each keep their own following flag, so both are cleared together.
// Outside navigation only that and the hidden lanes are needed; the rest brings back the full tool
// bar with its stop button in place of the street display.
void MainViewDlg::StopFollowing() {
    map_->SetFollowVehicle(false);
    if (follower_) follower_->SetFollowing(false);
    ShowIfOn(lanes_, false);
    if (!Navigating()) return;
    SetToolbarExpanded(true);
    ShowToolbar(true, true);
    ShowIfOn(street_, false);
    ShowIfOn(streetMini_, false);
    if (autoZoom_) {
        // The scale on screen becomes the zoomer's normal one, so a later LeaveAutoZoom returns to
        // this scale and not to an older one.
        autoZoom_->SetNormalZoom(map_->GetScale());
        autoZoom_->SetActive(false);
    }
    SetUpdateIntervalForScale();
}

// Puts the map back to the zoomer's normal scale and switches the zoomer off. The scale is read
// before Reset, so the result does not depend on what Reset does to it.
void MainViewDlg::LeaveAutoZoom() {
    if (!autoZoom_) return;
    const int32_t z = autoZoom_->NormalZoom();
    autoZoom_->SetNormalZoom(z);
    autoZoom_->Reset();
    autoZoom_->SetActive(false);
    map_->SetScale(z);
    RepaintMap();
    InvalidateSelf();
}

// Replaces any earlier zoomer, and with it its normal zoom and active state. The new one starts
// from the map's present scale, or from 0 when there is no map.
void MainViewDlg::CreateAutoZoomer() {
    autoZoom_ = services_.NewAutoZoomer(map_ ? map_->GetScale() : 0);
}

// Ends a failed calculation: it restores the full notify rate and hides the clepsydra, both
// changed by event 1, and returns to the browsing layout. The stop button goes before the message,
// so it is not offered while the message is up.
void MainViewDlg::OnRouteFailed(int textId) {
    services_.SetFullRateNotify(true);
    if (stop_ && stop_->IsVisible()) stop_->SetVisible(false);
    ShowMessage(textId, -1, kTextOk, nullptr, -1, kFailedSizeHint, true);
    map_->HideRoute();
    if (maneuverOnRoute_) map_->HideNaviLayer();
    RepaintMap();
    SwitchLayout(0);
    ShowIfOn(clepsydra_, false);
}

void MainViewDlg::UpdateStreet(const MainViewRoad& road, const std::string& roadText) {
    // While a hold is pending, each guided fix uses up one count and leaves every street text, the
    // map's hidden label included, as it was. With a hold of 5, five fixes change nothing and the
    // sixth writes the road again.
    if (streetHold_ > 0) {
        --streetHold_;
        return;
    }
    street_->SetStreetName(road.street);
    street_->SetTownName(road.area);
    street_->SetRoadNumbers(road.numbers);
    street_->SetRoadId(road.idLow, road.idHigh);
    street_->SetPiquet(road.kilometrePost);
    map_->SetHiddenLabelText(roadText);
}

// Drops the first via point once it counts as reached, at most one per fix. The manoeuvre codes
// are tried first; the distance along the route's points serves only when no via manoeuvre is
// near.
void MainViewDlg::CheckViaPoints(const MainViewFix& fix, const MainViewGuidance& g) {
    if (!g.next.present) return;
    const bool viaNext = g.next.code == kManeuverVia && g.next.distance < kViaReachedMetres;
    // The second manoeuvre's distance counts from the first, so the two are added: 60 to the next
    // and 30 more to the via point make 90, which is under 100.
    const bool viaSecond = g.second.code == kManeuverVia &&
                           g.next.distance + g.second.distance < kViaReachedMetres;
    if (viaNext || viaSecond) {
        if (g.passedViaPoints > 0 && services_.CountExactViaPoints() >= g.passedViaPoints) {
            services_.RemoveFirstViaPoint();
        }
        // Returns even when nothing was removed, so the distance test below cannot act on the same
        // fix.
        return;
    }
    const std::vector<Location> via = services_.ViaPoints();
    if (via.empty() || via[0].exact) return;
    const float vx = float(via[0].x) * 1e-6f;
    const float vy = float(via[0].y) * 1e-6f;
    const double near = double(1e-6f);
    const std::vector<RoutePointDegrees> points = services_.RoutePoints();
    // Starts at 1 because the segment leading to the via point needs a preceding point. Only the
    // first matching route point is judged, as the loop returns after it.
    for (size_t i = 1; i < points.size(); ++i) {
        if (std::fabs(points[i].lon - vx) >= near || std::fabs(points[i].lat - vy) >= near) {
            continue;
        }
        const RoutePointDegrees here{fix.x * 1e-6, fix.y * 1e-6};
        const int32_t d = services_.RouteDistance(here, points[i]);
        const int32_t s = services_.RouteDistance(points[i - 1], points[i]);
        // The allowed distance grows with the segment before the point: after one of 600 metres
        // the vehicle must be closer than 100.
        if (d < ViaPointThreshold(s)) services_.RemoveFirstViaPoint();
        return;
    }
}

void MainViewDlg::HandleGpsPosition() {
    // During interaction with the map the whole fix is skipped, guidance included; the next one is
    // read afresh, so nothing queues up.
    if (!map_ || map_->IsInteractive()) return;
    const MainViewFix fix = services_.Fix();
    services_.SetDrawTime(map_->DrawTime());
    // Fix coordinates are whole millionths of a degree, so 21000000 becomes 21.0.
    map_->SetGpsPosition(fix.x * 1e-6, fix.y * 1e-6);
    const MainViewRoad road = services_.Road();
    const std::string roadText = road.street.empty() ? road.numbers : road.street;
    if (sign_) sign_->Update();
    const int32_t state = services_.NaviState();
    if (state == kStateSimulation || state == kStateGuidance) {
        MainViewGuidance& g = guidance_;
        // The reference is to the member, which keeps the latest guidance after this call. It is
        // cleared first so that no value from the previous fix survives where UpdateGuidance
        // leaves a field alone.
        g = MainViewGuidance();
        // For a compass course, 450 minus the course is the angle counted anticlockwise from east,
        // plus a full turn at times: north, 0, gives 450, the same as 90, and east, 90, gives 360.
        const bool model = services_.UpdateGuidance(fix.x, fix.y, fix.speedKmh, 450 - fix.course, g);
        CheckViaPoints(fix, g);
        UpdateStreet(road, roadText);
        UpdateArrow();
        arrowLbl_->SetText(g.distanceText);
        arrowUnit_->SetText(g.distanceUnit);
        if (NaviInfoTexts* texts = services_.PanelTexts()) naviPanel_->Update(*texts, fix.speedKmh);
        if (model) {
            const int32_t r = g.routeDistance;
            const int32_t n = g.roadDistance;
            // The stored distance is held within 50 to 200, so a setting of 10 acts as 50 and one
            // of 500 as 200.
            const int32_t w = std::clamp(
                Setting(SettingSection::Route, SettingKey::RecalculateDistance), kRecalcMin,
                kRecalcMax);
            // Announcements stop only when both hold: more than three stalled fixes and a route
            // farther away than the limit.
            if (!(g.stalledFixes > kStalledFixes && r > w)) services_.AnnounceProgress();
            // Leaving the route needs a road within the limit as well. With a limit of 50, a route
            // distance of 80 and a road distance of 10 count as left; with a road distance of 70
            // they do not.
            const bool leftRoute = r > w && w >= n;
            // The remaining distance grows on the route too, where the route
            // bends back near itself; a position on the route line is never
            // off it, only one beside it drives away.
            const bool movingAway = r > 0 &&
                                    g.currentRemaining - g.smallestRemaining >= kMovingAwayMetres &&
                                    g.stalledFixes > kStalledFixes;
            if (leftRoute || movingAway) {
                // With recalculation switched off nothing happens here, and the arrival test below
                // is still passed over for this fix.
                if (Setting(SettingSection::Route, SettingKey::Recalculate) != 0) {
                    services_.Recalculate(r);
                }
            } else if (g.next.code == kManeuverDestination && g.next.distance <= kArrivalMetres &&
                       state == kStateGuidance) {
                // Arrival ends guidance in state 8 only; a simulation, state 7, is not stopped
                // here.
                services_.StopNavigation();
            }
        }
        const int32_t scale = map_->GetScale();
        if (autoZoom_ && autoZoom_->IsActive() && !autoZoom_->IsSuspended() &&
            scale <= kAutoZoomMaxScale) {
            const int32_t z = autoZoom_->ComputeScale(g.next.distance, fix.speedKmh);
            // The zoomer answers the same scale for most fixes, and glides
            // by a few percent a fix on the way to a turn and away from it:
            // each new scale draws the whole map anew, so the map takes the
            // zoomer's scale once it differs by a step worth seeing, and its
            // normal scale at once.
            const bool zoom = z != scale && (std::abs(z - scale) * kAutoZoomStepDivisor >= scale ||
                                             z == autoZoom_->NormalZoom());
            // A forced update already requested, for instance by a regained fix, is kept; without
            // the check a fix with no zoom step would cancel it.
            if (!follower_->IsForcedUpdate()) follower_->SetForcedUpdate(zoom);
            if (zoom) {
                // Raised just around SetScale, so that code running inside that call can tell an
                // automatic change of scale from any other.
                autoZoomInProgress_ = true;
                map_->SetScale(z);
                autoZoomInProgress_ = false;
            }
        }
    } else {
        map_->SetHiddenLabelText(roadText);
    }
    // Under another dialog the follower rests, and a forced update stays pending until the map
    // screen is on top again.
    if (IsTopDialog() && follower_) {
        follower_->Update(fix.x, fix.y, fix.course);
        follower_->SetForcedUpdate(false);
    }
    // The state is read again because StopNavigation or Recalculate above may have changed it. The
    // watch lives only in state 6, the one event 6 arms it for.
    if (services_.NaviState() != kStateRouteShown) driveWatch_ = false;
    if (driveWatch_) {
        // Counts consecutive fixes at 5 km/h or more; one slower fix starts again from 0. The
        // message goes out on the 21st, once, since the watch is disarmed with it.
        driveCounter_ = fix.speedKmh < kDriveSpeedKmh ? 0 : driveCounter_ + 1;
        if (driveCounter_ > kDriveWatchFixes) {
            driveWatch_ = false;
            driveCounter_ = 0;
            PostMessage(kMsgNavigateFromHere, this);
        }
    }
}

// A fix state other than 0, 1 or 2 changes nothing. The flag announce governs only the prompt and
// forced update for a found fix; the prompt for a lost one depends on the screen being enabled,
// the state and no reconnection being under way.
void MainViewDlg::HandleGpsStatus(bool announce) {
    const MainViewFix fix = services_.Fix();
    const int32_t state = services_.NaviState();
    if (fix.fixState == 0) {
        if (IsEnabled() && state != 10 && state != 11 && !fix.reconnecting) {
            services_.PlayEventPrompt(kPromptFixLost, 1);
        }
        SetButtonState(pos_, 0);
        map_->SetFixColours(false);
        if (state == kStateGuidance) SetStreetText(kTextNoFix);
    } else if (fix.fixState == 1 || fix.fixState == 2) {
        SetButtonState(pos_, 1);
        map_->SetFixColours(true);
        street_->SetText("");
        if (announce) {
            // Stays set until the follower's next update in HandleGpsPosition, which clears it.
            follower_->SetForcedUpdate(true);
            if (state != kStateSimulation) services_.PlayEventPrompt(kPromptFixFound, 1);
        }
    } else {
        return;
    }
    RepaintMap();
    poiList_->ClearAll();
}

void MainViewDlg::FitRoute() {
    double west = 0, south = 0, east = 0, north = 0;
    if (!services_.RouteBounds(west, south, east, north)) return;
    const double cx = (west + east) / 2, cy = (south + north) / 2;
    // The width is measured along the box's middle latitude, because a degree of longitude spans
    // less ground away from the equator.
    const int32_t wide = map_->Distance(west, cy, east, cy);
    const int32_t high = map_->Distance(cx, south, cx, north);
    // Distance per 48-pixel tile, with two tiles left out as a border. A window 480 wide has 8
    // usable tiles, so a route 16000 wide needs 2000; if the height needs 1500, the larger wins
    // and the margin makes it about 2800.
    const int32_t a = wide / (Width() / kTileSize - 2);
    const int32_t b = high / (Height() / kTileSize - 2);
    map_->SetCentreAndScale(cx, cy, int32_t(std::max(a, b) * kFitMargin));
}

void MainViewDlg::OnNaviEvent(int32_t event) {
    const MainViewFix fix = services_.Fix();
    switch (event) {
        case 1: {
            // A promotion is taken only while the advert has no picture, so later calculations do
            // not fetch another over it.
            if (advert_->GetImage().Get() == nullptr) {
                BitmapHandle picture;
                uint32_t displayMs = 0;
                std::string sound;
                if (services_.TakePromotion(picture, displayMs, sound) && picture.Get()) {
                    advert_->SetDisplayTime(displayMs);
                    advert_->SetImage(picture);
                    advert_->SetVisible(true);
                    advert_->BringToFront();
                    advert_->InvalidateSelf();
                    UpdateNow();
                }
            }
            services_.SetFullRateNotify(false);
            ShowIfOn(clepsydra_, true);
            UpdateNow();
            break;
        }
        case 2:
            // Named after the end that lies off the roads; a calculation that
            // failed otherwise found no route.
            switch (services_.OffRoadRoutePoint()) {
                case MainViewServices::kOffRoadStart:
                    OnRouteFailed(428);
                    break;
                case MainViewServices::kOffRoadDestination:
                    OnRouteFailed(1290);
                    break;
                default:
                    OnRouteFailed(426);
                    break;
            }
            break;
        case 3:
            OnRouteFailed(426);
            break;
        case 4:
            OnRouteFailed(1290);
            break;
        case 5:
            services_.SetFullRateNotify(true);
            // Without guidance data the route is still drawn and the layout switched, but
            // following is not turned on.
            if (services_.HasNaviInfo()) {
                map_->SetFollowVehicle(true);
                follower_->SetFollowing(true);
                ShowIfOn(lanes_, true);
            }
            ShowIfOn(clepsydra_, false);
            if (NaviInfoTexts* texts = services_.PanelTexts()) {
                naviPanel_->Update(*texts, fix.speedKmh);
            }
            UpdateArrow();
            if (maneuverOnRoute_) {
                map_->HideNaviLayer();
                services_.ShowNaviLayer(*map_);
            }
            // The old route is removed before the new one is drawn, since this event also follows
            // a recalculation.
            map_->HideRoute();
            services_.ShowRoute(*map_);
            if (autoZoom_) {
                autoZoom_->Reset();
                autoZoom_->SetActive(
                    Setting(SettingSection::Extrapolation, SettingKey::AutoZoomerOn) != 0);
            }
            ShowIfOn(stop_, true);
            RepaintMap();
            poiList_->ClearAll();
            SwitchLayout(1);
            break;
        case 6:
            // Following must end before the map is fitted to the route, or the follower could pull
            // it back to the vehicle at the next fix.
            StopFollowing();
            FitRoute();
            driveWatch_ = true;
            driveCounter_ = 0;
            SetStreetText(kTextNoGps);
            break;
        case 7:
            // A simulation is started only with the port closed; either way the steps of event 8
            // follow.
            if (!fix.portOpen) services_.StartSimulation();
            [[fallthrough]];
        case 8:
            map_->SetFollowVehicle(true);
            follower_->SetFollowing(true);
            ShowIfOn(lanes_, true);
            if (Setting(SettingSection::Gps, SettingKey::GpsUsed) != 0) {
                if (services_.IsGpsUnavailable()) PostMessage(kMsgGuidanceWithoutGps, this);
                // Read anew, because the fix taken on entry is older than a simulation just
                // started.
                if (services_.Fix().fixState == 0) SetStreetText(kTextNoFix);
            } else {
                SetStreetText(kTextNoGps);
            }
            ShowIfOn(arrow_, true);
            Relayout(true);
            break;
        case 9:
            services_.SetFullRateNotify(false);
            ShowIfOn(clepsydra_, true);
            follower_->Update(fix.x, fix.y, fix.course);
            LeaveAutoZoom();
            break;
        case 10:
            services_.ResumeGps(Setting(SettingSection::Gps, SettingKey::GpsUsed) != 0);
            map_->HideRoute();
            if (maneuverOnRoute_) map_->HideNaviLayer();
            ShowIfOn(clepsydra_, false);
            poiList_->ClearAll();
            break;
        case 11:
            follower_->Update(fix.x, fix.y, fix.course);
            map_->MarkDirty();
            ShowIfOn(clepsydra_, false);
            map_->ShowRouteMarkers(services_.ViaPoints(), services_.Start(),
                                   services_.Destination());
            ShowIfOn(stop_, false);
            RepaintMap();
            // The browsing layout comes back before the update interval is set and the zoomer is
            // left, so the map returns to its normal scale in the layout it will be browsed in.
            SwitchLayout(0);
            SetUpdateIntervalForScale();
            LeaveAutoZoom();
            break;
        default:
            break;
    }
}

void MainViewDlg::OnRoutePointsChanged() {
    // During guidance the drawn route stays; only the browsing map swaps it for markers of the
    // changed points.
    if (layoutMode_ != 0) return;
    map_->HideRoute();
    map_->ShowRouteMarkers(services_.ViaPoints(), services_.Start(), services_.Destination());
}
