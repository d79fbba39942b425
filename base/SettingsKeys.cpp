#include "base/SettingsKeys.h"

namespace {

constexpr const char* kSectionNames[kSettingsSectionCount + 1] = {
    "",
    "Route",
    "Navigation",
    "SoundVideo",
    "Gps",
    "Map",
    "Automate",
    "PoiVizCategory",
    "Lang",
    "NavigationInfo",
    "MapState",
    "LastAddress",
    "LastPoi",
    "Keyboard",
    "AddIns",
    "Extrapolation",
    "ZoneTime",
    "JumpRoute",
    "TripComputer",
    "BackgroundImage",
    "KeyBindings",
    "GPSLogger",
};

constexpr SettingDefault kBuiltIns[] = {
    // Route
    {SettingSection::Route, SettingKey::RouteVehicle, "RouteVehicle", "0", true},
    {SettingSection::Route, SettingKey::RecalculateDistance, "RecalculateDistance", "100", true},
    {SettingSection::Route, SettingKey::Recalculate, "Recalculate", "1", true},
    {SettingSection::Route, SettingKey::AvoidTollRoads, "AvoidTollRoads", "0", true},
    {SettingSection::Route, SettingKey::AvoidUnpaved, "AvoidUnpaved", "0", true},
    {SettingSection::Route, SettingKey::AvoidFerry, "AvoidFerry", "0", true},
    {SettingSection::Route, SettingKey::RouteMode, "RouteMode", "100", true},
    // Navigation
    {SettingSection::Navigation, SettingKey::VoiceName, "VoiceName", "woman", true},
    {SettingSection::Navigation, SettingKey::ShowNearestManouver, "ShowNearestManouver", "1", true},
    {SettingSection::Navigation, SettingKey::ShowStreetName, "ShowStreetName", "1", true},
    {SettingSection::Navigation, SettingKey::ShowCurrentSpeed, "ShowCurrentSpeed", "1", true},
    {SettingSection::Navigation, SettingKey::ShowArivalTime, "ShowArivalTime", "1", true},
    {SettingSection::Navigation, SettingKey::ShowArivalAsVia, "ShowArivalAsVia", "1", true},
    {SettingSection::Navigation, SettingKey::AlwaysShowSpeed, "AlwaysShowSpeed", "1", true},
    {SettingSection::Navigation, SettingKey::ManouverPanelOnArrowClick, "ManouverPanelOnArrowClick",
     "1", true},
    {SettingSection::Navigation, SettingKey::VoiceDistanceThreshold, "VoiceDistanceThreshold", "60",
     true},
    {SettingSection::Navigation, SettingKey::VoiceJoinMessageDistanceSmall,
     "VoiceJoinMessageDistanceSmall", "45", true},
    {SettingSection::Navigation, SettingKey::VoiceJoinMessageDistance, "VoiceJoinMessageDistance",
     "200", true},
    {SettingSection::Navigation, SettingKey::ShowLaneAssistant, "ShowLaneAssistant", "1", true},
    // SoundVideo
    {SettingSection::SoundVideo, SettingKey::OverrideSystem, "OverrideSystem", "1", true},
    {SettingSection::SoundVideo, SettingKey::ScreenBrightness, "ScreenBrightness", "50", true},
    {SettingSection::SoundVideo, SettingKey::ScreenBacklightKeep, "ScreenBacklightKeep", "1", true},
    {SettingSection::SoundVideo, SettingKey::VoiceVolume, "VoiceVolume", "100", true},
    {SettingSection::SoundVideo, SettingKey::VoiceEnabled, "VoiceEnabled", "1", true},
    {SettingSection::SoundVideo, SettingKey::VoiceVolInterpEnabled, "VoiceVolInterpEnabled", "1",
     true},
    {SettingSection::SoundVideo, SettingKey::VoiceVolInterpRangeEnd, "VoiceVolInterpRangeEnd",
     "100", true},
    {SettingSection::SoundVideo, SettingKey::VoiceVolInterpSpeedRangeBegin,
     "VoiceVolInterpSpeedRangeBegin", "40", true},
    {SettingSection::SoundVideo, SettingKey::VoiceVolInterpSpeedRangeEnd,
     "VoiceVolInterpSpeedRangeEnd", "120", true},
    {SettingSection::SoundVideo, SettingKey::VoiceScreenClickEnabled, "VoiceScreenClickEnabled",
     "1", true},
    {SettingSection::SoundVideo, SettingKey::DimControlEnable, "DimControlEnable", "0", true},
    {SettingSection::SoundVideo, SettingKey::UISkin, "UISkin", "", true},
    {SettingSection::SoundVideo, SettingKey::UISkinNight, "UISkinNight", "", true},
    {SettingSection::SoundVideo, SettingKey::DlgSwap, "DlgSwap", "1", true},
    // Gps
    {SettingSection::Gps, SettingKey::GpsPort, "GpsPort", "COM1:", true},
    {SettingSection::Gps, SettingKey::GpsPortSpeed, "GpsPortSpeed", "9600", true},
    {SettingSection::Gps, SettingKey::GpsX, "GpsX", "21.01158", true},
    {SettingSection::Gps, SettingKey::GpsY, "GpsY", "52.23205", true},
    {SettingSection::Gps, SettingKey::GpsDir, "GpsDir", "0", true},
    {SettingSection::Gps, SettingKey::GpsUsed, "GpsUsed", "1", true},
    {SettingSection::Gps, SettingKey::GpsSetSystemDateFromGps, "GpsSetSystemDateFromGps", "1",
     true},
    {SettingSection::Gps, SettingKey::GpsAutodetectSleep, "GpsAutodetectSleep", "0", false},
    // Map
    {SettingSection::Map, SettingKey::ScreenDimming, "ScreenDimming", "0", true},
    {SettingSection::Map, SettingKey::MapLastUsed, "MapLastUsed", "", true},
    {SettingSection::Map, SettingKey::MapDisplayMode, "MapDisplayMode", "2", true},
    {SettingSection::Map, SettingKey::MapView3D, "MapView3D", "0", true},
    {SettingSection::Map, SettingKey::MapView3DBuildings, "MapView3DBuildings", "0", true},
    {SettingSection::Map, SettingKey::MapOrientation, "MapOrientation", "1", true},
    {SettingSection::Map, SettingKey::MapScaleType, "MapScaleType", "0", true},
    {SettingSection::Map, SettingKey::MapShowFavourities, "MapShowFavourities", "1", true},
    {SettingSection::Map, SettingKey::MapBuildings3D, "MapBuildings3D", "0", true},
    {SettingSection::Map, SettingKey::ShowManouverViewSchema, "ShowManouverViewSchema", "0", true},
    {SettingSection::Map, SettingKey::DrawManouverOnRoute, "DrawManouverOnRoute", "1", true},
    {SettingSection::Map, SettingKey::MapShowCompass, "MapShowCompass", "0", true},
    {SettingSection::Map, SettingKey::MapShowPiquet, "MapShowPiquet", "1", true},
    {SettingSection::Map, SettingKey::MapDayGeoset, "MapDayGeoset", "", true},
    {SettingSection::Map, SettingKey::MapNightGeoset, "MapNightGeoset", "", true},
    {SettingSection::Map, SettingKey::MapVisibleList, "MapVisibleList", "", true},
    {SettingSection::Map, SettingKey::MapPointerDelay, "MapPointerDelay", "5", true},
    {SettingSection::Map, SettingKey::MapLabelSize, "MapLabelSize", "0", true},
    {SettingSection::Map, SettingKey::MapShowTracks, "MapShowTracks", "1", true},
    {SettingSection::Map, SettingKey::MapShowParkZones, "MapShowParkZones", "1", true},
    {SettingSection::Map, SettingKey::MapShowSpeedWarnings, "MapShowSpeedWarnings", "2", true},
    {SettingSection::Map, SettingKey::MapSnapToRoute, "MapSnapToRoute", "100", true},
    {SettingSection::Map, SettingKey::MapVehicleIndex, "MapVehicleIndex", "-1", true},
    {SettingSection::Map, SettingKey::MapVehiclePath, "MapVehiclePath", "", true},
    {SettingSection::Map, SettingKey::MapShowGPSLogs, "MapShowGPSLogs", "1", true},
    {SettingSection::Map, SettingKey::MapUserPoiAndGPSLogs, "MapUserPoiAndGPSLogs", "2", true},
    {SettingSection::Map, SettingKey::MapTrafficInfo, "MapTrafficInfo", "0", true},
    {SettingSection::Map, SettingKey::MapShowTrafficEvents, "MapShowTrafficEvents", "0", true},
    {SettingSection::Map, SettingKey::MapWarnTrafficEvents, "MapWarnTrafficEvents", "0", true},
    {SettingSection::Map, SettingKey::MapAvoidBlockade, "MapAvoidBlockade", "0", true},
    {SettingSection::Map, SettingKey::MapTrafficOnlineCheck, "MapTrafficOnlineCheck", "0", true},
    {SettingSection::Map, SettingKey::MapTrafficOnlineDate, "MapTrafficOnlineDate",
     "0000-00-00 00:00", true},
    {SettingSection::Map, SettingKey::MapUserPoiInstantAddVisible, "MapUserPoiInstantAddVisible",
     "1", true},
    {SettingSection::Map, SettingKey::RotateButtonsVisible, "RotateButtonsVisible", "0", true},
    {SettingSection::Map, SettingKey::ZoomButtonsVisible, "ZoomButtonsVisible", "0", true},
    {SettingSection::Map, SettingKey::ZoomToolActive, "ZoomToolActive", "0", true},
    // The values every map set in the field is enciphered with; a device's
    // settings file may name others.
    {SettingSection::Map, SettingKey::TextFileKey, "TextFileKey", "Trovika-text-files-2026!",
     false},
    {SettingSection::Map, SettingKey::MapReaderPassword, "MapReaderPassword", "TrovikaRoads",
     false},
    // Automate
    {SettingSection::Automate, SettingKey::SelPointAsk, "SelPointAsk", "1", true},
    {SettingSection::Automate, SettingKey::SelPointAlwaysGoTo, "SelPointAlwaysGoTo", "0", true},
    {SettingSection::Automate, SettingKey::SelPointAlwaysGoNear, "SelPointAlwaysGoNear", "0", true},
    {SettingSection::Automate, SettingKey::SelPointAlwaysToFav, "SelPointAlwaysToFav", "0", true},
    {SettingSection::Automate, SettingKey::GpsNotConfiguredAsk, "GpsNotConfiguredAsk", "1", true},
    {SettingSection::Automate, SettingKey::GpsNotConfiguredShowConfig, "GpsNotConfiguredShowConfig",
     "0", true},
    {SettingSection::Automate, SettingKey::GpsNotConfiguredShowRoute, "GpsNotConfiguredShowRoute",
     "0", true},
    {SettingSection::Automate, SettingKey::NewDestAlert, "NewDestAlert", "1", true},
    {SettingSection::Automate, SettingKey::NewDestAlwaysDeleteOld, "NewDestAlwaysDeleteOld", "0",
     true},
    {SettingSection::Automate, SettingKey::StopClickAsk, "StopClickAsk", "1", true},
    {SettingSection::Automate, SettingKey::StopClickStopAndDelete, "StopClickStopAndDelete", "0",
     true},
    {SettingSection::Automate, SettingKey::FavAddAsk, "FavAddAsk", "1", true},
    {SettingSection::Automate, SettingKey::FavAddAlwaysSetCurrent, "FavAddAlwaysSetCurrent", "0",
     true},
    {SettingSection::Automate, SettingKey::FavAddSearchAddress, "FavAddSearchAddress", "0", true},
    {SettingSection::Automate, SettingKey::FavAddSearchPoi, "FavAddSearchPoi", "0", true},
    {SettingSection::Automate, SettingKey::FavAddManually, "FavAddManually", "0", true},
    {SettingSection::Automate, SettingKey::NewRoutePointAddAsk, "NewRoutePointAddAsk", "1", true},
    {SettingSection::Automate, SettingKey::NewRoutePointFromPOI, "NewRoutePointFromPOI", "0", true},
    {SettingSection::Automate, SettingKey::NewRoutePointFromAddress, "NewRoutePointFromAddress",
     "0", true},
    {SettingSection::Automate, SettingKey::NewRoutePointFromFav, "NewRoutePointFromFav", "0", true},
    {SettingSection::Automate, SettingKey::NewRoutePointFromMap, "NewRoutePointFromMap", "0", true},
    {SettingSection::Automate, SettingKey::NewRouteCityAddAsk, "NewRouteCityAddAsk", "1", true},
    {SettingSection::Automate, SettingKey::NewRouteCityGoto, "NewRouteCityGoto", "0", true},
    {SettingSection::Automate, SettingKey::NewRouteCityGoNear, "NewRouteCityGoNear", "0", true},
    // Read from the files under its name, but no built-in default and never
    // written.
    {SettingSection::Automate, SettingKey::NewRouteMapPointAddAsk, "NewRouteMapPointAddAsk",
     nullptr, false},
    {SettingSection::Automate, SettingKey::NewRouteMapPointAddThrough, "NewRouteMapPointAddThrough",
     "0", true},
    {SettingSection::Automate, SettingKey::NewRouteMapPointAddNear, "NewRouteMapPointAddNear", "0",
     true},
    {SettingSection::Automate, SettingKey::MenuRouteNewDestAsk, "MenuRouteNewDestAsk", "1", true},
    {SettingSection::Automate, SettingKey::MenuRouteNewDestAddress, "MenuRouteNewDestAddress", "0",
     true},
    {SettingSection::Automate, SettingKey::MenuRouteNewDestPOI, "MenuRouteNewDestPOI", "0", true},
    {SettingSection::Automate, SettingKey::MenuRouteNewDestFav, "MenuRouteNewDestFav", "0", true},
    {SettingSection::Automate, SettingKey::MenuRouteNewDestMapPoint, "MenuRouteNewDestMapPoint",
     "0", true},
    {SettingSection::Automate, SettingKey::AddressFoundAsk, "AddressFoundAsk", "1", true},
    {SettingSection::Automate, SettingKey::AddressFoundSetDest, "AddressFoundSetDest", "0", true},
    {SettingSection::Automate, SettingKey::AddressFoundSetViaOpenRouteMenu,
     "AddressFoundSetViaOpenRouteMenu", "0", true},
    {SettingSection::Automate, SettingKey::AddressFoundShowOnMap, "AddressFoundShowOnMap", "0",
     true},
    {SettingSection::Automate, SettingKey::AddressFoundAddToFav, "AddressFoundAddToFav", "0", true},
    {SettingSection::Automate, SettingKey::InfoDontClose, "InfoDontClose", "1", true},
    {SettingSection::Automate, SettingKey::InfoCloseAfter5Min, "InfoCloseAfter5Min", "0", true},
    {SettingSection::Automate, SettingKey::PoiFoundAsk, "PoiFoundAsk", "1", true},
    {SettingSection::Automate, SettingKey::PoiFoundSetDest, "PoiFoundSetDest", "0", true},
    {SettingSection::Automate, SettingKey::PoiFoundSetViaOpenRouteMenu,
     "PoiFoundSetViaOpenRouteMenu", "0", true},
    {SettingSection::Automate, SettingKey::PoiFoundShowOnMap, "PoiFoundShowOnMap", "0", true},
    {SettingSection::Automate, SettingKey::PoiFoundAddToFav, "PoiFoundAddToFav", "0", true},
    {SettingSection::Automate, SettingKey::FavSelAsk, "FavSelAsk", "1", true},
    {SettingSection::Automate, SettingKey::FavSelSetDest, "FavSelSetDest", "0", true},
    {SettingSection::Automate, SettingKey::FavSelSetViaOpenRouteMenu, "FavSelSetViaOpenRouteMenu",
     "0", true},
    {SettingSection::Automate, SettingKey::FavSelShowOnMap, "FavSelShowOnMap", "0", true},
    {SettingSection::Automate, SettingKey::OnExitAsk, "OnExitAsk", "1", true},
    {SettingSection::Automate, SettingKey::OnExitDoNotAsk, "OnExitDoNotAsk", "0", true},
    {SettingSection::Automate, SettingKey::OnStartOpenGoTo, "OnStartOpenGoTo", "1", true},
    {SettingSection::Automate, SettingKey::OnStartMsg, "OnStartMsg", "1", true},
    {SettingSection::Automate, SettingKey::PoiWarnMsg, "PoiWarnMsg", "1", true},
    {SettingSection::Automate, SettingKey::UpdateAvailMsg, "UpdateAvailMsg", "1", true},
    {SettingSection::Automate, SettingKey::UpdateAvailMsgWaiting, "UpdateAvailMsgWaiting", "",
     true},
    {SettingSection::Automate, SettingKey::MapUpgradeMsgNextDate, "MapUpgradeMsgNextDate", "",
     true},
    {SettingSection::Automate, SettingKey::Spc, "Spc", "", true},
    {SettingSection::Automate, SettingKey::POITimestamp, "POITimestamp", "1", true},
    {SettingSection::Automate, SettingKey::POIOnlineAccess, "POIOnlineAccess", "0", true},
    {SettingSection::Automate, SettingKey::POINewAvailable, "POINewAvailable", "0", true},
    // PoiVizCategory
    {SettingSection::PoiVizCategory, SettingKey::LoookupLength, "LoookupLength", "0.005", true},
    {SettingSection::PoiVizCategory, SettingKey::LoookupWidth, "LoookupWidth", "0.002", true},
    {SettingSection::PoiVizCategory, SettingKey::PoiShowType, "PoiShowType", "0", true},
    // Lang
    {SettingSection::Lang, SettingKey::UILanguage, "UILanguage", "AUTO", true},
    // NavigationInfo
    {SettingSection::NavigationInfo, SettingKey::NaviConeAng1, "NaviConeAng1", "30", true},
    {SettingSection::NavigationInfo, SettingKey::NaviConeAng2, "NaviConeAng2", "60", true},
    {SettingSection::NavigationInfo, SettingKey::NaviReverseAng, "NaviReverseAng", "100", true},
    {SettingSection::NavigationInfo, SettingKey::NaviUturnDist, "NaviUturnDist", "100", true},
    // MapState
    {SettingSection::MapState, SettingKey::MapCenterX, "MapCenterX", "21.01158", true},
    {SettingSection::MapState, SettingKey::MapCenterY, "MapCenterY", "52.23205", true},
    {SettingSection::MapState, SettingKey::MapZoom, "MapZoom", "0.160", true},
    {SettingSection::MapState, SettingKey::MapRot, "MapRot", "0", true},
    // LastAddress
    {SettingSection::LastAddress, SettingKey::CountryIdx, "CountryIdx", "-1", true},
    {SettingSection::LastAddress, SettingKey::LastAddrX, "LastAddrX", "21.01158", true},
    {SettingSection::LastAddress, SettingKey::LastAddrY, "LastAddrY", "52.23205", true},
    {SettingSection::LastAddress, SettingKey::AddrFormat, "AddrFormat", "0", true},
    // LastPoi
    {SettingSection::LastPoi, SettingKey::PoiCategory, "PoiCategory", "-1", true},
    {SettingSection::LastPoi, SettingKey::PoiSubcategory, "PoiSubcategory", "-1", true},
    {SettingSection::LastPoi, SettingKey::PoiName, "PoiName", "", true},
    {SettingSection::LastPoi, SettingKey::PoiSearchCount, "PoiSearchCount", "10", true},
    {SettingSection::LastPoi, SettingKey::PoiSearchByGps, "PoiSearchByGps", "1", true},
    // Keyboard
    {SettingSection::Keyboard, SettingKey::KeyboardLayout, "KeyboardLayout", "0", true},
    {SettingSection::Keyboard, SettingKey::KeyboardLang, "KeyboardLang", "-1", true},
    // AddIns
    {SettingSection::AddIns, SettingKey::AddInsPath, "AddInsPath", "", true},
    // Extrapolation
    {SettingSection::Extrapolation, SettingKey::ExtrapolationActive, "ExtrapolationActive", "1",
     false},
    {SettingSection::Extrapolation, SettingKey::ExtrapolationMinTime, "ExtrapolationMinTime",
     "1800", false},
    {SettingSection::Extrapolation, SettingKey::ExtrapolationAngleCritical,
     "ExtrapolationAngleCritical", "90", false},
    {SettingSection::Extrapolation, SettingKey::ExtrapolationAddMeters, "ExtrapolationAddMeters",
     "160", false},
    {SettingSection::Extrapolation, SettingKey::ExtrapolationSpeedCritical,
     "ExtrapolationSpeedCritical", "20", false},
    {SettingSection::Extrapolation, SettingKey::ExtrapolationSpeedLongStickCritical,
     "ExtrapolationSpeedLongStickCritical", "40", false},
    {SettingSection::Extrapolation, SettingKey::ExtrapolationSpeedGradientCritical,
     "ExtrapolationSpeedGradientCritical", "15", false},
    {SettingSection::Extrapolation, SettingKey::ExtrapolationSpeedGradientMaxSpeed,
     "ExtrapolationSpeedGradientMaxSpeed", "40", false},
    {SettingSection::Extrapolation, SettingKey::ExtrapolationAngleMinTangens,
     "ExtrapolationAngleMinTangens", "0.05", false},
    {SettingSection::Extrapolation, SettingKey::ExtrapolationAngleModerateFactor,
     "ExtrapolationAngleModerateFactor", "0.8", false},
    {SettingSection::Extrapolation, SettingKey::AutoZoomerOn, "AutoZoomerOn", "1", true},
    {SettingSection::Extrapolation, SettingKey::AutoZoomerZoom, "AutoZoomerZoom", "60", false},
    {SettingSection::Extrapolation, SettingKey::AutoZoomerZoomOutStep, "AutoZoomerZoomOutStep",
     "50", false},
    {SettingSection::Extrapolation, SettingKey::AutoZoomerManeuverDistance,
     "AutoZoomerManeuverDistance", "300", false},
    {SettingSection::Extrapolation, SettingKey::AutoZoomerNearManeuverDistance,
     "AutoZoomerNearManeuverDistance", "50", false},
    {SettingSection::Extrapolation, SettingKey::AutoZoomerAfterDist, "AutoZoomerAfterDist", "40",
     false},
    {SettingSection::Extrapolation, SettingKey::AutoZoomerCriticalSpeed, "AutoZoomerCriticalSpeed",
     "60", false},
    {SettingSection::Extrapolation, SettingKey::SimulationTimeDelay, "SimulationTimeDelay", "1000",
     false},
    {SettingSection::Extrapolation, SettingKey::SimulationStep, "SimulationStep", "150", false},
    // ZoneTime
    {SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour, "ZoneTimeDiffHour", "0", true},
    {SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute, "ZoneTimeDiffMinute", "0", true},
    {SettingSection::ZoneTime, SettingKey::ZoneTimeIsSummerTime, "ZoneTimeIsSummerTime", "0", true},
    {SettingSection::ZoneTime, SettingKey::ZoneTimeAutoSynchronization,
     "ZoneTimeAutoSynchronization", "1", true},
    // JumpRoute
    {SettingSection::JumpRoute, SettingKey::JumpRouteOn, "JumpRouteOn", "1", true},
    {SettingSection::JumpRoute, SettingKey::JumpRouteDistance, "JumpRouteDistance", "2", true},
    // TripComputer
    {SettingSection::TripComputer, SettingKey::SpeedMax1, "SpeedMax1", "0", true},
    {SettingSection::TripComputer, SettingKey::Dist1, "Dist1", "0", true},
    {SettingSection::TripComputer, SettingKey::Time1, "Time1", "0", true},
    {SettingSection::TripComputer, SettingKey::Ascent1, "Ascent1", "0", true},
    {SettingSection::TripComputer, SettingKey::Descent1, "Descent1", "0", true},
    {SettingSection::TripComputer, SettingKey::Pause1, "Pause1", "0", true},
    {SettingSection::TripComputer, SettingKey::StartAltitude1, "StartAltitude1", "2147483647",
     true},
    // BackgroundImage
    {SettingSection::BackgroundImage, SettingKey::BackgroundImage, "BackgroundImage", "", true},
    // KeyBindings
    {SettingSection::KeyBindings, SettingKey::Key_VolumeUp, "Key_VolumeUp", "0", false},
    {SettingSection::KeyBindings, SettingKey::Key_VolumeDown, "Key_VolumeDown", "0", false},
    {SettingSection::KeyBindings, SettingKey::Key_BackToMap, "Key_BackToMap", "0", false},
    {SettingSection::KeyBindings, SettingKey::Key_BackBack, "Key_BackBack", "0", false},
    // GPSLogger
    {SettingSection::GPSLogger, SettingKey::LogType, "LogType", "0", true},
    {SettingSection::GPSLogger, SettingKey::Filter, "Filter", "10", true},
    {SettingSection::GPSLogger, SettingKey::LogPath, "LogPath", "", false},
    {SettingSection::GPSLogger, SettingKey::LogNmea, "LogNmea", "0", false},
    {0, kNoSettingKey, "", "", true},
};

}  // namespace

const SettingDefault* BuiltInSettingDefaults() { return kBuiltIns; }

int32_t SettingsSectionId(std::string_view name) {
    for (int32_t id = 1; id <= kSettingsSectionCount; ++id) {
        if (name == kSectionNames[id]) return id;
    }
    return 0;
}

std::string SettingsSectionName(int32_t section) {
    if (section < 1 || section > kSettingsSectionCount) return std::string();
    return kSectionNames[section];
}

int32_t SettingsKeyId(int32_t section, std::string_view name) {
    if (section < 1 || section > kSettingsSectionCount) return kNoSettingKey;
    for (const SettingDefault* d = kBuiltIns; d->section != 0; ++d) {
        if (d->section == section && name == d->name) return d->key;
    }
    return kNoSettingKey;
}

bool FindSettingKey(std::string_view name, int32_t& section, int32_t& key) {
    for (const SettingDefault* d = kBuiltIns; d->section != 0; ++d) {
        if (name == d->name) {
            section = d->section;
            key = d->key;
            return true;
        }
    }
    return false;
}
