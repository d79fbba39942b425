// The speed-camera dialog's store over the program's POI catalogue and
// user-POI store as they are at each call (the user-POI store is made anew
// when its database opens), so the map screen may keep it for the
// program's whole life: without a catalogue there are no camera types and
// nothing is hidden, without an open store nothing is stored. UI thread
// only.
#pragma once

#include "mapscreen/SpeedCameraStore.h"

class ProgramServices;

class ProgramSpeedCameraStore : public SpeedCameraStore {
public:
    // `services` outlives the store.
    explicit ProgramSpeedCameraStore(ProgramServices& services) : services_(services) {}

    std::vector<SpeedCameraType> CameraTypes() const override;
    bool AddSpeedCamera(double longitude, double latitude, int32_t subcategoryId,
                        int32_t speedKmh) override;
    bool IsHiddenOnMap(int32_t subcategoryId) const override;
    void ShowOnMap(int32_t subcategoryId) override;

private:
    ProgramServices& services_;
};
