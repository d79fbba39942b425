/*
 * Turns GPS fixes into POI and traffic warnings. Two detectors, held together in providers_, get
 * their sources, sizes and flags from the settings and the catalogue. Every sixth fix is passed to
 * both, either along the calculated route or by free heading, depending on the last navigation
 * event. Their results are merged into one list, which goes to each listener.
 */
#include "search/PoiWarner.h"

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/GpsReceiver.h"
#include "search/PoiCategories.h"

namespace {

// Values above 10 are map units of 0.00001 degrees, the others degrees.
double CorridorDegrees(double value) { return value > 10.0 ? value * 0.00001 : value; }

// OnFix works on the first fix and skips the next five.
constexpr int32_t kFixesPerUpdate = 6;
constexpr int32_t kWarnedVisibility = 2;

}  // namespace

PoiWarner::PoiWarner(SettingsStore& settings, WarnerRoute* route)
    : settings_(settings), route_(route) {
    // The detector starts with no size and must exist before ReadCorridorSize, which writes to it.
    corridor_ = std::make_unique<PoiCorridorDetector>(0, 0);
    ReadCorridorSize();
    traffic_ = std::make_unique<TrafficEventDetector>(kTrafficReachMetres);
    // These are plain pointers to detectors that corridor_ and traffic_ own.
    providers_ = {corridor_.get(), traffic_.get()};
    ReadTrafficFlag();
}

PoiWarner::~PoiWarner() = default;

bool PoiWarner::AddListener(PoiWarningListener* listener) {
    // False when the listener was already registered.
    return listeners_.insert(listener).second;
}

int PoiWarner::RemoveListener(PoiWarningListener* listener) {
    return listeners_.erase(listener) != 0 ? 1 : 0;
}

void PoiWarner::ApplyShowType(MapLayerSet* layers, LabelDatabase* labels,
                              MapObjectSource* userPois) {
    // Type 0 takes map and user POIs, 1 only map POIs, 2 only user POIs; any other value takes
    // neither.
    const int32_t type = settings_.GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType);
    const bool mapPois = type == 0 || type == 1;
    for (WarningProvider* p : providers_) {
        p->SetSources(mapPois ? layers : nullptr, mapPois ? labels : nullptr);
    }
    corridor_->SetUserDatabase(type == 0 || type == 2 ? userPois : nullptr);
}

void PoiWarner::ReloadWarnedSubcategories() {
    std::vector<WarnedSubcategory> warned;
    for (int i = 0; catalogue_ != nullptr && i < catalogue_->GetSubcategoryCount(); ++i) {
        const PoiSubcategory* s = catalogue_->GetSubcategoryAt(i);
        if (s == nullptr || s->visibility != kWarnedVisibility) continue;
        warned.push_back({s->categoryId, s->subcategoryId, s->warningMetres, s->corridorMetres});
    }
    // Must be read before the list is moved away below. Without a catalogue the list is empty, and
    // OnFix then runs only for traffic.
    noWarned_ = warned.empty();
    corridor_->SetWarnedSubcategories(std::move(warned));
}

void PoiWarner::ReadCorridorSize() {
    // A stored 500 becomes 0.005 degrees, while 0.01 is taken as it stands.
    corridor_->SetSize(CorridorDegrees(settings_.GetDouble(SettingSection::PoiVizCategory,
                                                           SettingKey::LoookupWidth)),
                       CorridorDegrees(settings_.GetDouble(SettingSection::PoiVizCategory,
                                                           SettingKey::LoookupLength)));
}

void PoiWarner::RebuildProviders() {
    ReadCorridorSize();
    ReloadWarnedSubcategories();
}

void PoiWarner::SetTrafficSource(MapObjectSource* events) {
    traffic_->SetEventLayer(events);
    traffic_->SetEnabled(trafficOn_);
}

void PoiWarner::ReadTrafficFlag() {
    // Only stores the flag; the detector learns of it through SetEnabled, in SetTrafficSource or
    // OnSectionChanged.
    trafficOn_ = settings_.GetBool(SettingSection::Map, SettingKey::MapWarnTrafficEvents);
}

void PoiWarner::OnGpsPosition(GpsReceiver& receiver) {
    OnFix(receiver.Longitude(), receiver.Latitude(), receiver.Course());
}

void PoiWarner::OnFix(int32_t longitude, int32_t latitude, int32_t course) {
    if (paused_ || (noWarned_ && !trafficOn_)) return;
    if (fixCounter_ >= kFixesPerUpdate) fixCounter_ = 0;
    // The counter runs 1 to 6 and then starts over, so fixes 1, 7 and 13 pass. Fixes refused above
    // do not advance it.
    if (++fixCounter_ != 1) return;

    // Fixes come in millionths of a degree: 13400000 becomes 13.4.
    const double x = longitude * 0.000001;
    const double y = latitude * 0.000001;
    if (lastEvent_ == kNaviRouteSimulation || lastEvent_ == kNaviGuidanceWithGps) {
        Route* route = route_ != nullptr ? route_->CalculatedRoute() : nullptr;
        // Listeners hear nothing here, and the turn is spent: the next try comes six fixes later.
        if (route == nullptr) return;
        RoadAttributeCache* roads = route_->RoadSource();
        const CursorPosition position = route_->VehiclePosition();
        for (WarningProvider* p : providers_) {
            p->SetRoute(route, roads);
            p->UpdateOnRoute(x, y, position, 0);
        }
    } else {
        // Compass degrees to degrees counter-clockwise from east.
        const int32_t angle = (450 - course) % 360;
        // North, course 0, arrives as 90 and east, course 90, as 0. Subtracting from 450 rather
        // than 90 keeps courses up to 360 from going negative.
        for (WarningProvider* p : providers_) p->UpdateFree(x, y, angle);
    }

    WarningItemSet merged;
    // Being a set, it keeps one of any items it holds equal.
    for (WarningProvider* p : providers_) merged.insert(p->Results().begin(), p->Results().end());
    merged_.assign(merged.begin(), merged.end());
    // A listener may leave the set while it is told.
    const std::vector<PoiWarningListener*> listeners(listeners_.begin(), listeners_.end());
    for (PoiWarningListener* l : listeners) {
        // The lookup comes before the call, so a listener removed by an earlier one is not
        // touched. An empty list is delivered too.
        if (listeners_.count(l) != 0) l->OnPoiWarnings(merged_);
    }
}

void PoiWarner::OnNaviEvent(Navigator& /*controller*/, int32_t event) {
    // Results gathered under the previous event are not carried into the next mode; the fix
    // counter runs on.
    for (WarningProvider* p : providers_) p->Reset();
    lastEvent_ = event;
}

void PoiWarner::OnSectionChanged(SettingsStore& /*store*/, int32_t section) {
    // Corridor sizes and the show type are not reread here; they change through RebuildProviders
    // and ApplyShowType.
    if (section != SettingSection::Map) return;
    ReloadWarnedSubcategories();
    ReadTrafficFlag();
    traffic_->SetEnabled(trafficOn_);
}
