#include "dialogs/GuidancePageFeed.h"

#include <algorithm>

#include "gps/GpsReceiver.h"
#include "graphics/BitmapHandle.h"
#include "navigation/NaviInfoModel.h"
#include "navigation/NavigationController.h"

GuidancePageFeed::GuidancePageFeed(NavigationController& controller, GpsReceiver& receiver)
    : controller_(controller), receiver_(receiver) {}

GuidancePageFeed::~GuidancePageFeed() {
    if (!listeners_.empty()) Register(false);
}

void GuidancePageFeed::Register(bool on) {
    if (on) {
        receiver_.AddPositionListener(this);
        controller_.AddListener(this);
    } else {
        receiver_.RemovePositionListener(this);
        controller_.RemoveListener(this);
    }
}

void GuidancePageFeed::AddPageListener(ManeuverPageListener* listener) {
    if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
        return;
    listeners_.push_back(listener);
    if (listeners_.size() == 1) Register(true);
}

void GuidancePageFeed::RemovePageListener(ManeuverPageListener* listener) {
    const size_t before = listeners_.size();
    std::erase(listeners_, listener);
    if (before > 0 && listeners_.empty()) Register(false);
}

int32_t GuidancePageFeed::NaviState() const { return controller_.State(); }

bool GuidancePageFeed::Texts(ManeuverPageTexts& out) const {
    const NaviInfoModel* m = controller_.GetNaviInfo();
    if (!m) return false;
    out.maneuverDistance = m->Text(kTextManeuverDistance);
    out.maneuverUnit = m->Text(kTextManeuverUnit);
    out.viaDistance = m->Text(kTextViaDistance);
    out.viaUnit = m->Text(kTextViaUnit);
    out.destinationDistance = m->Text(kTextDestinationDistance);
    out.destinationUnit = m->Text(kTextDestinationUnit);
    out.viaTime = m->Text(kTextViaTime);
    out.viaTimeUnit = m->Text(kTextViaTimeUnit);
    out.destinationTime = m->Text(kTextDestinationTime);
    out.destinationTimeUnit = m->Text(kTextDestinationTimeUnit);
    out.viaArrival = m->Text(kTextViaArrival);
    out.destinationArrival = m->Text(kTextDestinationArrival);
    return true;
}

void GuidancePageFeed::ManeuverImage(BitmapHandle& out) {
    NaviInfoModel* m = controller_.GetNaviInfo();
    if (m) {
        m->GetManeuverImage(out, true);
    } else {
        out.Release();
        out = BitmapHandle();
    }
}

ManeuverPageRoad GuidancePageFeed::CurrentRoad() const {
    const CurrentRoadInfo& road = receiver_.CurrentRoad();
    ManeuverPageRoad out;
    out.streetName = road.streetName;
    out.areaName = road.areaName;
    out.roadNumbers = road.secondStreetName;
    out.roadIdLow = uint32_t(road.roadIdLow);
    out.roadIdHigh = uint32_t(road.roadIdHigh);
    out.kilometrePost = road.kilometrePost;
    return out;
}

int32_t GuidancePageFeed::SpeedKmh() const { return receiver_.SpeedKmh(); }

void GuidancePageFeed::OnGpsPosition(GpsReceiver&) {
    for (ManeuverPageListener* l : std::vector<ManeuverPageListener*>(listeners_)) {
        l->OnGuidanceFix();
    }
}

void GuidancePageFeed::OnNaviEvent(Navigator&, int32_t event) {
    if (event != kNaviRouteRemoved) return;
    for (ManeuverPageListener* l : std::vector<ManeuverPageListener*>(listeners_)) {
        l->OnRouteRemoved();
    }
}
