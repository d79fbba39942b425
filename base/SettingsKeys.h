// The vocabulary of the settings: the 21 sections of the settings files,
// every key with its id and its name, the built-in default of each key and
// whether the user file stores it. Code addresses a setting by
// (SettingSection::X, SettingKey::Y); the names matter only in the files.
//
// Key ids are unique over all sections. They are grouped by section but not
// strictly (ScreenDimming, 23, belongs to Map). 201 is reserved: the name
// lookup answers it for an unknown name, and it ends the tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace SettingSection {
inline constexpr int32_t Route = 1;
inline constexpr int32_t Navigation = 2;
inline constexpr int32_t SoundVideo = 3;
inline constexpr int32_t Gps = 4;
inline constexpr int32_t Map = 5;
inline constexpr int32_t Automate = 6;
inline constexpr int32_t PoiVizCategory = 7;
inline constexpr int32_t Lang = 8;
inline constexpr int32_t NavigationInfo = 9;
inline constexpr int32_t MapState = 10;
inline constexpr int32_t LastAddress = 11;
inline constexpr int32_t LastPoi = 12;
inline constexpr int32_t Keyboard = 13;
inline constexpr int32_t AddIns = 14;
inline constexpr int32_t Extrapolation = 15;
inline constexpr int32_t ZoneTime = 16;
inline constexpr int32_t JumpRoute = 17;
inline constexpr int32_t TripComputer = 18;
inline constexpr int32_t BackgroundImage = 19;
inline constexpr int32_t KeyBindings = 20;
inline constexpr int32_t GPSLogger = 21;
}  // namespace SettingSection

namespace SettingKey {
// Route
inline constexpr int32_t RouteVehicle = 1;
inline constexpr int32_t RecalculateDistance = 2;
inline constexpr int32_t Recalculate = 3;
inline constexpr int32_t AvoidTollRoads = 4;
inline constexpr int32_t AvoidUnpaved = 5;
inline constexpr int32_t AvoidFerry = 6;
inline constexpr int32_t RouteMode = 7;
// Navigation
inline constexpr int32_t VoiceName = 8;
inline constexpr int32_t ShowNearestManouver = 9;
inline constexpr int32_t ShowStreetName = 10;
inline constexpr int32_t ShowCurrentSpeed = 11;
inline constexpr int32_t ShowArivalTime = 12;
inline constexpr int32_t ShowArivalAsVia = 13;
inline constexpr int32_t AlwaysShowSpeed = 14;
inline constexpr int32_t ManouverPanelOnArrowClick = 15;
inline constexpr int32_t VoiceDistanceThreshold = 16;
inline constexpr int32_t VoiceJoinMessageDistanceSmall = 17;
inline constexpr int32_t VoiceJoinMessageDistance = 18;
inline constexpr int32_t ShowLaneAssistant = 19;
// SoundVideo
inline constexpr int32_t OverrideSystem = 20;
inline constexpr int32_t ScreenBrightness = 21;
inline constexpr int32_t ScreenBacklightKeep = 22;
inline constexpr int32_t VoiceVolume = 24;
inline constexpr int32_t VoiceEnabled = 25;
inline constexpr int32_t VoiceVolInterpEnabled = 26;
inline constexpr int32_t VoiceVolInterpRangeEnd = 27;
inline constexpr int32_t VoiceVolInterpSpeedRangeBegin = 28;
inline constexpr int32_t VoiceVolInterpSpeedRangeEnd = 29;
inline constexpr int32_t VoiceScreenClickEnabled = 30;
inline constexpr int32_t DimControlEnable = 31;
inline constexpr int32_t UISkin = 32;
inline constexpr int32_t UISkinNight = 33;
inline constexpr int32_t DlgSwap = 34;
// Gps
inline constexpr int32_t GpsPort = 35;
inline constexpr int32_t GpsPortSpeed = 36;
inline constexpr int32_t GpsX = 37;
inline constexpr int32_t GpsY = 38;
inline constexpr int32_t GpsDir = 39;
inline constexpr int32_t GpsUsed = 40;
inline constexpr int32_t GpsSetSystemDateFromGps = 41;
inline constexpr int32_t GpsAutodetectSleep = 42;
// Map
inline constexpr int32_t ScreenDimming = 23;
inline constexpr int32_t MapLastUsed = 43;
inline constexpr int32_t MapDisplayMode = 44;
inline constexpr int32_t MapView3D = 45;
inline constexpr int32_t MapView3DBuildings = 46;
inline constexpr int32_t MapOrientation = 47;
inline constexpr int32_t MapScaleType = 48;
inline constexpr int32_t MapShowFavourities = 49;
inline constexpr int32_t MapBuildings3D = 50;
inline constexpr int32_t ShowManouverViewSchema = 51;
inline constexpr int32_t DrawManouverOnRoute = 52;
inline constexpr int32_t MapShowCompass = 53;
inline constexpr int32_t MapShowPiquet = 54;
inline constexpr int32_t MapDayGeoset = 55;
inline constexpr int32_t MapNightGeoset = 56;
inline constexpr int32_t MapVisibleList = 57;
inline constexpr int32_t MapPointerDelay = 58;
inline constexpr int32_t MapLabelSize = 59;
inline constexpr int32_t MapShowTracks = 60;
inline constexpr int32_t MapShowParkZones = 61;
inline constexpr int32_t MapShowSpeedWarnings = 62;
inline constexpr int32_t MapSnapToRoute = 63;
inline constexpr int32_t MapVehicleIndex = 64;
inline constexpr int32_t MapVehiclePath = 65;
inline constexpr int32_t MapShowGPSLogs = 66;
inline constexpr int32_t MapUserPoiAndGPSLogs = 67;
inline constexpr int32_t MapTrafficInfo = 68;
inline constexpr int32_t MapShowTrafficEvents = 69;
inline constexpr int32_t MapWarnTrafficEvents = 70;
inline constexpr int32_t MapAvoidBlockade = 71;
inline constexpr int32_t MapTrafficOnlineCheck = 72;
inline constexpr int32_t MapTrafficOnlineDate = 73;
inline constexpr int32_t MapUserPoiInstantAddVisible = 178;
inline constexpr int32_t RotateButtonsVisible = 202;
inline constexpr int32_t ZoomButtonsVisible = 203;
inline constexpr int32_t ZoomToolActive = 204;
// The secrets of the map data formats: the key of the enciphered style and
// geoset files (24 characters) and the password of the road-snapping store's
// map reader (12). Never stored in the user file, never logged.
inline constexpr int32_t TextFileKey = 205;
inline constexpr int32_t MapReaderPassword = 206;
// Automate
inline constexpr int32_t SelPointAsk = 74;
inline constexpr int32_t SelPointAlwaysGoTo = 75;
inline constexpr int32_t SelPointAlwaysGoNear = 76;
inline constexpr int32_t SelPointAlwaysToFav = 77;
inline constexpr int32_t GpsNotConfiguredAsk = 78;
inline constexpr int32_t GpsNotConfiguredShowConfig = 79;
inline constexpr int32_t GpsNotConfiguredShowRoute = 80;
inline constexpr int32_t NewDestAlert = 81;
inline constexpr int32_t NewDestAlwaysDeleteOld = 82;
inline constexpr int32_t StopClickAsk = 83;
inline constexpr int32_t StopClickStopAndDelete = 84;
inline constexpr int32_t FavAddAsk = 85;
inline constexpr int32_t FavAddAlwaysSetCurrent = 86;
inline constexpr int32_t FavAddSearchAddress = 87;
inline constexpr int32_t FavAddSearchPoi = 88;
inline constexpr int32_t FavAddManually = 89;
inline constexpr int32_t NewRoutePointAddAsk = 90;
inline constexpr int32_t NewRoutePointFromPOI = 91;
inline constexpr int32_t NewRoutePointFromAddress = 92;
inline constexpr int32_t NewRoutePointFromFav = 93;
inline constexpr int32_t NewRoutePointFromMap = 94;
inline constexpr int32_t NewRouteCityAddAsk = 95;
inline constexpr int32_t NewRouteCityGoto = 96;
inline constexpr int32_t NewRouteCityGoNear = 97;
inline constexpr int32_t NewRouteMapPointAddAsk = 98;
inline constexpr int32_t NewRouteMapPointAddThrough = 99;
inline constexpr int32_t NewRouteMapPointAddNear = 100;
inline constexpr int32_t MenuRouteNewDestAsk = 101;
inline constexpr int32_t MenuRouteNewDestAddress = 102;
inline constexpr int32_t MenuRouteNewDestPOI = 103;
inline constexpr int32_t MenuRouteNewDestFav = 104;
inline constexpr int32_t MenuRouteNewDestMapPoint = 105;
inline constexpr int32_t AddressFoundAsk = 106;
inline constexpr int32_t AddressFoundSetDest = 107;
inline constexpr int32_t AddressFoundSetViaOpenRouteMenu = 108;
inline constexpr int32_t AddressFoundShowOnMap = 109;
inline constexpr int32_t AddressFoundAddToFav = 110;
inline constexpr int32_t InfoDontClose = 111;
inline constexpr int32_t InfoCloseAfter5Min = 112;
inline constexpr int32_t PoiFoundAsk = 113;
inline constexpr int32_t PoiFoundSetDest = 114;
inline constexpr int32_t PoiFoundSetViaOpenRouteMenu = 115;
inline constexpr int32_t PoiFoundShowOnMap = 116;
inline constexpr int32_t PoiFoundAddToFav = 117;
inline constexpr int32_t FavSelAsk = 118;
inline constexpr int32_t FavSelSetDest = 119;
inline constexpr int32_t FavSelSetViaOpenRouteMenu = 120;
inline constexpr int32_t FavSelShowOnMap = 121;
inline constexpr int32_t OnExitAsk = 122;
inline constexpr int32_t OnExitDoNotAsk = 123;
inline constexpr int32_t OnStartOpenGoTo = 124;
inline constexpr int32_t OnStartMsg = 125;
inline constexpr int32_t PoiWarnMsg = 126;
inline constexpr int32_t UpdateAvailMsg = 127;
inline constexpr int32_t UpdateAvailMsgWaiting = 128;
inline constexpr int32_t MapUpgradeMsgNextDate = 179;
inline constexpr int32_t Spc = 180;
inline constexpr int32_t POITimestamp = 182;
inline constexpr int32_t POIOnlineAccess = 183;
inline constexpr int32_t POINewAvailable = 184;
// PoiVizCategory
inline constexpr int32_t LoookupLength = 173;
inline constexpr int32_t LoookupWidth = 174;
inline constexpr int32_t PoiShowType = 177;
// Lang
inline constexpr int32_t UILanguage = 146;
// NavigationInfo
inline constexpr int32_t NaviConeAng1 = 129;
inline constexpr int32_t NaviConeAng2 = 130;
inline constexpr int32_t NaviReverseAng = 131;
inline constexpr int32_t NaviUturnDist = 132;
// MapState
inline constexpr int32_t MapCenterX = 133;
inline constexpr int32_t MapCenterY = 134;
inline constexpr int32_t MapZoom = 135;
inline constexpr int32_t MapRot = 136;
// LastAddress
inline constexpr int32_t CountryIdx = 137;
inline constexpr int32_t LastAddrX = 138;
inline constexpr int32_t LastAddrY = 139;
inline constexpr int32_t AddrFormat = 140;
// LastPoi
inline constexpr int32_t PoiCategory = 141;
inline constexpr int32_t PoiSubcategory = 142;
inline constexpr int32_t PoiName = 143;
inline constexpr int32_t PoiSearchCount = 144;
inline constexpr int32_t PoiSearchByGps = 145;
// Keyboard
inline constexpr int32_t KeyboardLayout = 147;
inline constexpr int32_t KeyboardLang = 148;
// AddIns
inline constexpr int32_t AddInsPath = 149;
// Extrapolation
inline constexpr int32_t ExtrapolationActive = 150;
inline constexpr int32_t ExtrapolationMinTime = 151;
inline constexpr int32_t ExtrapolationAngleCritical = 152;
inline constexpr int32_t ExtrapolationAddMeters = 153;
inline constexpr int32_t ExtrapolationSpeedCritical = 154;
inline constexpr int32_t ExtrapolationSpeedLongStickCritical = 155;
inline constexpr int32_t ExtrapolationSpeedGradientCritical = 156;
inline constexpr int32_t ExtrapolationSpeedGradientMaxSpeed = 157;
inline constexpr int32_t ExtrapolationAngleMinTangens = 158;
inline constexpr int32_t ExtrapolationAngleModerateFactor = 159;
inline constexpr int32_t AutoZoomerOn = 160;
inline constexpr int32_t AutoZoomerZoom = 161;
inline constexpr int32_t AutoZoomerZoomOutStep = 162;
inline constexpr int32_t AutoZoomerManeuverDistance = 163;
inline constexpr int32_t AutoZoomerNearManeuverDistance = 164;
inline constexpr int32_t AutoZoomerAfterDist = 165;
inline constexpr int32_t AutoZoomerCriticalSpeed = 166;
inline constexpr int32_t SimulationTimeDelay = 167;
inline constexpr int32_t SimulationStep = 168;
// ZoneTime
inline constexpr int32_t ZoneTimeDiffHour = 169;
inline constexpr int32_t ZoneTimeDiffMinute = 170;
inline constexpr int32_t ZoneTimeIsSummerTime = 171;
inline constexpr int32_t ZoneTimeAutoSynchronization = 172;
// JumpRoute
inline constexpr int32_t JumpRouteOn = 175;
inline constexpr int32_t JumpRouteDistance = 176;
// TripComputer
inline constexpr int32_t SpeedMax1 = 185;
inline constexpr int32_t Dist1 = 186;
inline constexpr int32_t Time1 = 187;
inline constexpr int32_t Ascent1 = 188;
inline constexpr int32_t Descent1 = 189;
inline constexpr int32_t Pause1 = 190;
inline constexpr int32_t StartAltitude1 = 191;
// BackgroundImage
inline constexpr int32_t BackgroundImage = 196;
// KeyBindings
inline constexpr int32_t Key_VolumeUp = 192;
inline constexpr int32_t Key_VolumeDown = 193;
inline constexpr int32_t Key_BackToMap = 194;
inline constexpr int32_t Key_BackBack = 195;
// GPSLogger
inline constexpr int32_t LogType = 197;
inline constexpr int32_t Filter = 198;
inline constexpr int32_t LogPath = 199;
inline constexpr int32_t LogNmea = 200;
}  // namespace SettingKey

// The id that the name lookup gives for a name that is not a key of the
// section; also the key id of the end records of the tables.
inline constexpr int32_t kNoSettingKey = 201;
inline constexpr int32_t kSettingsSectionCount = 21;

// One row of a defaults table. The tables are static data made before the
// program starts; the store copies a row into a SettingRecord.
struct SettingDefault {
    int32_t section;
    int32_t key;
    const char* name;
    // Null: the key has a name but no built-in default (its record is made
    // empty on first use, and the user file never stores it).
    const char* value;
    bool persist;
};

// Every key with its built-in default, ending with the record
// {0, kNoSettingKey, "", "", true}.
const SettingDefault* BuiltInSettingDefaults();

// The id of the section of that name (exact, case included); 0 when unknown.
int32_t SettingsSectionId(std::string_view name);
// The name of a section id; empty outside 1 to 21.
std::string SettingsSectionName(int32_t section);
// The id of the key of that section with that exact name; kNoSettingKey when
// the section has no such key (also for a section id outside 1 to 21).
int32_t SettingsKeyId(int32_t section, std::string_view name);
// The section and id of a key by its name alone (names are unique over all
// sections); false when no section has it.
bool FindSettingKey(std::string_view name, int32_t& section, int32_t& key);
