#include "app/ProgramNaviEnvironment.h"

#include "app/ProgramServices.h"
#include "gps/GpsReceiver.h"
#include "mapdata/MapManager.h"
#include "graphics/BitmapHandle.h"
#include "ui/SkinManager.h"

int32_t ProgramNaviEnvironment::GpsLongitude() const {
    GpsReceiver* gps = services_.GetGpsReceiver();
    return gps != nullptr ? gps->Longitude() : 0;
}

int32_t ProgramNaviEnvironment::GpsLatitude() const {
    GpsReceiver* gps = services_.GetGpsReceiver();
    return gps != nullptr ? gps->Latitude() : 0;
}

int32_t ProgramNaviEnvironment::GpsCourse() const {
    GpsReceiver* gps = services_.GetGpsReceiver();
    return gps != nullptr ? gps->Course() : 0;
}

int32_t ProgramNaviEnvironment::GpsSpeedKmh() const {
    GpsReceiver* gps = services_.GetGpsReceiver();
    return gps != nullptr ? gps->SpeedKmh() : 0;
}

bool ProgramNaviEnvironment::GpsPortOpen() const {
    GpsReceiver* gps = services_.GetGpsReceiver();
    return gps != nullptr && gps->IsPortOpen();
}

int32_t ProgramNaviEnvironment::GpsFixState() const {
    GpsReceiver* gps = services_.GetGpsReceiver();
    return gps != nullptr ? gps->FixState() : 0;
}

bool ProgramNaviEnvironment::GpsClockSet() const {
    GpsReceiver* gps = services_.GetGpsReceiver();
    // A simulated drive's arrival is told from the device's own clock as a
    // real drive's is from the time the GPS set.
    return gps != nullptr && gps->DriveTimeKnown();
}

void ProgramNaviEnvironment::GpsZoneTime(platform::SystemTime& out) {
    GpsReceiver* gps = services_.GetGpsReceiver();
    if (gps != nullptr) {
        gps->GetZoneTime(out);
    } else {
        out = platform::SystemTime();
    }
}

void ProgramNaviEnvironment::SetMatchingMap(bool carMode) {
    GpsReceiver* gps = services_.GetGpsReceiver();
    if (gps == nullptr) return;
    const MapManager* maps = services_.GetMapManager();
    gps->SetMatchingMap(maps != nullptr ? maps->GetMapLayerSet() : nullptr, 1, carMode);
}

std::string ProgramNaviEnvironment::Text(int32_t id) {
    SkinManager* skin = services_.GetSkinManager();
    return skin != nullptr ? skin->GetText(id) : std::string();
}

void ProgramNaviEnvironment::Image(BitmapHandle& out, int32_t id) {
    if (SkinManager* skin = services_.GetSkinManager()) skin->GetImage(out, id);
}

int ProgramNaviEnvironment::ShowMessage(int text, int button1, int button2, int caption, int option,
                                        bool icon) {
    return services_.ShowMessage(text, button1, button2, caption, option, icon);
}
