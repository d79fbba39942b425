#include "app/ApplicationServices.h"

#include "base/NumberText.h"
#include "base/Path.h"

namespace {

// 45 days, and four months of 2628000 seconds.
constexpr int64_t kFirstReminderDelay = 3888000;
constexpr int64_t kMapAgeForUpgrade = 10512000;

}  // namespace

ApplicationServices::ApplicationServices(std::string programDir, ApplicationServicesHost& host,
                                         PlaceSearchServices& search, PlacePoolStore& historyPool,
                                         PlacePoolStore& personalPool,
                                         LocationHistoryStore& locationHistory)
    : host_(host),
      search_(search),
      pools_(std::move(programDir), historyPool, personalPool, locationHistory) {}

void ApplicationServices::ReloadPlacePools() {
    pools_.SavePlacePools();
    mapSetName_ = host_.MapSetName();
    host_.SetMatchingMap(ParseInt(host_.GetSetting(appsetting::kRouteVehicle)) == 0);
    search_.ReplaceResultResolver();
    search_.DeleteSearchControllers();
    LoadHistoryPool();
    LoadPersonalPool();
    search_.ApplyPoiShowType();
}

void ApplicationServices::LoadHistoryPool() {
    search_.SetMapDataProvider(host_.HasMapData());
    pools_.LoadHistoryPool();
    bool ok = false;
    const int32_t country = ParseInt(host_.GetSetting(appsetting::kCountryIdx), &ok);
    search_.CreatePlaceSearchController(ok ? country : -1);
    search_.CreateMapSearch();
}

void ApplicationServices::LoadPersonalPool() {
    pools_.LoadPersonalPool();
    search_.CreatePersonalSearchController();
}

bool ApplicationServices::PrepareAddinsDir() {
    std::string path = host_.GetSetting(appsetting::kAddInsPath);
    if (path.empty() || !PathExists(path)) {
        path = JoinPath(ParentPath(host_.MapSetFolder()), kAddinsFolder);
        host_.SetSetting(appsetting::kAddInsPath, path);
    }
    if (IsDirectory(path)) return true;
    const bool created = CreateDir(path) == 0;
    if (host_.IsDialogOpen()) {
        host_.ShowMessage(created ? kTextAddinsCreated : kTextAddinsNotCreated, kButtonOk, -1,
                          created ? kCaptionAddinsCreated : kCaptionAddinsNotCreated,
                          kMessageOption, true);
    }
    return created;
}

std::string ApplicationServices::GetLogsDir() {
    return JoinPath(ParentPath(host_.MapSetFolder()), kLogsFolder);
}

void ApplicationServices::GetDateTime(DateTime& out) {
    out = DateTime::Now();
    const int state = host_.GpsState();
    DateTime fix;
    if ((state == 1 || state == 2) && host_.GetFixDateTime(fix) && fix.IsValid()) out = fix;
}

void ApplicationServices::CheckMapUpgradeReminder(uint8_t* onceFlag) {
    ::CheckMapUpgradeReminder(onceFlag, host_);
}

void CheckMapUpgradeReminder(uint8_t* onceFlag, ApplicationServicesHost& host) {
    if (onceFlag == nullptr || *onceFlag != 0) return;
    *onceFlag = 1;
    DateTime fix;
    if (!host.GetFixDateTime(fix)) return;
    const DateTime day(fix.year, fix.month, fix.day, 0, 0, 0);
    if (!day.IsValid()) return;

    DateTime next;
    const std::string nextText = host.GetSetting(appsetting::kMapUpgradeMsgNextDate);
    if (next.Parse("YMD", nextText.c_str()) != 1) {
        next = DateTime::FromSeconds(day.seconds + kFirstReminderDelay);
        host.SetSetting(appsetting::kMapUpgradeMsgNextDate, next.Format("YMD"));
    }
    if (ParseInt(host.GetSetting(appsetting::kUpdateAvailMsg)) == 0) return;
    if (day.seconds < next.seconds) return;

    for (const std::string& dateText : host.MapProductDates()) {
        DateTime date;
        if (date.Parse("YMD", dateText.c_str()) != 1 ||
            day.seconds >= date.seconds + kMapAgeForUpgrade) {
            host.SetSetting(appsetting::kUpdateAvailMsgWaiting, "1");
            return;
        }
    }
}
