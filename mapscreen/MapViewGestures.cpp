// The map view under the pointer, the keys and its tool buttons: panning,
// the selection marker and the zoom box, zooming, rotation and tilt.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "maprender/MapRenderer.h"
#include "maprender/ViewTransform3D.h"
#include "mapscreen/MapView.h"
#include "mapscreen/VehicleMarker.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/LabelButton.h"

namespace {

// With both offsets at 10 pixels the sum is 10*10 + 10*10 = 200 and still a tap; 15 pixels along
// one axis gives 225 and is a drag.
constexpr int32_t kDeadZone = 200;  // squared pixels a tap may wander
constexpr uint32_t kDoubleClickMs = 300;
constexpr int32_t kSelBoxFace = 708, kZoomBoxFace = 709;
constexpr int32_t kRotationStep = 4, kTiltStep = 2;
constexpr int kClick = 1, kPressed = 3, kReleased = 4;
constexpr uint32_t kKeyZoomOut = uint32_t(platform::kZoomOutKey),
                   kKeyZoomIn = uint32_t(platform::kZoomInKey);
constexpr uint32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
constexpr int32_t kGuidanceStates[2] = {7, 8};

// The last pen-up that was not a selection click, shared by all views.
uint32_t g_lastPenUp = 0;

// Leaves the distance squared, so no root is needed; compare it only with squared limits such as
// kDeadZone.
int32_t SquaredDistance(UiPoint a, int32_t x, int32_t y) {
    const int32_t dx = x - a.x, dy = y - a.y;
    return dx * dx + dy * dy;
}

}  // namespace

// Ends the interactive phase that a held zoom or rotate button began. The flag drops before
// UpdateNow so that this draw is already a non-interactive one, and the timer stops itself so that
// it acts once for each start.
void MapView::CommitTimer::OnTimer() {
    view_.SetInteractive(false);
    view_.StopCommitTimer();
    view_.UpdateNow();
}

// Clears the widget and selShown_ together, because SelBoxShown counts the marker as shown while
// either is set.
void MapView::SelBoxTimer::OnTimer() {
    view_.selBox_->SetVisible(false);
    view_.selShown_ = false;
    if (view_.services_.timers != nullptr) view_.services_.timers->Stop(this);
    // A marker left on the screen until some later redraw looks like one
    // that can still be tapped, but a tap there only places a new one.
    view_.Repaint();
}

// Without a settings store every setting reads as 0, so callers take whatever branch 0 selects,
// such as the flat view in ToggleNorth.
int32_t MapView::Setting(int32_t section, int32_t key) const {
    return services_.settings != nullptr ? services_.settings->GetInt(section, key) : 0;
}

void MapView::StartCommitTimer() {
    if (services_.timers != nullptr) services_.timers->Start(&commit_, kCommitMs);
}

void MapView::StopCommitTimer() {
    if (services_.timers != nullptr) services_.timers->Stop(&commit_);
}

// Stopping first makes the countdown start afresh, so each use of the marker gives it the full
// delay. The setting is multiplied by 1000 for the timer: 5 becomes 5000.
void MapView::RestartSelBoxTimer() {
    if (services_.timers == nullptr) return;
    services_.timers->Stop(&selTimer_);
    services_.timers->Start(&selTimer_,
                            Setting(SettingSection::Map, SettingKey::MapPointerDelay) * 1000);
}

void MapView::SetSelBoxFace(int32_t image) {
    BitmapHandle face;
    Button::SkinImage(face, image);
    selBox_->SetImage(face);
}

// The two flags can differ: a held zoom button hides the widget but leaves selShown_ set, so that
// the release can bring the marker back.
bool MapView::SelBoxShown() const { return selShown_ || selBox_->IsVisible(); }

bool MapView::InSelBox(int32_t x, int32_t y) const {
    // A marker that is not shown is not placed either: nothing is on it.
    if (!SelBoxShown()) return false;
    // The left and top edges belong to the marker, the right and bottom ones do not: x = 100 with
    // width 32 covers 100 to 131.
    const UiRect r = selBox_->Rect();
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// With an empty stack the mode stays as it is and nobody is notified. Otherwise listeners are
// called with mode_ already restored but the entry still on the stack.
void MapView::PopMode() {
    if (modeStack_.empty()) return;
    mode_ = modeStack_.back();
    NotifyListeners(this, kNotifyMode);
    modeStack_.pop_back();
}

// The selection is kept as a map position, not a pixel, because ApplyZoomValue needs the same
// place after the view has changed. The delay starts again with each placement.
void MapView::ShowSelectionAt(double lon, double lat) {
    selBox_->SetVisible(true);
    selShown_ = true;
    RestartSelBoxTimer();
    selLon_ = lon;
    selLat_ = lat;
    // Placed now, not at the next paint: a tap on it may come before that.
    int32_t sx = 0, sy = 0;
    MapToScreen(lon, lat, sx, sy);
    selBox_->SetPos(sx - selBox_->Width() / 2, sy - selBox_->Height() / 2);
    Repaint();
}

// Gives 0, 0 when the marker widget is hidden, so a caller doesn't get the position of an old
// selection.
void MapView::GetSelectionPosition(double& lon, double& lat) const {
    lon = 0.0;
    lat = 0.0;
    if (!selBox_->IsVisible()) return;
    lon = selLon_;
    lat = selLat_;
}

// kModeSelection lasts only for the two notifications. Listeners have to react inside those calls,
// since PopMode puts the former mode back and announces it before this returns.
void MapView::TakeSelection() {
    PushMode();
    mode_ = kModeSelection;
    NotifyListeners(this, kNotifyMode);
    NotifyListeners(this, kNotifyMoved);
    PopMode();
}

// Both points are converted before the centre moves, so they are measured in the same view.
// previous_ then advances, and each call pans by the new step only: a pen going from 100 to 110 to
// 125 pans by 10 pixels, then by 15.
void MapView::PanTo(int32_t x, int32_t y) {
    current_ = {x, y};
    double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
    ScreenToMap(previous_.x, previous_.y, lon0, lat0);
    ScreenToMap(current_.x, current_.y, lon1, lat1);
    renderer_->MoveCentre(lon1 - lon0, lat1 - lat0);
    previous_ = current_;
}

int MapView::OnPointerDown(int kind, int x, int y) {
    if (kind != 1) return 0;
    // selDown_ records that the press began on the marker; selDownClick_ also means it may still
    // end as a click, and is cleared once the pen is dragged off.
    selDown_ = selDownClick_ = selShown_ && InSelBox(x, y);
    NotifyListeners(this, kNotifyPenDown);
    SetCapture(this);
    if (mode_ == kModeIdle) current_ = {x, y};
    // previous_ starts at the press point, so the first PanTo also covers the distance travelled
    // inside the dead zone and the map doesn't lag behind the pen.
    down_ = previous_ = {x, y};
    pressed_ = true;
    Repaint();
    return 1;
}

int MapView::OnPointerMove(int, int x, int y) {
    if (!pressed_) return 0;
    // Dragging off the marker turns the press into a zoom box. Clearing selDownClick_ keeps the
    // mode from being pushed again on the next move and the release from counting as a marker
    // click.
    if (selDown_ && selDownClick_ && !InSelBox(x, y) &&
        Setting(SettingSection::Map, SettingKey::ZoomToolActive) != 2) {
        PushMode();
        mode_ = kModeZoomBox;
        NotifyListeners(this, kNotifyMode);
        SetSelBoxFace(kZoomBoxFace);
        selDownClick_ = false;
    }
    if (mode_ == kModeZoomBox) {
        // While the pen is back on the marker the move is consumed and the box keeps its last
        // corner.
        if (InSelBox(x, y)) return 1;
        previous_ = {x, y};
        UpdateNow();
        return 1;
    }
    // A move in any other mode, such as follow, only drops to idle and tells the listeners,
    // kNotifyMoved going out while the old mode is still set. Panning can begin with the next
    // move.
    if (mode_ != kModeIdle) {
        NotifyListeners(this, kNotifyMoved);
        mode_ = kModeIdle;
        NotifyListeners(this, kNotifyMode);
        return 0;
    }
    if (InSelBox(x, y)) return 0;
    // Once dragging_ is set the dead zone no longer applies, so bringing the pen back near the
    // press point keeps panning.
    if (!dragging_ && SquaredDistance(down_, x, y) <= kDeadZone) return 0;
    dragging_ = true;
    SetInteractive(true);
    PanTo(x, y);
    UpdateNow();
    return 1;
}

int MapView::OnPointerUp(int kind, int x, int y) {
    if (kind != 1 || !pressed_) return 0;
    dragging_ = false;
    ReleaseCapture();
    SetInteractive(false);
    SetSelBoxFace(kSelBoxFace);
    // Timed by when the pen went up, not when the loop got to it: two taps
    // queued while a frame was drawn are no double click.
    const uint32_t now = platform::InputTimeMs();
    // A tap on the marker selects only if more than 300 ms have passed since the last pen-up. If a
    // tap places the marker at 1000 and another follows at 1200, the second goes on below and
    // places it again. The unsigned difference survives a clock wrap: 100 ms before it and 250
    // after give 350.
    if (selShown_ && selDownClick_ && InSelBox(x, y) && now - g_lastPenUp > kDoubleClickMs) {
        TakeSelection();
        pressed_ = false;
        Repaint();
        return 1;
    }
    g_lastPenUp = now;
    // A tap places the marker whatever the mode. A zoom box released this close to its start ends
    // here too: PopMode leaves the mode without zooming. With nothing on the stack the mode stays,
    // so a tap doesn't end follow mode.
    if (SquaredDistance(down_, x, y) <= kDeadZone && IsOnVisibleMap(x, y)) {
        double lon = 0, lat = 0;
        ScreenToMap(x, y, lon, lat);
        ShowSelectionAt(lon, lat);
        pressed_ = false;
        PopMode();
        Repaint();
        return 1;
    }
    switch (mode_) {
        case kModeIdle:
            SetInteractive(false);
            // Covers the stretch between the last move event and the release.
            PanTo(x, y);
            if (selShown_) selBox_->SetVisible(true);
            break;
        case kModeZoomBox:
            FinishZoomBox(x, y);
            break;
        case kModeFollow:
        case kModeSelection:
            down_ = {x, y};
            break;
        default:
            break;
    }
    pressed_ = false;
    NotifyListeners(this, kNotifyMoved);
    // A zoom box returns to the mode it was started from; a release with nothing stacked ends in
    // idle.
    if (!modeStack_.empty()) {
        PopMode();
    } else {
        mode_ = kModeIdle;
        NotifyListeners(this, kNotifyMode);
    }
    Repaint();
    return 1;
}

// Centres on the middle of the drag and shrinks the scale by its share of the view width; the
// height plays no part. From x = 100 to 340 in a view 480 wide, w is 240 and a scale of 10000
// becomes 5000. A drag narrower than 10 pixels just halves the scale, which keeps a near-vertical
// one from collapsing it. The 64-bit product avoids overflow, and the result never falls below
// kMinScale.
void MapView::FinishZoomBox(int32_t x, int32_t y) {
    previous_ = {x, y};
    double lon = 0, lat = 0;
    ScreenToMap(std::abs(x + down_.x) / 2, std::abs(y + down_.y) / 2, lon, lat);
    const int32_t w = std::abs(down_.x - x);
    const int32_t scale = GetScale();
    int32_t target =
        w < 10 ? scale / 2 : static_cast<int32_t>(int64_t(scale) * w / std::max(1, Width()));
    target = std::max(target, kMinScale);
    SetCentreAndScale(lon, lat, target);
}

void MapView::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    switch (sender->Id()) {
        case 1:
            TakeSelection();
            break;
        case 101:
            // A direction of +1 zooms in, towards kMinScale, and -1 zooms out.
            OnZoomButton(+1, code);
            break;
        case 102:
            OnZoomButton(-1, code);
            break;
        case 103:
            OnRotateButton(-kRotationStep, code);
            break;
        case 104:
            OnRotateButton(+kRotationStep, code);
            break;
        case 105:
            SetTilt(GetTilt() - kTiltStep);
            break;
        case 106:
            SetTilt(GetTilt() + kTiltStep);
            break;
        case kNorthId:
            ToggleNorth();
            break;
        default:
            break;
    }
}

// The flat view keeps its choice in the settings: 0 is north up, 1 turns the map to the vehicle's
// heading. The 3D view keeps it in north3D_ alone and leaves the stored orientation untouched.
// Without a vehicle the heading counts as 0.
void MapView::ToggleNorth() {
    const int32_t heading = services_.vehicle != nullptr ? services_.vehicle->Heading() : 0;
    if (Setting(SettingSection::Map, SettingKey::MapView3D) == 0) {
        const int32_t old = Setting(SettingSection::Map, SettingKey::MapOrientation);
        if (services_.settings != nullptr) {
            services_.settings->SetInt(SettingSection::Map, SettingKey::MapOrientation,
                                       old < 1 ? 1 : 0);
        }
        SetRotation(old >= 1 ? 0 : heading);
    } else {
        const int32_t state = services_.navigation != nullptr ? services_.navigation->State() : 0;
        // In these two navigation states the 3D view keeps its rotation and the button does
        // nothing.
        if (state == kGuidanceStates[0] || state == kGuidanceStates[1]) return;
        north3D_ = !north3D_;
        SetRotation(north3D_ ? 0 : heading);
    }
    Repaint();
}

// Moves one entry from the step nearest to the current scale, which needn't be a step itself. With
// steps 100, 200 and 500 and a scale of 230, the nearest is 200, so out gives 500 and in gives
// 100. The table has to ascend, as its last entry is taken as the largest. A move past either end
// changes nothing.
void MapView::ZoomStep(bool out) {
    if (services_.manager == nullptr) return;
    const ScaleSteps& steps = services_.manager->GetScaleSteps();
    const int32_t n = steps.UsableCount();
    if (n <= 0 || steps.At(n - 1) == nullptr) return;
    const int32_t scale = GetScale();
    int32_t target = 0;
    if (scale > steps.At(n - 1)->metres) {
        target = n - 1;
    } else {
        int32_t nearest = 0;
        for (int32_t i = 1; i < n; ++i) {
            if (std::abs(steps.At(i)->metres - scale) <
                std::abs(steps.At(nearest)->metres - scale)) {
                nearest = i;
            }
        }
        target = nearest + (out ? 1 : -1);
    }
    if (target >= 0 && target < n) SetScale(steps.At(target)->metres);
}

// Requires the map to be centred on lon, lat already, with its final scale and rotation. The
// pixel's offset from that centre is then mirrored: if lon is 10 and the pixel reads 12, the
// centre goes to 8 and the pixel reads 10.
void MapView::KeepUnder(double lon, double lat, int32_t x, int32_t y) {
    double qlon = 0, qlat = 0;
    ScreenToMap(x, y, qlon, qlat);
    renderer_->SetCentre(2 * lon - qlon, 2 * lat - qlat);
}

void MapView::ZoomAround(double lon, double lat, int32_t scale) {
    int32_t x = 0, y = 0;
    // The pixel must be read before the scale changes, as it is where the point has to end up
    // again.
    MapToScreen(lon, lat, x, y);
    SetCentreAndScale(lon, lat, scale);
    KeepUnder(lon, lat, x, y);
    Repaint();
}

// Picks the point that stays still during a zoom: the marker if it is within the view, else the
// vehicle in follow mode, else the centre of the view.
void MapView::ApplyZoomValue(int32_t value) {
    int32_t sx = 0, sy = 0;
    MapToScreen(selLon_, selLat_, sx, sy);
    if (selShown_ && sx >= 0 && sy >= 0 && sx < Width() && sy < Height()) {
        ZoomAround(selLon_, selLat_, value);
    } else if (follow_) {
        double lon = 0, lat = 0;
        int32_t heading = 0;
        vehicle_->GetPosition(lon, lat, heading);
        ZoomAround(lon, lat, value);
    } else {
        SetScale(value);
    }
}

void MapView::SetDistanceText(int32_t metres) {
    scaleButton_->SetText(FormatDistance(metres));
    for (MapViewListener* l : listeners_) l->OnScalePreview(*this, metres, false);
}

// A hold runs as kPressed, repeated kClick, then kReleased, with the zoom table active in between.
// A kClick without a hold takes one ZoomStep instead.
void MapView::OnZoomButton(int32_t direction, int code) {
    int32_t top = MaxScale();
    if (direction > 0 && GetScale() > top) top = GetScale();
    const int32_t value = zoomTable_.Value();
    if (!zoomTable_.Active()) {
        if (direction > 0 && value == kMinScale) return;
        if (direction < 0 && value == top) return;
    } else if (code == kClick) {
        // A hold that reaches the end of the range is handled as a release, so the table is
        // switched off and the commit timer started without waiting for the button.
        if ((direction < 0 && value == top) || (direction > 0 && value == kMinScale)) {
            code = kReleased;
        }
    }
    switch (code) {
        case kClick:
            if (zoomTable_.Active()) {
                // Only the widget is hidden; selShown_ stays set, so ApplyZoomValue can still zoom
                // around the selection.
                selBox_->SetVisible(false);
                // The stride grows with each repeat, so a long hold speeds up: from index 20
                // zooming in asks for 21, then 23, then 26.
                zoomTable_.SetIndex(zoomTable_.FineIndex() + direction * zoomSteps_);
                SetDistanceText(zoomTable_.Value());
                ApplyZoomValue(zoomTable_.Value());
                ++zoomSteps_;
            } else {
                ZoomStep(direction < 0);
                RestartSelBoxTimer();
            }
            UpdateNow();
            break;
        case kPressed:
            // A commit still pending from an earlier hold would otherwise switch interactive
            // drawing off in the middle of this one.
            StopCommitTimer();
            SetInteractive(true);
            zoomSteps_ = 1;
            zoomTable_.SetActive(true);
            break;
        case kReleased:
            RestartSelBoxTimer();
            // Follows selShown_ rather than plain true, since the marker's timer may have run out
            // during the hold.
            selBox_->SetVisible(selShown_);
            zoomTable_.SetActive(false);
            SetDistanceText(zoomTable_.Value());
            ApplyZoomValue(zoomTable_.Value());
            StartCommitTimer();
            break;
        default:
            break;
    }
}

// Uses the same press, repeat and release order as the zoom buttons. Releasing only starts the
// commit timer, so a new press soon after carries on in interactive mode.
void MapView::OnRotateButton(int32_t delta, int code) {
    switch (code) {
        case kClick:
            SetRotation(GetRotation() + delta);
            UpdateNow();
            break;
        case kPressed:
            StopCommitTimer();
            SetInteractive(true);
            NotifyListeners(this, kNotifyRotation);
            break;
        case kReleased:
            StartCommitTimer();
            break;
        default:
            break;
    }
}

// Below 1000 gives metres, 1000 to 5000 kilometres with one decimal, and above that whole
// kilometres. Digits are cut, not rounded: 2350 becomes 23 tenths and reads 2.3 km, 5999 reads 5
// km. The %3d pads the middle form with leading spaces.
std::string MapView::FormatDistance(int32_t metres) {
    char text[32];
    if (metres < 1000) {
        std::snprintf(text, sizeof text, "%d m", metres);
    } else if (metres > 5000) {
        std::snprintf(text, sizeof text, "%d km", metres / 1000);
    } else {
        const auto d = static_cast<int32_t>(static_cast<float>(metres) * 0.01f);
        std::snprintf(text, sizeof text, "%3d.%01d km", d / 10, d % 10);
    }
    return text;
}

int MapView::OnKey(uint32_t key) {
    float dx = 0, dy = 0;
    constexpr float k = 0.000001f;
    switch (key) {
        case kKeyZoomOut:
            ZoomStep(true);
            return 1;
        case kKeyZoomIn:
            ZoomStep(false);
            return 1;
        case kKeyLeft:
            dx = -k;
            break;
        case kKeyRight:
            dx = k;
            break;
        case kKeyUp:
            dy = k;
            break;
        case kKeyDown:
            dy = -k;
            break;
        default:
            return 0;
    }
    // The step grows with the scale, so a key press shifts the picture by a similar amount at each
    // zoom level: at 10000 it is 0.1 map units.
    const double x = double(GetScale()) * dx * 10, y = double(GetScale()) * dy * 10;
    // Turns the step by the negated map rotation, in radians, so the arrows follow the screen and
    // not the compass.
    const double a = -static_cast<float>(rotation_) * 0.017453292f;
    renderer_->SetCentre(GetCentreX() + x * std::cos(a) - y * std::sin(a),
                         GetCentreY() + (2.0 / 3.0) * (x * std::sin(a) + y * std::cos(a)));
    Repaint();
    return 1;
}

// Stores the starting view and the map point under the gesture. UpdateGesture works from these
// values each time, so rounding doesn't build up over a long gesture.
void MapView::BeginGesture(int32_t x, int32_t y) {
    anchor_ = {x, y};
    ScreenToMap(x, y, anchorLon_, anchorLat_);
    anchorScale_ = GetScale();
    anchorRotation_ = GetRotation();
    SetInteractive(true);
    mode_ = kModeGesture;
    NotifyListeners(this, kNotifyMode);
}

void MapView::UpdateGesture(int32_t kind, int32_t factor, int32_t angle) {
    // A factor of zero or below has no scale to give.
    if (factor <= 0) return;
    // The factor is a percentage of the starting scale. With a start of 1000 and a factor of 50,
    // kGestureSpread gives 500 and the other kinds give 2000. The 64-bit value is capped at
    // INT32_MAX before it is narrowed.
    const int64_t scale = kind == kGestureSpread ? int64_t(anchorScale_) * factor / 100
                                                 : int64_t(anchorScale_) * 100 / factor;
    SetInteractive(true);
    SetCentreAndScale(anchorLon_, anchorLat_,
                      static_cast<int32_t>(std::min<int64_t>(scale, INT32_MAX)));
    SetRotation((angle + anchorRotation_) % 360);
    // Has to come last: it relies on the centre being at the anchor and on the new scale and
    // rotation, and then brings the anchor point back to the pixel where the gesture began.
    KeepUnder(anchorLon_, anchorLat_, anchor_.x, anchor_.y);
    Repaint();
}
