/*
 * Runs the remote-control operations on the map screen's view, nearly all as one forwarded call.
 * Coordinates pass through two converters, since callers use int32 millionths of a degree and the
 * view doubles in degrees. Nothing is cached, so the getters read the view or follower at the
 * moment of the call.
 */
#include "mapscreen/MapDisplayApi.h"

#include "mapscreen/MapFollower.h"
#include "mapscreen/MapView.h"
#include "ui/DialogHost.h"

namespace {

double Degrees(int32_t millionths) { return millionths * 1e-6; }

// The cast drops the fraction: 1.9 millionths become 1 and -1.9 become -1. Longitudes reach
// 180,000,000 either way, well inside int32.
int32_t Millionths(double degrees) { return static_cast<int32_t>(degrees * 1000000.0); }

}  // namespace

void MapScreenDisplay::SetCentre(int32_t x, int32_t y) { view_.SetCentre(Degrees(x), Degrees(y)); }

void MapScreenDisplay::SetScale(int32_t scale) { view_.SetScale(scale); }

void MapScreenDisplay::SetCentreAndScale(int32_t x, int32_t y, int32_t scale) {
    view_.SetCentreAndScale(Degrees(x), Degrees(y), scale);
}

void MapScreenDisplay::SetRotation(int32_t degrees) { view_.SetRotation(degrees); }

// Takes the view's whole scale path, so its scale listeners are told too, even when the number
// stays the same.
void MapScreenDisplay::Refresh() { view_.SetScale(view_.GetScale()); }

int32_t MapScreenDisplay::GetScale() { return view_.GetScale(); }

int32_t MapScreenDisplay::GetRotation() { return view_.GetRotation(); }

int32_t MapScreenDisplay::GetCentreX() { return Millionths(view_.GetCentreX()); }

int32_t MapScreenDisplay::GetCentreY() { return Millionths(view_.GetCentreY()); }

int32_t MapScreenDisplay::GetSelectionX() {
    double lon = 0, lat = 0;
    view_.GetSelectionPosition(lon, lat);
    return Millionths(lon);
}

int32_t MapScreenDisplay::GetSelectionY() {
    double lon = 0, lat = 0;
    view_.GetSelectionPosition(lon, lat);
    return Millionths(lat);
}

bool MapScreenDisplay::IsFollowing() { return follower_ != nullptr && follower_->IsFollowing(); }

bool MapScreenDisplay::Is3D() { return view_.Is3D(); }

void MapScreenDisplay::Set3D(bool on) { view_.Set3D(on); }

// Already in degrees, so no conversion; the view accepts the corners in either order.
void MapScreenDisplay::FitBounds(float lon0, float lat0, float lon1, float lat1) {
    view_.FitBounds(lon0, lat0, lon1, lat1);
}

bool MapScreenDisplay::RenderToImage(Bitmap& bitmap) {
    view_.RenderToImage(bitmap);
    return true;
}

void MapScreenDisplay::CloseApplication() {
    if (DialogHost* host = DialogHost::Current()) host->RequestProgramEnd();
}
