// Where the speed-camera dialog finds the camera types and stores a camera:
// the POI catalogue's subcategories of the speed-camera category and the
// user-POI store. The search code above implements it over the POI
// categories and the user-POI manager. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SpeedCameraType {
    int32_t subcategoryId = 0;
    std::string name;
};

class SpeedCameraStore {
public:
    // The POI category of speed cameras.
    static constexpr int32_t kCameraCategory = 23;

    virtual ~SpeedCameraStore() = default;
    // The subcategories of the camera category flagged as speed cameras, in
    // the category's order; empty without a catalogue.
    virtual std::vector<SpeedCameraType> CameraTypes() const = 0;
    // Stores a camera of the subcategory at the place (degrees) with the
    // speed limit as its text; false when the store is not open, the
    // subcategory is unknown, the store is full or the write fails.
    virtual bool AddSpeedCamera(double longitude, double latitude, int32_t subcategoryId,
                                int32_t speedKmh) = 0;
    // True only when the subcategory exists and is hidden on the map.
    virtual bool IsHiddenOnMap(int32_t subcategoryId) const = 0;
    // Shows the subcategory on the map and saves the catalogue.
    virtual void ShowOnMap(int32_t subcategoryId) = 0;
};
