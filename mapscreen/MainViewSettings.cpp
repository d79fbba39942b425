// The map screen's reactions to settings changes, the map view's scale
// notifications, the map-set change and the POI list's street texts, and
// the screenshot.
#include <cstdio>
#include <string>

#include "base/FileStream.h"
#include "base/LogChannel.h"
#include "base/LogManager.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "graphics/ImageWriters.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapFollower.h"
#include "mapscreen/Street.h"
#include "mapscreen/VehicleMarker.h"
#include "platform/files.h"
#include "ui/ImageButton.h"
#include "ui/LabelButton.h"

namespace {

// Extra pixel rows below the copied map frame; the blit in TakeScreenshot stops at the frame
// height, so these rows keep what the Bitmap constructor put there.
constexpr int kScreenshotFooterRows = 60;

// The channel is looked up on the first call and then kept, so nothing asks LogManager for it
// during static initialisation.
LogChannel& MainViewLog() {
    static LogChannel* const channel = LogManager::Instance().GetChannel("MAIN_VIEW");
    return *channel;
}

void ShowPart(UiElement* e, bool on) {
    if (e) e->SetVisible(on);
}

// The format must take exactly two doubles. Text beyond 95 characters is cut off, which a pair of
// coordinates in degrees does not reach.
std::string Format(const char* format, double a, double b) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A failed attribute read of whatever kind counts as "no such file"; a folder with that name
// counts as existing.
bool FileExists(const std::string& path) {
    uint32_t attributes = 0;
    return platform::GetAttributes(path, attributes) == 0;
}

// Forwards to a file stream and remembers whether any write came up short.
class CheckedFileStream : public FileStream {
public:
    explicit CheckedFileStream(const std::string& path) : FileStream(path, true) {}
    int32_t Write(const void* buffer, int32_t count) override {
        const int32_t written = FileStream::Write(buffer, count);
        // The flag is sticky: a later complete write does not clear it, so one check after the
        // last write covers the whole file.
        if (written != count) failed_ = true;
        return written;
    }
    bool Failed() const { return failed_; }

private:
    bool failed_ = false;
};

}  // namespace

// Reads the settings again as a whole after a reload, where OnSectionChanged and OnKeyChanged
// handle single changes. The last position is loaded before the follower's forced update, so that
// the update already works with it.
void MainViewDlg::ApplySettings() {
    if (!map_) return;
    // The button state is the setting inverted: VoiceEnabled 1 gives state 0, and 0 gives 1. The
    // XOR flips only the lowest bit, so this relies on the setting being 0 or 1.
    SetButtonState(snd_, Setting(SettingSection::SoundVideo, SettingKey::VoiceEnabled) ^ 1);
    maneuverOnRoute_ = Setting(SettingSection::Map, SettingKey::DrawManouverOnRoute) != 0;
    street_->SetPiquetVisible(Setting(SettingSection::Map, SettingKey::MapShowPiquet) != 0);
    const int32_t logsAndPois = Setting(SettingSection::Map, SettingKey::MapUserPoiAndGPSLogs);
    // One setting chooses between the two buttons: 1 shows fotoradar_, 2 shows traceInit_, and
    // with other values both are hidden.
    ShowPart(fotoradar_, logsAndPois == 1);
    ShowPart(traceInit_, logsAndPois == 2);
    map_->SetLabelSize(Setting(SettingSection::Map, SettingKey::MapLabelSize));
    map_->SetPoiShowType(Setting(SettingSection::PoiVizCategory, SettingKey::PoiShowType));
    services_.ApplyPoiShowType();
    if (settings_) {
        // The stored zoom is a fraction and the map takes a whole scale: 2.5 becomes 2500, and
        // digits past the third decimal are dropped.
        map_->SetCentreAndScale(
            settings_->GetDouble(SettingSection::MapState, SettingKey::MapCenterX),
            settings_->GetDouble(SettingSection::MapState, SettingKey::MapCenterY),
            int32_t(settings_->GetDouble(SettingSection::MapState, SettingKey::MapZoom) * 1000));
    }
    services_.LoadLastPosition();
    if (follower_) {
        follower_->SetForcedUpdate(true);
        FollowerUpdate();
    }
}

void MainViewDlg::OnReloaded(SettingsStore&) { ApplySettings(); }

// The switch handles what belongs to one section; the steps after it run for every section,
// including those the switch ignores.
void MainViewDlg::OnSectionChanged(SettingsStore&, int32_t section) {
    if (!map_) return;
    switch (section) {
        case SettingSection::Map: {
            map_->SetNorthButtonVisible(Setting(SettingSection::Map, SettingKey::MapShowCompass) ==
                                        1);
            map_->ResetLabels();
            map_->RefreshDayNight();
            map_->ShowTracks(Setting(SettingSection::Map, SettingKey::MapShowTracks) != 0);
            map_->ShowParkZones(Setting(SettingSection::Map, SettingKey::MapShowParkZones) != 0);
            const int32_t view3D = Setting(SettingSection::Map, SettingKey::MapView3D);
            // Acts only when 3D goes on or off compared with shown3D_, so a change to another Map
            // setting does not force a follower update.
            if ((view3D != 0) != shown3D_) {
                map_->Set3D(view3D == 1);
                follower_->SetForcedUpdate(true);
                FollowerUpdate();
                shown3D_ = view3D != 0;
                SetButtonState(view_, shown3D_ ? 1 : 0);
                UpdateTilt();
            }
            map_->ShowTrafficJams(Setting(SettingSection::Map, SettingKey::MapShowTrafficEvents) !=
                                  0);
            SetButtonState(snd_, Setting(SettingSection::SoundVideo, SettingKey::VoiceEnabled) ^ 1);
            services_.SetAvoidBlockade(
                Setting(SettingSection::Map, SettingKey::MapAvoidBlockade) != 0);
            break;
        }
        case SettingSection::Extrapolation: {
            const bool on = Setting(SettingSection::Extrapolation, SettingKey::AutoZoomerOn) != 0;
            if (autoZoom_) {
                // Switching auto-zoom off gives the map back its normal scale, unless the user's
                // own zoom is holding the scale at the moment. This has to come before SetActive,
                // because afterwards IsActive could no longer tell that zooming had been on.
                if (!on && autoZoom_->IsActive() && !autoZoom_->IsSuspended()) {
                    map_->SetScale(autoZoom_->NormalZoom());
                }
                autoZoom_->SetActive(on);
            }
            break;
        }
        case SettingSection::GPSLogger:
            SetButtonState(traceInit_, services_.IsLogging() ? 1 : 0);
            break;
        default:
            break;
    }
    // The button lets go of its icon before the model clears its manoeuvre images, so it is not
    // left showing one of them; UpdateArrow then runs against the cleared state.
    if (maneuverOnRoute_ && services_.HasNaviInfo()) {
        BitmapHandle none;
        arrowBtn_->SetIcon(none);
        services_.ClearManeuverImages();
        UpdateArrow();
    }
    if (layoutMode_ == 1 && follower_ && follower_->IsFollowing()) ShowStreetOrMini();
}

// Applies one changed key without rereading the rest. The value is fetched as an integer up front;
// the two text settings, the log path and the vehicle path, are read again as strings in their own
// branches.
void MainViewDlg::OnKeyChanged(SettingsStore& store, int32_t section, int32_t key) {
    if (!map_) return;
    const int32_t value = store.GetInt(section, key);
    if (section == SettingSection::SoundVideo && key == SettingKey::VoiceEnabled) {
        SetButtonState(snd_, value ^ 1);
    } else if (section == SettingSection::Map && key == SettingKey::MapUserPoiAndGPSLogs) {
        ShowPart(traceInit_, value == 2);
        ShowPart(fotoradar_, value == 1);
    } else if (section == SettingSection::Map && key == SettingKey::MapLabelSize) {
        map_->SetLabelSize(value);
    } else if (section == SettingSection::Map && key == SettingKey::MapShowSpeedWarnings) {
        if (sign_) sign_->SetMode(value);
    } else if (section == SettingSection::PoiVizCategory && key == SettingKey::PoiShowType) {
        map_->SetPoiShowType(value);
        services_.ApplyPoiShowType();
    } else if (section == SettingSection::Map && key == SettingKey::DrawManouverOnRoute) {
        maneuverOnRoute_ = value != 0;
        // The layer is hidden first in both cases and drawn again only if the setting is on and a
        // navigation model exists, so switching off needs no branch of its own.
        map_->HideNaviLayer();
        if (maneuverOnRoute_ && services_.HasNaviInfo()) services_.ShowNaviLayer(*map_);
    } else if (section == SettingSection::Map && key == SettingKey::MapSnapToRoute) {
        services_.ApplyMatcherSettings();
    } else if (section == SettingSection::GPSLogger && key == SettingKey::LogPath) {
        map_->ShowGpsLog(store.GetString(section, key));
    } else if (section == SettingSection::Map && key == SettingKey::MapVehiclePath) {
        // The marker reads only a bare file name of the "cars" folder: a
        // name with a folder separator or ".." loads nothing.
        map_->GetVehicleMarker().LoadModel(store.GetString(section, key));
    } else if (section == SettingSection::Map && key == SettingKey::MapShowPiquet) {
        street_->SetPiquetVisible(value != 0);
    } else if (section == SettingSection::Automate && key == SettingKey::POINewAvailable) {
        services_.PlayEventPrompt(kPromptNewPois, 0);
        poiAvailable_->SetEnabled(true);
        poiAvailable_->SetVisible(true);
    }
}

// A scale change made while autoZoomInProgress_ is set does not count as the normal zoom. Without
// that test the auto-zoomer's own scales would replace the value that OnSectionChanged restores
// when auto-zoom is switched off.
void MainViewDlg::OnScaleChanged(MapView& view) {
    if (!autoZoomInProgress_ && autoZoom_) autoZoom_->SetNormalZoom(view.GetScale());
    SetUpdateIntervalForScale();
    view.Set3D(Setting(SettingSection::Map, SettingKey::MapView3D) == 1);
    UpdateTilt();
}

// While the preview is still moving only the tilt follows; the final call also ends following.
void MainViewDlg::OnScalePreview(MapView&, int32_t, bool final) {
    UpdateTilt();
    if (final) StopFollowing();
}

void MainViewDlg::OnMapSetChanged(MapManager&) {
    if (map_) map_->ResetLabels();
}

// Each new text sets the hold back to its full count, so a second text does not inherit the
// remainder of the first.
void MainViewDlg::Invoke(const std::string& text) {
    if (street_) street_->SetText(text);
    streetHold_ = kStreetHoldFixes;
}

// For x 21012345, y 52229876 at 9:05:07 the name is "21012345_52229876_9_05_07". The date is not
// part of it, so names can repeat on another day; TakeScreenshot resolves that with a number.
std::string MainViewDlg::ScreenshotName(int32_t x, int32_t y, const platform::SystemTime& t) {
    char name[96];
    std::snprintf(name, sizeof name, "%d_%d_%d_%02d_%02d", x, y, int(t.hour), int(t.minute),
                  int(t.second));
    return name;
}

// Builds the record stored with the picture: position, visible map bounds, time, and a ROUTE line
// only when there are route points. Without a map the bounds are written as zeros.
std::string MainViewDlg::ScreenshotText(const platform::SystemTime& t) {
    const MainViewFix fix = services_.Fix();
    double west = 0, south = 0, east = 0, north = 0;
    if (map_) map_->GetVisibleBounds(west, south, east, north);
    char time[64];
    std::snprintf(time, sizeof time, "%02d-%02d-%02d %d:%02d:%02d", int(t.year), int(t.month),
                  int(t.day), int(t.hour), int(t.minute), int(t.second));
    std::string text;
    text.reserve(512);
    // The position passes through single precision, as the record always had it.
    text += "GPS: " + Format("(%f,%f)", double(float(fix.x) * 1e-6f), double(float(fix.y) * 1e-6f));
    text += " speed:" + std::to_string(fix.speedKmh) + " anlge:" + std::to_string(fix.course);
    text += "\nMAP: {" + Format("(%f,%f)", west, south) + "," + Format("(%f,%f)", east, north) + "}";
    text += "\nTIME: ";
    text += time;
    const std::vector<RoutePointDegrees> points = services_.RoutePoints();
    if (!points.empty()) {
        text += "\nROUTE:{";
        for (const RoutePointDegrees& p : points) text += Format("(%f,%f)", p.lon, p.lat);
        text += "}";
    }
    return text;
}

// Returns the path of the written PNG, or an empty string on failure; lastScreenshot_ is set to
// match in both cases.
std::string MainViewDlg::TakeScreenshot(const Bitmap& target) {
    const int32_t frameHeight = target.FrameHeight();
    Bitmap shot(target.width, frameHeight + kScreenshotFooterRows);
    UiRect from{0, 0, target.width, frameHeight};
    UiPoint to{0, 0};
    shot.Blit(kBlitCopy, &target, from, to);
    // One clock reading serves both the file name and the embedded text, so the two agree.
    const platform::SystemTime t = services_.ZoneTime();
    // The request is cleared before writing starts, so a failed attempt is not repeated by itself.
    screenshotRequested_ = false;
    const MainViewFix fix = services_.Fix();
    std::string folder = services_.ProgramFolder();
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    const std::string base = folder + ScreenshotName(fix.x, fix.y, t);
    std::string path = base + ".png";
    // An earlier screenshot at the same place and time of day is kept.
    for (int n = 1; FileExists(path); ++n) path = base + "_" + std::to_string(n) + ".png";
    const std::string text = ScreenshotText(t);
    bool written = false;
    {
        // The inner block destroys the stream, and with it the open file, before the deletion
        // below might need to remove that file.
        CheckedFileStream stream(path);
        if (stream.IsOpen()) {
            WritePng(shot, stream, text);
            // Success needs every write to be complete and the closing to report 1, since buffered
            // data may fail only then. After a short write Close is skipped and the destructor
            // ends the stream.
            written = !stream.Failed() && stream.Close() == 1;
        }
    }
    // Also reached when the stream did not open. A partial file is removed so that it cannot pass
    // for a screenshot.
    if (!written) {
        platform::DeleteFile(path);
        MainViewLog().WriteAtLevel(kLogError, "screenshot not written: " + path);
        lastScreenshot_.clear();
        return {};
    }
    lastScreenshot_ = path;
    return path;
}
