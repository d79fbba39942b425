// The demo drive on the demo device: Monaco compiled as the run command lays
// it out, a car route from the harbour to Larvotto calculated by our router
// and written as the NMEA log the feeder plays, read back by the receiver's
// sentence parser. The map screen's map view (640x480, scale 200, vehicle
// and compass drawn, 3D buildings as the demo's settings have them) follows
// the fixes through the map follower, in 2D and in 3D, on one core, every
// layer delivered completely in every frame. Peer: the same view repainting
// while the vehicle stands at the drive's first moving fix. First checked:
// at that fix a driving and a standing view paint the same picture.
//
// Printed: the time from opening the map set to the first painted map frame,
// frames per second while driving (aim: at least 30 in 2D), the driving /
// standing ratio and the peak resident memory while the views run (the map
// compilation before them not counted). Aim for the start-up: under 1 s.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FrameTimer.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "bench/MonacoDemoRoot.h"
#include "gps/MapHeadingFilter.h"
#include "gps/NmeaParser.h"
#include "graphics/Bitmap.h"
#include "graphics/FontEngine.h"
#include "mapdata/MapManager.h"
#include "maprender/LabelPlacer.h"
#include "maprender/MapRenderer.h"
#include "mapscreen/MapFollower.h"
#include "mapscreen/MapView.h"
#include "tools/DriveLog.h"
#include "tools/DrivePlan.h"
#include "tools/MapSetRendering.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kScale = 50;
constexpr const char* kProgramFolder = "\\SDMMC\\Trovika";
constexpr const char* kMapSet = "\\SDMMC\\Trovika\\Demo";

struct Pose {
    int32_t x = 0, y = 0, course = 0;  // millionths of a degree, degrees
};

// The fixes of the log as the receiver keeps them: a second without a fix
// keeps the last position.
std::vector<Pose> ReadPoses(const std::string& log) {
    std::vector<Pose> poses;
    NmeaParser parser;
    size_t at = 0;
    while (at < log.size()) {
        const size_t end = log.find("\r\n", at);
        if (end == std::string::npos) break;
        parser.Parse(std::string_view(log).substr(at, end - at));
        const bool rmc = parser.Type() == SentenceType::Rmc;
        if (rmc && log.compare(at + 17, 2, "A,") == 0) {
            const GpsFix& f = parser.Fix();
            poses.push_back({f.longitude, f.latitude, f.courseDeg});
        } else if (rmc && !poses.empty()) {
            poses.push_back(poses.back());
        }
        at = end + 2;
    }
    return poses;
}

struct Drive {
    MonacoDemoRoot demo;
    std::string error;
    std::vector<Pose> poses;
    size_t firstMoving = 0;
    bool planned = [this] {
        if (!demo.laidOut) {
            error = demo.error;
            return false;
        }
        DrivePoint from, to;
        DrivePath path;
        if (!FindAddressPoint(kMapSet, "La Condamine", "Boulevard Albert 1er", "5b", from, error) ||
            !FindAddressPoint(kMapSet, "Larvotto", "Avenue Princesse Grace", "10", to, error) ||
            !PlanDrive(kMapSet, from, to, path, error)) {
            return false;
        }
        poses = ReadPoses(DriveNmea(SimulateDrive(path), {}));
        while (firstMoving + 1 < poses.size() && poses[firstMoving].x == poses.front().x &&
               poses[firstMoving].y == poses.front().y) {
            ++firstMoving;
        }
        std::printf("drive: %d m, %zu fixes a second apart\n", path.lengthM, poses.size());
        return poses.size() > 60;
    }();
};

Drive& TheDrive() {
    static Drive drive;
    return drive;
}

// The receiver's latest fix for the follower: never standing, so every
// fix moves the view.
class PoseSource : public VehicleSource {
public:
    bool GetPosition(int32_t& x, int32_t& y, int32_t& course) const override {
        x = pose.x;
        y = pose.y;
        course = pose.course;
        return true;
    }
    int32_t Heading() const override { return pose.course; }
    bool IsStandingStill() const override { return false; }
    Pose pose;
};

// A map view over the demo's map set following the vehicle, as the map
// screen has it.
struct FollowingView {
    MapSetFrame frame;
    FontEngine fonts{true};
    SettingsStore settings{std::string(kProgramFolder) + "\\trovika.opt",
                           std::string(kProgramFolder) + "\\default.opt"};
    PoseSource vehicle;
    std::unique_ptr<MapView> view;
    std::unique_ptr<MapFollower> follower;
    Bitmap picture{kWidth, kHeight};
    double startupMs = 0;
    bool open = false;

    FollowingView(bool view3D, const Pose& first) {
        const auto start = std::chrono::steady_clock::now();
        MapSetRenderOptions options;
        options.root = TheDrive().demo.root.Host();
        options.hasCentre = true;
        options.lon = first.x * 1e-6;
        options.lat = first.y * 1e-6;
        options.scale = kScale;
        // The map manager hears of the 3D view and turns the buildings on.
        options.tilt = view3D ? MapView::kTilt3D : 0;
        std::string error;
        if (!frame.Open(options, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        fonts.ScanFonts(std::string(kProgramFolder) + "\\");
        fonts.SetPixelSizeMode(true);
        settings.SetInt(SettingSection::Map, SettingKey::MapView3D, view3D ? 1 : 0);
        MapViewServices services;
        services.manager = &frame.Manager();
        services.settings = &settings;
        services.fonts = &fonts;
        services.vehicle = &vehicle;
        services.programFolder = kProgramFolder;
        view = std::make_unique<MapView>("", MapView::kViewId, frame.Manager().GetMapLayerSet(),
                                         "MapView", true, false, services);
        view->SetVisible(true);
        view->SetRect({0, 0, kWidth, kHeight});
        view->Renderer().SetAsyncLoading(0);
        view->SetCentreAndScale(options.lon, options.lat, kScale);
        view->Set3D(view3D);
        view->SetFixColours(true);
        follower = std::make_unique<MapFollower>(view.get(), std::make_unique<MapHeadingFilter>(),
                                                 &vehicle, &settings);
        vehicle.pose = first;
        follower->SetFollowing(true);
        Step(first);
        startupMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        open = true;
    }
    void Step(const Pose& p) {
        vehicle.pose = p;
        follower->Update(p.x, p.y, p.course);
        view->MarkDirty();
        view->PaintTree(picture, {0, 0, kWidth, kHeight});
    }
};

// Whether the screen point lies inside the label's collision quadrilateral
// grown by `margin` pixels (the quad is convex and closed).
bool Covers(const LabelCandidate& label, int32_t px, int32_t py, int32_t margin) {
    int32_t x0 = label.quad[0].x, x1 = x0, y0 = label.quad[0].y, y1 = y0;
    for (const LabelPoint& p : label.quad) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    if (px < x0 - margin || px > x1 + margin || py < y0 - margin || py > y1 + margin) return false;
    // On one side of every edge, allowing `margin` pixels outside it.
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const LabelPoint a = label.quad[i], b = label.quad[i + 1];
        const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
        if (len == 0) continue;
        const double side = (ex * (py - a.y) - ey * (px - a.x)) / len;
        if (sign == 0 && std::abs(side) > margin) sign = side > 0 ? 1 : -1;
        if (sign != 0 && side * sign < -margin) return false;
    }
    return true;
}

// The texts of the names a view shows.
std::set<std::string> PlacedTexts(MapView& view) {
    std::set<std::string> texts;
    for (const auto& [text, label] : view.Renderer().Placer().Placed()) texts.insert(text);
    return texts;
}

// The farthest a corner of a name's box stands from its place in the other
// view, in pixels along x or y, over the names both show.
int32_t FarthestShift(MapView& a, MapView& b) {
    int32_t far = 0;
    const auto& other = b.Renderer().Placer().Placed();
    for (const auto& [text, label] : a.Renderer().Placer().Placed()) {
        const auto match = std::find_if(other.begin(), other.end(),
                                        [&](const auto& entry) { return entry.first == text; });
        if (match == other.end()) continue;
        for (int k = 0; k < 4; ++k) {
            far = std::max({far, std::abs(label.box[k].x - match->second.box[k].x),
                            std::abs(label.box[k].y - match->second.box[k].y)});
        }
    }
    return far;
}

// At the first moving fix a view that has driven there and one opened there
// agree on the map's scale and turn, on where the vehicle is drawn, on which
// names they show and where (each box within 4 pixels: a kept name is
// projected again from the map position it was placed at, which rounds
// differently from a fresh place, most in the perspective view), and paint the same
// picture but for the names' letters: a name's text is drawn from a mask
// kept while the view turns less than 7 degrees, so the driving view's
// letters lean up to that much off the standing view's and reach up to an
// eighth of the text's width past its box. Outside those reaches at most
// 0.1 % of the pixels may differ (the flat car's image is turned by the
// screen angle of its heading, which rounds with the view's centre).
bool ViewsAgree(bool view3D) {
    Drive& drive = TheDrive();
    if (!drive.planned) return false;
    const Pose& at = drive.poses[drive.firstMoving];
    FollowingView driving(view3D, drive.poses.front());
    FollowingView standing(view3D, at);
    if (!driving.open || !standing.open) return false;
    // Both turn to the fix's course at once, as on switching following on.
    for (FollowingView* v : {&driving, &standing}) {
        v->vehicle.pose = at;
        v->follower->SetFollowing(true);
        for (int i = 0; i < 3; ++i) v->Step(at);
    }
    int32_t x[2], y[2];
    driving.view->MapToScreen(at.x * 1e-6, at.y * 1e-6, x[0], y[0]);
    standing.view->MapToScreen(at.x * 1e-6, at.y * 1e-6, x[1], y[1]);
    const std::set<std::string> names = PlacedTexts(*driving.view),
                                standingNames = PlacedTexts(*standing.view);
    std::vector<std::string> onlyOne;
    std::set_symmetric_difference(names.begin(), names.end(), standingNames.begin(),
                                  standingNames.end(), std::back_inserter(onlyOne));
    const int32_t shift = FarthestShift(*driving.view, *standing.view);
    int64_t differ = 0, outsideNames = 0;
    for (int32_t py = 0; py < kHeight; ++py) {
        for (int32_t px = 0; px < kWidth; ++px) {
            const int32_t i = py * kWidth + px;
            if (driving.picture.Pixels()[i] == standing.picture.Pixels()[i]) continue;
            ++differ;
            bool named = false;
            for (FollowingView* v : {&driving, &standing}) {
                for (const auto& [text, label] : v->view->Renderer().Placer().Placed())
                    named = named || Covers(label, px, py, 2 + label.textWidth / 8);
            }
            outsideNames += !named;
        }
    }
    std::printf(
        "%s: driving against standing view at the first moving fix: vehicle at (%d, %d) "
        "and (%d, %d), turned %d and %d degrees, %zu names, %zu shown by one view only, "
        "boxes apart by up to %d pixels; %lld pixels differ, %lld of them outside the names; "
        "start-up to the first map "
        "frame %.0f ms (aim: under 1000 ms)\n",
        view3D ? "3D" : "2D", x[0], y[0], x[1], y[1], driving.view->GetRotation(),
        standing.view->GetRotation(), names.size(), onlyOne.size(), shift,
        static_cast<long long>(differ), static_cast<long long>(outsideNames), driving.startupMs);
    for (const std::string& text : onlyOne)
        std::printf("  shown by one view only: %s\n", text.c_str());
    return x[0] == x[1] && y[0] == y[1] &&
           driving.view->GetRotation() == standing.view->GetRotation() &&
           driving.view->GetScale() == standing.view->GetScale() && onlyOne.empty() && shift <= 4 &&
           outsideNames <= kWidth * kHeight / 1000;
}

bool agree2D = false, agree3D = false;
double drive2DNs = 0, stand2DNs = 0, drive3DNs = 0, stand3DNs = 0;

// The last run of a benchmark is the one it reports.
void Keep(double ns, double& last) {
    if (ns > 0) last = ns;
}

void Driving(benchmark::State& state, bool view3D, bool agree, double& best) {
    Drive& drive = TheDrive();
    if (!agree) {
        TimeFrames(state, false, "the driving and the standing view disagree", [] {});
        return;
    }
    FollowingView v(view3D, drive.poses.front());
    size_t next = 1;
    Keep(TimeFrames(state, v.open, "the view did not open",
                    [&] {
                        v.Step(drive.poses[next]);
                        next = next + 1 < drive.poses.size() ? next + 1 : 0;
                    }),
         best);
}

void Standing(benchmark::State& state, bool view3D, bool agree, double& best) {
    Drive& drive = TheDrive();
    if (!agree) {
        TimeFrames(state, false, "the driving and the standing view disagree", [] {});
        return;
    }
    const Pose& at = drive.poses[drive.firstMoving];
    FollowingView v(view3D, at);
    Keep(TimeFrames(state, v.open, "the view did not open", [&] { v.Step(at); }), best);
}

void BM_Drive2D(benchmark::State& state) { Driving(state, false, agree2D, drive2DNs); }
void BM_Standing2D(benchmark::State& state) { Standing(state, false, agree2D, stand2DNs); }
void BM_Drive3D(benchmark::State& state) { Driving(state, true, agree3D, drive3DNs); }
void BM_Standing3D(benchmark::State& state) { Standing(state, true, agree3D, stand3DNs); }

// Peak resident memory in KiB ("VmHWM"); 0 when unknown.
long PeakKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

}  // namespace

BENCHMARK(BM_Drive2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Standing2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drive3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Standing3D)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // One core, as on the device: every thread of the program shares it.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) std::printf("could not keep to one core\n");
    if (!TheDrive().planned) std::printf("no drive: %s\n", TheDrive().error.c_str());
    // The peak from here on: the views, not the map compilation before them.
    std::ofstream("/proc/self/clear_refs") << "5";
    agree2D = ViewsAgree(false);
    agree3D = ViewsAgree(true);
    benchmark::RunSpecifiedBenchmarks();
    if (drive2DNs > 0 && stand2DNs > 0) {
        std::printf("2D: %.1f frames/s driving (aim: at least 30), driving / standing = %.2f\n",
                    1e9 / drive2DNs, drive2DNs / stand2DNs);
    }
    if (drive3DNs > 0 && stand3DNs > 0) {
        std::printf("3D: %.1f frames/s driving, driving / standing = %.2f\n", 1e9 / drive3DNs,
                    drive3DNs / stand3DNs);
    }
    std::printf("peak resident memory while the views ran: %.1f MiB\n", PeakKib() / 1024.0);
    benchmark::Shutdown();
    return 0;
}
