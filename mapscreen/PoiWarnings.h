// What the POI warner hands the map screen: the record of one POI or traffic
// event found ahead of the vehicle, the listener that receives every round
// of them, and the warner's registration. The map screen's POI list is the
// lowest user, so they live here; the warner in the search folder fills the
// records and implements the registration. Each round is one collection
// ordered by distance ascending, equal distances by object id ascending.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PoiWarningItem {
    // Traffic events: category 99, subcategory 9999.
    int32_t categoryId = 0;
    int32_t subcategoryId = 0;
    // POIs: subcategory x 1000 + brand; traffic events their icon attribute.
    int32_t iconId = 0;
    uint64_t objectId = 0;
    // Degrees.
    double x = 0;
    double y = 0;
    // The POI's short name; for a traffic event its code as a decimal number.
    std::string name;
    // Metres from the corridor axis.
    double lateralDistance = 0;
    // Metres from the vehicle.
    double distance = 0;
    // Metres: the warning radius of the item.
    double threshold = 0;
    // km/h for speed cameras (the number in the POI's information), else 0.
    int32_t infoNumber = 0;
    // Degrees: the item's foot on the corridor axis.
    double projectionX = 0;
    double projectionY = 0;
    // 1 for traffic events, 0 for POIs.
    int32_t trafficFlag = 0;
};

class PoiWarningListener {
public:
    virtual ~PoiWarningListener() = default;
    virtual void OnPoiWarnings(const std::vector<PoiWarningItem>& items) = 0;
};

// The warner's listener set. It does not own its listeners.
class PoiWarningSource {
public:
    virtual ~PoiWarningSource() = default;
    // False when the listener was registered already.
    virtual bool AddListener(PoiWarningListener* listener) = 0;
    // 1 when it was removed, 0 when it was not registered.
    virtual int RemoveListener(PoiWarningListener* listener) = 0;
};
