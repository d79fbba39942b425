// What the navigation panel and the manoeuvre arrow show while a route is
// followed: the distances and times to the next manoeuvre, the next via
// point and the destination as ready texts with their units, the arrival
// clock times, the arrow image of the next manoeuvre (mirrored for
// left-hand traffic where the arrow has a side), and whether the vehicle
// still approaches the destination, from which the map screen tells arrival
// and driving away. The model owns the route tracker that fills its
// progress; one model lives from route ready to route removal.
//
// UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "graphics/BitmapHandle.h"
#include "navigation/ProgressGuidanceState.h"
#include "navigation/RouteProgress.h"
#include "navigation/RouteTracker.h"
#include "platform/clock.h"

class NaviArrowStore;
class NaviEnvironment;

// One row of the arrow table: the skin images of a manoeuvre code.
struct ManeuverImage {
    int32_t code = 0;
    int32_t small = 0;
    int32_t large = 0;
    uint8_t noMirror = 0;  // 1: the arrow looks the same for both sides of traffic
};

// Indexes of the model's texts.
enum NaviText : int32_t {
    kTextManeuverDistance = 0,
    kTextManeuverUnit = 1,
    kTextViaDistance = 2,
    kTextViaUnit = 3,
    kTextDestinationDistance = 4,
    kTextDestinationUnit = 5,
    kTextViaTime = 6,
    kTextViaTimeUnit = 7,
    kTextDestinationTime = 8,
    kTextDestinationTimeUnit = 9,
    kTextKilometre = 10,
    kTextMetre = 11,
    kTextExtra = 12,
    kTextViaArrival = 13,
    kTextDestinationArrival = 14,
    kNaviTextCount = 15,
};

// UI text ids of the unit texts.
inline constexpr int32_t kUiTextKilometre = 100;
inline constexpr int32_t kUiTextMetre = 101;
inline constexpr int32_t kUiTextExtra = 103;

// Metres as a number and a unit: below 600 the metres with `metreUnit`;
// up to 9999 kilometres with one truncated decimal (" 0.6"); above whole
// kilometres.
void FormatDistance(int32_t metres, const std::string& kmUnit, const std::string& metreUnit,
                    std::string& number, std::string& unit);
// Seconds as "mm:ss" with "min" up to 1800, else "hh:mm" with "h".
void FormatTime(int32_t seconds, std::string& number, std::string& unit);
// The clock moved on by whole minutes of `seconds` (hour wraps at 24);
// seconds and date stay.
platform::SystemTime AddSecondsToClock(const platform::SystemTime& time, int32_t seconds);
// The 26 rows of the arrow table by code.
const std::map<int32_t, ManeuverImage>& ManeuverImageTable();
// The arrow code for a progress: the next manoeuvre's (or the roundabout
// exit following it) once within its first announcement distance, 1
// (straight on) before; on an off-road route the direction sector 200..207
// of the bearing (0 for a negative bearing).
int32_t ManeuverImageCode(const RouteProgress& progress);

class NaviInfoModel {
public:
    // Takes the tracker (may be null: then Update does nothing) and resets
    // the progress through it. `env` is borrowed and may be null.
    NaviInfoModel(std::unique_ptr<RouteTracker> tracker, NaviEnvironment* env);
    // Arrows handed out stay with their holders.
    ~NaviInfoModel();
    NaviInfoModel(const NaviInfoModel&) = delete;
    NaviInfoModel& operator=(const NaviInfoModel&) = delete;

    // A position in millionths of a degree, the speed in km/h and the
    // heading in degrees counter-clockwise from east (450 - course).
    void Update(int32_t longitude, int32_t latitude, int32_t speedKmh, int32_t heading);
    // The arrow of the next manoeuvre (large or small) in a handle with a
    // reference of its own: the image lives while the handle holds it, past
    // ClearImages, the next arrow and the model's end (the map screen keeps
    // showing it while a new route is calculated). Empty when the code has
    // no arrow or the skin has no image. An arrow mirrored for left-hand
    // traffic is a private copy: the skin's shared image stays as it is.
    // The same image is handed out again, without loading, while its id
    // stays.
    void GetManeuverImage(BitmapHandle& out, bool large);
    // Lets go of the model's own references to the arrows.
    void ClearImages();
    // Metres to the route and that point of the route; -1 without tracker.
    int32_t GetRouteDistance(double& longitude, double& latitude) const;
    // Metres to the nearest road and where it was checked; -1 without tracker.
    int32_t GetRoadDistance(double& longitude, double& latitude) const;
    // The via points still ahead; 0 without tracker.
    int32_t GetViaPointsAhead() const;

    const std::string& Text(int32_t index) const { return texts_[size_t(index)]; }
    RouteProgress& Progress() { return progress_; }
    const RouteProgress& Progress() const { return progress_; }
    // The progress as the map's guidance arrows read it; lives as long as
    // the model.
    GuidanceState* Guidance() { return &guidance_; }
    RouteTracker* Tracker() const { return tracker_.get(); }
    int32_t MinimumDistance() const { return minimumM_; }
    int32_t CurrentDistance() const { return currentM_; }
    int32_t StalledUpdates() const { return stalled_; }
    bool MovingAway() const { return movingAway_ != 0; }

private:
    void SetDistance(int32_t index, int32_t metres);
    void SetTime(int32_t index, int32_t seconds);

    std::unique_ptr<RouteTracker> tracker_;
    NaviEnvironment* env_;
    std::array<std::string, kNaviTextCount> texts_;
    // Lends the arrows the model made or was given as its own; it goes
    // when the model and every holder of such an arrow have let go.
    NaviArrowStore* arrows_;
    BitmapHandle small_;
    int32_t smallId_ = 0;
    BitmapHandle large_;
    int32_t largeId_ = 0;
    int32_t minimumM_ = 0;
    int32_t currentM_ = 0;
    int32_t stalled_ = 0;
    uint8_t movingAway_ = 0;
    RouteProgress progress_;
    ProgressGuidanceState guidance_{progress_};
};
