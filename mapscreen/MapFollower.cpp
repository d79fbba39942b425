#include "mapscreen/MapFollower.h"

#include <algorithm>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapscreen/MapView.h"

namespace {

constexpr float kVehicleShift = 0.25f;

// Bands of the position inside a quadrant; each one containing it adds a
// degree.
constexpr float kBands[3][2] = {{0.05f, 0.95f}, {0.10f, 0.90f}, {0.32f, 0.68f}};

// The smaller angle between two headings in degrees, 0..180.
int32_t TurnBetween(int32_t a, int32_t b) {
    const int32_t d = (((a - b) % 360) + 360) % 360;
    return d > 180 ? 360 - d : d;
}

}  // namespace

MapFollower::MapFollower(MapView* view, std::unique_ptr<HeadingFilter> heading,
                         VehicleSource* vehicle, SettingsStore* settings)
    : view_(view), heading_(std::move(heading)), vehicle_(vehicle), settings_(settings) {}

int32_t MapFollower::Nudge(int32_t heading) {
    const double q = static_cast<float>(heading) * (1.0f / 90.0f);
    const auto quadrant = static_cast<int32_t>(q);
    const auto f = static_cast<float>(q - quadrant);
    int32_t d = 0;
    for (const auto& band : kBands) {
        if (f >= band[0] && f <= band[1]) ++d;
    }
    return quadrant % 2 == 0 ? heading + d : heading - d;
}

void MapFollower::Update(int32_t x, int32_t y, int32_t course) {
    if (view_ == nullptr) return;
    if (vehicle_ != nullptr && vehicle_->IsStandingStill() && !forced_) return;
    if (view_->IsInteractive()) return;
    const double lon = static_cast<float>(x) * 1e-6f;
    const double lat = static_cast<float>(y) * 1e-6f;
    const auto setting = [this](int32_t key) {
        return settings_ != nullptr ? settings_->GetInt(SettingSection::Map, key) : 0;
    };
    const int32_t view3D = setting(SettingKey::MapView3D);
    const bool turning = view3D == 1 || (view3D == 0 && setting(SettingKey::MapOrientation) == 1);
    int32_t h = view_->GetRotation();
    if (turning && following_ && heading_ != nullptr) {
        heading_->Add(course);
        h = heading_->Get();
        if (view_->Is3D()) {
            h = Nudge(h);
        } else if (!forced_ && TurnBetween(h, view_->GetRotation()) < kTurnStepDegrees) {
            // The flat map keeps its turn through the course's small wander:
            // each degree would draw it all afresh; the car shows its course.
            h = view_->GetRotation();
        }
    }
    Placed given;
    given.x = x;
    given.y = y;
    given.course = course;
    given.heading = h;
    given.following = following_;
    given.turning = turning;
    // A car standing with its fix told again (the receiver tells it at
    // every update) leaves the screen as it is.
    if (!forced_ && placedValid_ && ViewState(given) == placed_) return;
    // A car that has moved a few metres is drawn anew over the map as it
    // is: moving the map for each of them would draw it all afresh at
    // every fix.
    if (!forced_ && placedValid_ && MapStays(given, lon, lat)) {
        view_->MoveVehicle(lon, lat, course);
        view_->UpdateNow();
        return;
    }
    if (following_) view_->SetCentre(lon, lat);
    view_->SetRotation(h);
    view_->SetVehiclePosition(lon, lat, course);
    // The vehicle goes a quarter lower in a turning view, and at least down
    // to the view's anchor (a third from the bottom in guidance)...
    float shift = turning && following_ ? kVehicleShift : 0.0f;
    if (following_) shift = std::max(shift, view_->CentreAnchorShift());
    // ... but no lower than keeps the car clear of the street line.
    if (following_) shift = std::min(shift, view_->VehicleShiftLimit());
    if (shift > 0.0f) view_->ShiftCentreVertically(shift);
    view_->UpdateNow();
    placed_ = ViewState(given);
    placedValid_ = true;
}

bool MapFollower::MapStays(const Placed& given, double lon, double lat) const {
    if (!following_ || view_->Is3D()) return false;
    Placed now = ViewState(given);
    // The view as the last placement left it, to be turned the same way.
    now.x = placed_.x;
    now.y = placed_.y;
    now.course = placed_.course;
    if (!(now == placed_)) return false;
    const int32_t drift = std::min(now.width, now.height) / kDriftDivisor;
    if (drift <= 0) return false;
    int32_t ax = 0, ay = 0, cx = 0, cy = 0;
    view_->MapToScreen(static_cast<float>(placed_.x) * 1e-6f, static_cast<float>(placed_.y) * 1e-6f,
                       ax, ay);
    view_->MapToScreen(lon, lat, cx, cy);
    const int64_t dx = cx - ax, dy = cy - ay;
    // Never lower on the screen than the map put it: that place keeps the
    // car clear of the street line written across the map's foot.
    return dy <= 0 && dx * dx + dy * dy <= int64_t{drift} * drift;
}

MapFollower::Placed MapFollower::ViewState(Placed given) const {
    given.in3D = view_->Is3D();
    given.centreX = view_->GetCentreX();
    given.centreY = view_->GetCentreY();
    given.rotation = view_->GetRotation();
    given.scale = view_->GetScale();
    given.width = view_->Width();
    given.height = view_->Height();
    return given;
}

void MapFollower::SetFollowing(bool on) {
    following_ = on;
    if (!on) return;
    if (heading_ != nullptr) heading_->Reset();
    forced_ = true;
    int32_t x = 0, y = 0, course = 0;
    if (vehicle_ != nullptr) vehicle_->GetPosition(x, y, course);
    Update(x, y, course);
    forced_ = false;
}
