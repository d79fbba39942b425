// The map screen in guidance as the program's own start-up sets it up on the
// demo device over the Monaco map compiled from the extract: a receiver on
// "COM2:" stands at the Casino square, the program's navigation calculates a
// route from there to the harbour, and the receiver then drives along the
// route's roads. What a person sees of the drive is checked in the map's
// pixels. Skipped when data/monaco.osm.pbf is not in the sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramServices.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/GpsReceiver.h"
#include "graphics/Bitmap.h"
#include "graphics/Surface.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/Route.h"
#include "maprender/LabelPlacer.h"
#include "maprender/MapRenderer.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/PoiList.h"
#include "mapscreen/PoiListRow.h"
#include "mapscreen/PoiWarnings.h"
#include "mapscreen/Street.h"
#include "mapscreen/VehicleMarker.h"
#include "navigation/NavigationController.h"
#include "platform/window.h"
#include "support/NmeaSecond.h"
#include "support/PseudoTerminal.h"
#include "support/PtyLineWriter.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogLooks.h"
#include "tests/app/RouteLine.h"
#include "tools/NmeaDriveWriter.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/SkinManager.h"

namespace {

using Line = std::vector<std::pair<double, double>>;

// A receiver on a pseudo-terminal that stands at a point until it is given a
// line to drive, then moves one point of the line (about 10 m) a second and
// only as far as the test lets it.
class DrivingReceiver {
public:
    explicit DrivingReceiver(std::pair<double, double> at)
        : line_{at}, writer_(pty_, [this](int) { return NextSecond(); }) {}
    bool Ok() const { return pty_.Ok(); }
    std::string Port() const { return pty_.SlavePath(); }
    // The line in degrees, split into steps of about 10 m; driving starts at
    // its first point.
    void Drive(const Line& line) {
        Line steps;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const double dx = (line[i + 1].first - line[i].first) * std::cos(43.73 * M_PI / 180);
            const double dy = line[i + 1].second - line[i].second;
            const double d = std::hypot(dx, dy);
            for (double t = 0; t < d; t += 0.00009) {
                steps.emplace_back(line[i].first + (line[i + 1].first - line[i].first) * t / d,
                                   line[i].second + dy * t / d);
            }
        }
        std::lock_guard<std::mutex> hold(lock_);
        line_ = std::move(steps);
        next_ = 0;
        allowed_ = 0;
    }
    // Lets the receiver move on by n points.
    void Allow(int n) { allowed_ += n; }
    // From the next second on the receiver tells a speed of 0 where it
    // stands (a parked car), until it is allowed to move on again.
    void Stand() { standing_ = true; }
    // From now on a second is sent no sooner than `ms` after the one before
    // (0: as fast as the program reads them).
    void Pace(int ms) { paceMs_ = ms; }
    // Seconds sent so far.
    int Seconds() const { return seconds_; }
    // Points of the line sent so far.
    int Sent() const { return sent_; }
    // The point sent last.
    std::pair<double, double> LastSent() {
        std::lock_guard<std::mutex> hold(lock_);
        return line_[size_t(sent_)];
    }

private:
    std::string NextSecond() {
        if (const int pace = paceMs_; pace > 0) {
            std::this_thread::sleep_until(lastSecond_ + std::chrono::milliseconds(pace));
        }
        lastSecond_ = std::chrono::steady_clock::now();
        ++seconds_;
        std::lock_guard<std::mutex> hold(lock_);
        const size_t at = std::min(next_, line_.size() - 1);
        const bool moving = int(next_) < allowed_ && next_ + 1 < line_.size();
        if (moving) {
            ++next_;
            standing_ = false;
        }
        sent_ = int(at);
        const auto [lon, lat] = line_[at];
        const auto [toLon, toLat] = line_[std::min(at + 1, line_.size() - 1)];
        const double dx = (toLon - lon) * std::cos(lat * M_PI / 180);
        const int course = (int(std::lround(std::atan2(dx, toLat - lat) * 180 / M_PI)) + 360) % 360;
        const std::string where =
            NmeaDegreesMinutes(lat, true) + "," + NmeaDegreesMinutes(lon, false);
        char rmc[96];
        std::snprintf(rmc, sizeof rmc, ",%s,%03d.0,141226,,", standing_ ? "000.0" : "020.0",
                      course);
        return NmeaSecond(second_++, "," + where + ",1,08,0.9,40.0,M,47.0,M,,",
                          ",A," + where + rmc);
    }

    PseudoTerminal pty_;
    std::mutex lock_;
    Line line_;
    size_t next_ = 0;
    std::atomic<int> allowed_{0};
    std::atomic<int> sent_{0};
    std::atomic<bool> standing_{false};
    std::atomic<int> paceMs_{0};
    std::atomic<int> seconds_{0};
    std::chrono::steady_clock::time_point lastSecond_;
    int second_ = 10 * 3600;
    PtyLineWriter writer_;
};

// The program's start-up with a receiver on "COM2:" standing at `from`; on
// the map screen the program's navigation calculates the route from there to
// `to`, the receiver drives `steps` points (about 10 m each) along it, and
// once the vehicle is where the receiver is, `look` runs on the map screen.
class GuidedDrive : public DemoDeviceRun {
protected:
    // `more`: further lines of the user's settings.
    void Drive(std::pair<double, double> from, std::pair<double, double> to, int steps,
               const std::function<void(MainViewDlg&, NavigationController&)>& look,
               const std::string& more = "") {
        DrivingReceiver receiver(from);
        ASSERT_TRUE(receiver.Ok());
        receiver_ = &receiver;
        ScopedEnv com2("TROVIKA_COM2", receiver.Port().c_str());
        auto* program = new ScriptedProgram;
        bool looked = false;
        program->onMapScreen = [&](MainViewDlg& main) {
            GpsReceiver* gps = program->GetGpsReceiver();
            NavigationController* navigation = program->GetNavigation();
            ASSERT_NE(gps, nullptr);
            ASSERT_NE(navigation, nullptr);
            ASSERT_TRUE(PumpProgramUntil([&] { return gps->FixState() == 1; }, 30));
            // The route from where the receiver stands, as the route menu
            // asks for it.
            Location destination = Location::MakePoint(true);
            destination.x = int32_t(std::lround(to.first * 1e6));
            destination.y = int32_t(std::lround(to.second * 1e6));
            ASSERT_EQ(navigation->SetDestination(destination), 1);
            ASSERT_EQ(navigation->CalculateRoute(false), 1);
            ASSERT_TRUE(PumpProgramUntil([&] { return !navigation->Calculating(); }, 60));
            Route* route = navigation->GetRoute();
            ASSERT_NE(route, nullptr);
            const Line line = RouteLineDegrees(*route, *navigation->GetRoadInfo());
            ASSERT_GE(line.size(), 2u);
            receiver.Drive(line);
            receiver.Allow(steps);
            ASSERT_TRUE(PumpProgramUntil([&] { return receiver.Sent() >= steps; }, 60));
            // The vehicle where the receiver is (within some 20 m).
            VehicleMarker& marker = main.GetMapView()->GetVehicleMarker();
            double lon = 0, lat = 0;
            int32_t heading = 0;
            const auto there = receiver.LastSent();
            EXPECT_TRUE(PumpProgramUntil(
                [&] {
                    marker.GetPosition(lon, lat, heading);
                    return std::abs(lon - there.first) < 0.0003 &&
                           std::abs(lat - there.second) < 0.0002;
                },
                30))
                << lon << "," << lat << " is not " << there.first << "," << there.second;
            EXPECT_EQ(navigation->State(), 8) << "guided along the route";
            EXPECT_EQ(main.LayoutMode(), 1) << "the guidance layout";
            look(main, *navigation);
            looked = true;
        };
        Run(program, "[Gps]\r\nGpsPort=COM2:\r\nGpsPortSpeed=4800\r\nGpsUsed=1\r\n" + more);
        receiver_ = nullptr;
        EXPECT_TRUE(looked);
    }

    // The receiver of the drive under way, for a look that drives on.
    DrivingReceiver* receiver_ = nullptr;
};

// Each screen size in a run of its own.
class GuidanceViewStartupTest : public GuidedDrive,
                                public ::testing::WithParamInterface<const char*> {};

// Driving the route, the map follows the vehicle with it drawn a third from
// the bottom, so that more of the road ahead shows: the pixels where the
// vehicle is drawn (those that change when the marker alone is drawn in
// other colours; moved away, it would free its place for names) lie in the
// lower part of the map, around two thirds down and across the middle, at
// both screen sizes.
TEST_P(GuidanceViewStartupTest, DrivingARouteDrawsTheVehicleInTheLowerThirdOfTheMap) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    const char* screen = GetParam();
    ScopedEnv size("TROVIKA_SCREEN", screen);
    bool following = false;
    UiRect map{0, 0, 0, 0};
    UiRect vehicle{0, 0, 0, 0};
    // From the Casino square towards the harbour's western quay, some 150 m.
    Drive({7.42770, 43.73950}, {7.42130, 43.73440}, 15, [&](MainViewDlg& main, NavigationController&) {
        MapView* view = main.GetMapView();
        following = view->IsFollowingVehicle();
        map = view->Rect();
        // The map with the vehicle, with the marker alone in the colours of
        // a lost fix, and with the vehicle again: what differs is the
        // vehicle.
        Bitmap with(view->Width(), view->Height());
        Bitmap without(view->Width(), view->Height());
        Bitmap again(view->Width(), view->Height());
        view->MarkDirty();
        view->RenderToImage(with);
        view->SetFixColours(false);
        view->MarkDirty();
        view->RenderToImage(without);
        view->SetFixColours(true);
        view->MarkDirty();
        view->RenderToImage(again);
        vehicle = Differing(with, again, without);
        KeepFrame(main, std::string("guidance-vehicle-") + screen);
    });
    EXPECT_TRUE(following);
    ASSERT_GT(map.height, 0);
    ASSERT_GT(vehicle.width, 0) << "the vehicle is drawn";
    EXPECT_LT(vehicle.width, map.width / 3) << "only the vehicle moved";
    const int cx = vehicle.x + vehicle.width / 2;
    const int cy = vehicle.y + vehicle.height / 2;
    EXPECT_NEAR(cx, map.width / 2, map.width / 10);
    EXPECT_NEAR(cy, map.height - map.height / 3, map.height / 10);
    EXPECT_GT(cy, map.height * 3 / 5) << "well below the middle";
}

// The boxes, in the map view's pixels, of the visible buttons of the map
// screen that lie over the map.
std::vector<Rect> ButtonsOverTheMap(const UiElement& e, const MapView& view) {
    std::vector<Rect> boxes;
    if (!e.IsVisible() || &e == &view) return boxes;
    if (dynamic_cast<const Button*>(&e) != nullptr || dynamic_cast<const LabelButton*>(&e) != nullptr) {
        const UiPoint at = e.GetAbsolutePos();
        const UiPoint map = view.GetAbsolutePos();
        const Rect box{at.x - map.x, at.y - map.y, at.x - map.x + e.Width() - 1,
                       at.y - map.y + e.Height() - 1};
        if (e.Width() > 0 && e.Height() > 0 && box.x1 >= 0 && box.y1 >= 0 &&
            box.x0 < view.Width() && box.y0 < view.Height())
            boxes.push_back(box);
        return boxes;
    }
    for (const UiElement* child : e.Children()) {
        const std::vector<Rect> more = ButtonsOverTheMap(*child, view);
        boxes.insert(boxes.end(), more.begin(), more.end());
    }
    return boxes;
}

// Driving the route, nothing is written under the vehicle: the car is drawn
// an eighth of the small screen long, longer than any box round its point
// sized from the screen. No placed name's box meets a pixel the car's
// picture covers where it is laid on the map, and the car's lowest pixel
// stays above the street line written across the map's foot, which the
// names keep clear of too, as they do of the screen's buttons. Between
// them names are still written. The small screen's map, hemmed in by the
// buttons, the street line and the turn arrows the names keep off, may
// have room for none while the arrows show: there the names are counted
// with the arrows switched off in the map's settings, as a driver may.
TEST_P(GuidanceViewStartupTest, NoNameIsWrittenUnderTheVehicle) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    const char* screen = GetParam();
    ScopedEnv size("TROVIKA_SCREEN", screen);
    const bool small = std::string(screen) == "320x240";
    size_t names = 0, covered = 0, buttons = 0;
    // From the Casino square towards the harbour's western quay, some 150 m.
    Drive({7.42770, 43.73950}, {7.42130, 43.73440}, 15, [&](MainViewDlg& main, NavigationController&) {
        MapView* view = main.GetMapView();
        VehicleMarker& marker = view->GetVehicleMarker();
        ASSERT_TRUE(marker.HasModel()) << "the demo device's car";
        const Surface* car = marker.OffscreenImage();
        ASSERT_NE(car, nullptr);
        const UiElement* street = main.FindChild("Street");
        ASSERT_NE(street, nullptr);
        EXPECT_TRUE(street->IsVisible());
        // Paints the screen until the names stop changing (each frame adds
        // the names that found room), checks that none of them meets the
        // car, the street line or a button, and answers how many there are.
        const auto placeAndCheck = [&]() {
            Bitmap picture(main.Width(), main.Height());
            std::set<std::string> shown, before;
            for (int frame = 0; frame < 8 && (frame < 2 || shown != before); ++frame) {
                before = shown;
                view->MarkDirty();
                main.PaintTo(picture, {0, 0, main.Width(), main.Height()});
                shown.clear();
                for (const auto& [text, label] : view->Renderer().Placer().Placed()) shown.insert(text);
            }
            double lon = 0, lat = 0;
            int32_t heading = 0;
            marker.GetPosition(lon, lat, heading);
            int32_t cx = 0, cy = 0;
            view->MapToScreen(lon, lat, cx, cy);
            // The car's picture is laid centred on its point; a pixel with
            // alpha, or red or green, is drawn.
            std::vector<Rect> pixels;
            for (int32_t y = 0; y < car->height; ++y) {
                for (int32_t x = 0; x < car->width; ++x) {
                    const uint32_t p = car->Pixels()[y * car->width + x];
                    if ((p >> 24) == 0 && (p & 0xFFFFu) == 0) continue;
                    const int32_t px = cx - car->width / 2 + x, py = cy - car->height / 2 + y;
                    pixels.push_back({px, py, px, py});
                }
            }
            covered = pixels.size();
            for (const Rect& r : pixels) {
                if (r.x0 < street->X() || r.x0 >= street->X() + street->Width()) continue;
                EXPECT_LT(r.y0 + view->Y(), street->Y()) << "the car runs under the street line";
                if (r.y0 + view->Y() >= street->Y()) break;
            }
            const Rect line{street->X() - view->X(), street->Y() - view->Y(),
                            street->X() - view->X() + street->Width() - 1,
                            street->Y() - view->Y() + street->Height() - 1};
            const std::vector<Rect> controls = ButtonsOverTheMap(main, *view);
            buttons = controls.size();
            size_t count = 0;
            for (const auto& [text, label] : view->Renderer().Placer().Placed()) {
                ++count;
                EXPECT_FALSE(LabelBoxMeets(label, line)) << text << " runs under the street line";
                for (const Rect& r : controls) {
                    EXPECT_FALSE(LabelBoxMeets(label, r))
                        << text << " runs under the button at " << r.x0 << "," << r.y0;
                }
                for (const Rect& r : pixels) {
                    if (LabelBoxMeets(label, r)) {
                        ADD_FAILURE() << text << " runs under the car at " << r.x0 << "," << r.y0;
                        break;
                    }
                }
            }
            return count;
        };
        names = placeAndCheck();
        KeepFrame(main, std::string("guidance-names-") + screen);
        if (small) {
            SettingsStore* settings = Application::Current()->Services().GetSettingsStore();
            ASSERT_NE(settings, nullptr);
            settings->SetInt(SettingSection::Map, SettingKey::DrawManouverOnRoute, 0);
            settings->NotifyKeyChanged(SettingSection::Map, SettingKey::DrawManouverOnRoute);
            names = std::max(names, placeAndCheck());
        }
    });
    EXPECT_GE(covered, 100u) << "the car is drawn";
    EXPECT_GE(buttons, 5u) << "the zoom buttons, the compass, the menu, the arrow";
    EXPECT_GE(names, small ? 1u : 5u);
}

// On the Moyenne Corniche (numbered D 6007 in the extract) the street line of
// the guidance layout names the road's number and draws its shield: the
// pixels of the line change when the number alone is taken away.
TEST_F(GuidedDrive, OnANumberedRoadTheStreetLineDrawsItsShield) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    std::string numbers;
    bool shown = false;
    UiRect shield{0, 0, 0, 0};
    Drive({7.41620, 43.74185}, {7.42625, 43.74667}, 20, [&](MainViewDlg& main, NavigationController&) {
        auto* street = dynamic_cast<Street*>(main.FindChild("Street"));
        ASSERT_NE(street, nullptr);
        shown = street->IsVisible();
        numbers = street->RoadNumbers();
        // The screen where the street line is.
        const UiPoint at = street->GetAbsolutePos();
        const UiRect line{at.x, at.y, street->Width(), street->Height()};
        const auto paint = [&] {
            auto b = std::make_unique<Bitmap>(main.Width(), main.Height());
            std::fill(b->Pixels(), b->Pixels() + size_t(b->width) * size_t(b->height), 0xFF000000u);
            main.PaintTo(*b, line);
            return b;
        };
        const auto with = paint();
        street->SetRoadNumbers("");
        const auto without = paint();
        street->SetRoadNumbers(numbers);
        const auto again = paint();
        shield = Differing(*with, *again, *without);
        KeepFrame(main, "guidance-street-shield");
    });
    EXPECT_TRUE(shown);
    EXPECT_NE(numbers.find("6007"), std::string::npos) << numbers;
    EXPECT_GT(shield.width, 8) << "no shield drawn";
}

// The street line is painted with every map frame; its icons stay decoded
// from one paint to the next rather than being read from the skin again at
// each (the store lets an image go with its last holder).
TEST_F(GuidedDrive, TheStreetLineKeepsItsIconsFromPaintToPaint) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    Drive({7.41620, 43.74185}, {7.42625, 43.74667}, 20, [&](MainViewDlg& main, NavigationController&) {
        auto* street = dynamic_cast<Street*>(main.FindChild("Street"));
        ASSERT_NE(street, nullptr);
        ASSERT_TRUE(street->IsVisible());
        ASSERT_FALSE(street->GetLabelText().empty()) << "the street icon is drawn before a name";
        SkinManager* skin = SkinManager::Current();
        ASSERT_NE(skin, nullptr);
        const UiPoint at = street->GetAbsolutePos();
        Bitmap picture(main.Width(), main.Height());
        for (int paint = 1; paint <= 3; ++paint) {
            main.PaintTo(picture, {at.x, at.y, street->Width(), street->Height()});
            // The kilometre marker's icon too, which no other control holds.
            for (const int32_t id : {Street::kStreetIcon, Street::kPiquetIcon}) {
                const SkinImageKey icon{id, skin->CurrentSkinName(), skin->SizeFolder()};
                EXPECT_TRUE(skin->ImageStore().Contains(icon))
                    << "icon " << id << " after paint " << paint;
            }
        }
    });
}

// In guidance the window is painted when something on it changes, not at
// every turn of the loop: a paint leaves nothing to paint again, and over
// three seconds of the car standing on its route (a fix a second) the window
// is painted a few times a second at most.
TEST_F(GuidedDrive, InGuidanceTheWindowIsPaintedOnlyWhenSomethingChanges) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    platform::WinRect left{0, 0, 0, 0};
    int paints = 0;
    Drive({7.42770, 43.73950}, {7.42130, 43.73440}, 5, [&](MainViewDlg&, NavigationController&) {
        MainWindow* window = MainWindow::Main();
        platform::Window* screen = window->PlatformWindow();
        ASSERT_NE(screen, nullptr);
        window->RedrawNow();
        left = screen->InvalidRect();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            Application::Current()->timers->Dispatch();
            if (!screen->InvalidRect().Empty()) ++paints;
            window->Idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_TRUE(left.Empty()) << "a paint asked for another: " << left.x << "," << left.y << " "
                              << left.width << "x" << left.height;
    EXPECT_LE(paints, 30) << "paints in 3 s";
}

// A car standing on its route with the guidance on shows the same screen:
// the receiver tells the map screen its position at every update (some 25
// times in 4 s) and the guidance its unchanged distances and texts, and no
// new picture is sent to the screen. Driving on, the car moves on the
// screen with each fix again.
TEST_F(GuidedDrive, AStandingCarInGuidanceSendsNoNewPicturesAndMovesWhenItDrivesOn) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    struct Counter : GpsListener {
        void OnGpsPosition(GpsReceiver&) override { ++told; }
        int told = 0;
    } counter;
    uint64_t standingFrames = ~uint64_t{0}, drivingFrames = 0;
    int standingTold = 0, freshWhileDriving = 0;
    std::pair<int, int> before{0, 0}, after{0, 0};
    // Along the Moyenne Corniche, some 900 m.
    Drive({7.41620, 43.74185}, {7.42625, 43.74667}, 5,
          [&](MainViewDlg& main, NavigationController&) {
              auto* program = dynamic_cast<ProgramServices*>(&Application::Current()->Services());
              ASSERT_NE(program, nullptr);
              GpsReceiver* gps = program->GetGpsReceiver();
              ASSERT_NE(gps, nullptr);
              ASSERT_NE(receiver_, nullptr);
              platform::Window* screen = MainWindow::Main()->PlatformWindow();
              ASSERT_NE(screen, nullptr);
              MapView* view = main.GetMapView();
              // Parked: the speed falls to 0 and the screen shows it once.
              receiver_->Stand();
              const auto pumpFor = [](int ms) {
                  const auto until =
                      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
                  PumpProgramUntil([&] { return std::chrono::steady_clock::now() >= until; },
                                   ms / 1000 + 2);
              };
              pumpFor(3000);
              EXPECT_EQ(gps->SpeedKmh(), 0) << "the car stands";
              gps->AddPositionListener(&counter);
              const uint64_t frames = screen->FramesPresented();
              pumpFor(4000);
              standingFrames = screen->FramesPresented() - frames;
              standingTold = counter.told;
              KeepFrame(main, "guidance-standing");
              // Driving on.
              double lon = 0, lat = 0;
              int32_t heading = 0;
              view->GetVehicleMarker().GetPosition(lon, lat, heading);
              const int drawn = view->Renderer().FreshDraws();
              const uint64_t framesBefore = screen->FramesPresented();
              const int sent = receiver_->Sent();
              receiver_->Allow(5);
              EXPECT_TRUE(PumpProgramUntil([&] { return receiver_->Sent() >= sent + 5; }, 30));
              pumpFor(1500);
              drivingFrames = screen->FramesPresented() - framesBefore;
              freshWhileDriving = view->Renderer().FreshDraws() - drawn;
              gps->RemovePositionListener(&counter);
              before = {int(std::lround(lon * 1e5)), int(std::lround(lat * 1e5))};
              view->GetVehicleMarker().GetPosition(lon, lat, heading);
              after = {int(std::lround(lon * 1e5)), int(std::lround(lat * 1e5))};
          });
    EXPECT_GE(standingTold, 15) << "the position was told while the car stood";
    EXPECT_EQ(standingFrames, 0u) << "pictures sent in 4 s of standing";
    EXPECT_GE(freshWhileDriving, 1) << "the map follows the car driving on";
    // The fixes of the five points come in a burst: the screen changes as
    // the map follows the car and turns with it, not necessarily a picture
    // a fix (the first fix off may still count as standing).
    EXPECT_GE(drivingFrames, 2u) << "pictures sent over 5 fixes of driving";
    EXPECT_NE(before, after) << "the car moved on";
}

// Guided, the receiver tells the map screen its position at every update
// (every 150 ms at this scale), also when no new fix came in between: the
// map is drawn afresh when the car has moved (and then only once it has
// moved a little way on the screen), not at every telling of the same
// position.
TEST_F(GuidedDrive, WhileGuidedTheMapIsDrawnAfreshOnlyWhenTheCarMoved) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    struct Counter : GpsListener {
        void OnGpsPosition(GpsReceiver& r) override {
            const std::pair<int32_t, int32_t> at{r.Longitude(), r.Latitude()};
            ++(at == last ? again : moved);
            last = at;
        }
        std::pair<int32_t, int32_t> last;
        int moved = 0, again = 0;
    } counter;
    int fresh = 0;
    // Along the Moyenne Corniche, some 900 m.
    Drive({7.41620, 43.74185}, {7.42625, 43.74667}, 3,
          [&](MainViewDlg& main, NavigationController&) {
              auto* program = dynamic_cast<ProgramServices*>(&Application::Current()->Services());
              ASSERT_NE(program, nullptr);
              GpsReceiver* gps = program->GetGpsReceiver();
              ASSERT_NE(gps, nullptr);
              ASSERT_NE(receiver_, nullptr);
              const MapRenderer& renderer = main.GetMapView()->Renderer();
              counter.last = {gps->Longitude(), gps->Latitude()};
              gps->AddPositionListener(&counter);
              const int drawn = renderer.FreshDraws();
              // A point at a time, each told twice more after it came: the fixes
              // reach the program far faster than a second apart here.
              for (int step = 1; step <= 6; ++step) {
                  const int moved = counter.moved;
                  receiver_->Allow(1);
                  int again = 0;
                  EXPECT_TRUE(PumpProgramUntil(
                      [&] {
                          if (counter.moved == moved) return false;
                          if (again == 0) again = counter.again + 2;
                          return counter.again >= again;
                      },
                      30))
                      << "step " << step;
              }
              gps->RemovePositionListener(&counter);
              fresh = renderer.FreshDraws() - drawn;
              KeepFrame(main, "guidance-driven-on");
          });
    EXPECT_GE(counter.moved, 6) << "the car drove on";
    EXPECT_GE(fresh, 1) << "the map follows the car";
    EXPECT_LE(fresh, counter.moved + 2)
        << "moved " << counter.moved << ", told again " << counter.again << " times";
}

// Where fixes come about as often as the receiver's updates (here half as
// often again), the car moves, and the map is drawn afresh, once per fix:
// an update between two fixes guesses no position of its own. Where fixes
// are a second apart, the car still moves on between them, several times
// per fix, as far as its speed carries it.
TEST_F(GuidedDrive, FixesComingAboutEveryUpdateDrawTheMapOncePerFix) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    struct Case {
        int percentOfUpdate;  // time between fixes, in percent of the update period
        int fixes;
        bool guessesBetween;
    };
    for (const Case c : {Case{150, 16, false}, Case{0, 4, true}}) {
        SCOPED_TRACE(c.percentOfUpdate);
        struct Counter : GpsListener {
            void OnGpsPosition(GpsReceiver& r) override {
                const std::pair<int32_t, int32_t> at{r.Longitude(), r.Latitude()};
                if (at != last) ++moved;
                last = at;
            }
            std::pair<int32_t, int32_t> last;
            int moved = 0;
        } counter;
        int fresh = 0, fixes = 0, interval = 0;
        // Along the Moyenne Corniche, some 900 m.
        Drive({7.41620, 43.74185}, {7.42625, 43.74667}, 3,
              [&](MainViewDlg& main, NavigationController&) {
                  auto* program =
                      dynamic_cast<ProgramServices*>(&Application::Current()->Services());
                  ASSERT_NE(program, nullptr);
                  GpsReceiver* gps = program->GetGpsReceiver();
                  ASSERT_NE(gps, nullptr);
                  ASSERT_NE(receiver_, nullptr);
                  interval = gps->UpdateIntervalMs();
                  const int pace =
                      c.percentOfUpdate > 0 ? interval * c.percentOfUpdate / 100 : 1000;
                  receiver_->Pace(pace);
                  // Some fixes at the pace before counting.
                  int seconds = receiver_->Seconds();
                  ASSERT_TRUE(PumpProgramUntil(
                      [&] { return receiver_->Seconds() >= seconds + 3; }, 30));
                  const MapRenderer& renderer = main.GetMapView()->Renderer();
                  counter.last = {gps->Longitude(), gps->Latitude()};
                  gps->AddPositionListener(&counter);
                  const int drawn = renderer.FreshDraws();
                  seconds = receiver_->Seconds();
                  receiver_->Allow(c.fixes + 4);
                  EXPECT_TRUE(PumpProgramUntil(
                      [&] { return receiver_->Seconds() >= seconds + c.fixes; }, 60));
                  fixes = receiver_->Seconds() - seconds;
                  fresh = renderer.FreshDraws() - drawn;
                  gps->RemovePositionListener(&counter);
                  receiver_->Pace(0);
                  KeepFrame(main, "guidance-paced-fixes");
              });
        EXPECT_GE(interval, 100);
        EXPECT_GE(fixes, c.fixes);
        if (c.guessesBetween) {
            EXPECT_GE(counter.moved, 3 * fixes) << "fixes " << fixes;
        } else {
            EXPECT_GE(counter.moved, fixes - 2) << "the car drove on with the fixes";
            EXPECT_LE(counter.moved, fixes + 1) << "fixes " << fixes;
            EXPECT_LE(fresh, fixes + 1) << "fixes " << fixes << ", moves " << counter.moved;
        }
    }
}

// Painting the map screen again without drawing the map anew (a widget
// over it changed) shows the car as it was: it is laid on the map's picture
// once per paint, not over the car of the paint before, which would darken
// its edges paint by paint. Moved while the map stays (another widget's
// change, a car off a map that does not follow), it leaves no car behind.
TEST_F(GuidedDrive, RepaintingTheMapWithoutRedrawingItShowsTheCarOnceWhereItIs) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    int changedByRepaints = -1, leftBehind = -1, moved = 0, fresh = -1;
    // From the Casino square towards the harbour's western quay, some 150 m.
    Drive({7.42770, 43.73950}, {7.42130, 43.73440}, 15, [&](MainViewDlg& main, NavigationController&) {
        MapView* view = main.GetMapView();
        const UiPoint at = view->GetAbsolutePos();
        const auto paint = [&](Bitmap& picture) {
            main.PaintTo(picture, {0, 0, main.Width(), main.Height()});
        };
        // Pixels of the map's part of the two pictures that differ.
        const auto differing = [&](const Bitmap& a, const Bitmap& b) {
            int n = 0;
            for (int32_t y = at.y; y < at.y + view->Height() && y < a.height; ++y) {
                for (int32_t x = at.x; x < at.x + view->Width() && x < a.width; ++x) {
                    const size_t i = size_t(y) * size_t(a.width) + size_t(x);
                    if (a.Pixels()[i] != b.Pixels()[i]) ++n;
                }
            }
            return n;
        };
        Bitmap first(main.Width(), main.Height());
        Bitmap again(main.Width(), main.Height());
        Bitmap elsewhere(main.Width(), main.Height());
        view->MarkDirty();
        paint(first);
        const int drawn = view->Renderer().FreshDraws();
        for (int i = 0; i < 6; ++i) paint(again);
        changedByRepaints = differing(first, again);
        // The car 60 pixels up the screen, the map where it was, then back.
        double lon = 0, lat = 0, upLon = 0, upLat = 0;
        int32_t heading = 0, x = 0, y = 0;
        view->GetVehicleMarker().GetPosition(lon, lat, heading);
        view->MapToScreen(lon, lat, x, y);
        view->ScreenToMap(x, y - 60, upLon, upLat);
        view->SetVehiclePosition(upLon, upLat, heading);
        paint(elsewhere);
        moved = differing(first, elsewhere);
        view->SetVehiclePosition(lon, lat, heading);
        paint(again);
        leftBehind = differing(first, again);
        fresh = view->Renderer().FreshDraws() - drawn;
        KeepFrame(main, "guidance-repainted");
    });
    EXPECT_EQ(fresh, 0) << "the map was drawn anew";
    EXPECT_EQ(changedByRepaints, 0) << "pixels of the map changed by repainting it";
    EXPECT_GT(moved, 100) << "the car moved on the screen";
    EXPECT_EQ(leftBehind, 0) << "pixels differ once the car is back";
}

// While guided, the map draws the arrow of the next manoeuvre over the
// route in its bright green: taken off by the navigation page's setting and
// put back by it, the map differs by a band of that green.
TEST_F(GuidedDrive, WhileGuidedTheMapDrawsTheTurnArrows) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    bool listed = false;
    UiRect arrow{0, 0, 0, 0};
    int green = 0, greenWithout = 0;
    Drive({7.42770, 43.73950}, {7.42130, 43.73440}, 10, [&](MainViewDlg& main, NavigationController&) {
        MapView* view = main.GetMapView();
        SettingsStore* settings = Application::Current()->Services().GetSettingsStore();
        ASSERT_NE(settings, nullptr);
        listed = view->Layers().Contains("navi_layer");
        const auto drawArrows = [&](int on) {
            settings->SetInt(SettingSection::Map, SettingKey::DrawManouverOnRoute, on);
            settings->NotifyKeyChanged(SettingSection::Map, SettingKey::DrawManouverOnRoute);
        };
        Bitmap with(view->Width(), view->Height());
        Bitmap without(view->Width(), view->Height());
        Bitmap again(view->Width(), view->Height());
        view->MarkDirty();
        view->RenderToImage(with);
        KeepFrame(main, "guidance-arrows");
        drawArrows(0);
        view->MarkDirty();
        view->RenderToImage(without);
        drawArrows(1);
        view->MarkDirty();
        view->RenderToImage(again);
        arrow = Differing(with, again, without);
        // The arrow's fill: bright green, one of red and blue near none.
        const auto countGreen = [](const Bitmap& b) {
            int n = 0;
            for (size_t i = 0; i < size_t(b.width) * size_t(b.height); ++i) {
                const uint32_t p = b.Pixels()[i];
                const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), bl = int(p & 0xFF);
                if (g > 200 && std::min(r, bl) < 60 && std::max(r, bl) < 150) ++n;
            }
            return n;
        };
        green = countGreen(with);
        greenWithout = countGreen(without);
    });
    EXPECT_TRUE(listed) << "no navi_layer on the map";
    EXPECT_GT(arrow.width, 20) << "no arrow drawn";
    EXPECT_GT(green, greenWithout + 200) << "the arrow's green is missing";
}

// While guided, the north toggle turns a north-up flat map to the vehicle's
// heading; in the perspective view it leaves the map as it is.
TEST_F(GuidedDrive, WhileGuidedTheNorthToggleTurnsToTheHeadingOnlyInTheFlatView) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    int32_t heading = 0, northUp = -1, headingUp = -1, before3D = 0, after3D = 0;
    Drive({7.42770, 43.73950}, {7.42130, 43.73440}, 10, [&](MainViewDlg& main, NavigationController&) {
        auto& program = dynamic_cast<ProgramServices&>(Application::Current()->Services());
        MapView* view = main.GetMapView();
        ASSERT_FALSE(view->Is3D());
        heading = program.GetVehicleSource()->Heading();
        view->ToggleNorth();
        northUp = view->GetRotation();
        view->ToggleNorth();
        headingUp = view->GetRotation();
        program.GetSettingsStore()->SetInt(SettingSection::Map, SettingKey::MapView3D, 1);
        program.GetSettingsStore()->NotifySectionChanged(SettingSection::Map);
        ASSERT_TRUE(view->Is3D());
        before3D = view->GetRotation();
        view->ToggleNorth();
        after3D = view->GetRotation();
    });
    ASSERT_NE(heading, 0) << "the drive heads south-west";
    EXPECT_EQ(northUp, 0);
    EXPECT_EQ(headingUp, heading % 360);
    EXPECT_EQ(after3D, before3D) << "the perspective view turned while guided";
}

// The texts of the guidance screen at each screen size, by day and by night
// (the map's night colours chosen on its page, the screen dimmed as the
// window shows it then): the street line, the scale, the map data's
// attribution and the distances of the POI warnings' column stand whole,
// on no other text or button, at 4.5:1 at least against the ground under
// them (dialog_looks::LookOver). The warnings are two traffic events ahead,
// handed to the column as the POI warner hands them.
class GuidanceLooksStartupTest
    : public GuidedDrive,
      public ::testing::WithParamInterface<ScreenAndMode> {};

TEST_P(GuidanceLooksStartupTest, TheGuidanceScreensTextsStandWholeAndReadable) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    // Plain variables rather than a structured binding: the lambdas below
    // capture them, which clang before 16 refuses for bindings.
    const char* screen = std::get<0>(GetParam());
    const char* mode = std::get<1>(GetParam());
    ScopedEnv size("TROVIKA_SCREEN", screen);
    const bool night = std::string(mode) == "night";
    std::vector<std::string> faults, texts;
    int dim = -1;
    // From the Casino square towards the harbour's western quay, some 150 m.
    Drive(
        {7.42770, 43.73950}, {7.42130, 43.73440}, 15,
        [&](MainViewDlg& main, NavigationController&) {
            auto* list = dynamic_cast<PoiList*>(main.FindChild("PoiList"));
            ASSERT_NE(list, nullptr);
            std::vector<PoiWarningItem> ahead(2);
            for (size_t i = 0; i < ahead.size(); ++i) {
                ahead[i].categoryId = 99;
                ahead[i].subcategoryId = 9999;
                ahead[i].objectId = 7001 + i;
                ahead[i].x = 7.425 + 0.001 * double(i);
                ahead[i].y = 43.737;
                ahead[i].name = "1";
                ahead[i].distance = i == 0 ? 707 : 1234;
                ahead[i].threshold = 2000;
                ahead[i].trafficFlag = 1;
            }
            list->OnPoiWarnings(ahead);
            main.InvalidateSelf();
            Pump(2);
            dim = WindowDimShift();
            dialog_looks::LookOver(main, "guidance", faults);
            // Each distance stands on its row's face, 4 pixels clear of its
            // edges at least.
            for (int i = 0; i < 2; ++i) {
                const PoiListRow* row = list->Row(i);
                const int text = row->GetLabel()->GetSize().width;
                EXPECT_LE(text + 8, row->Width())
                    << row->GetLabel()->Text() << " on a row " << row->Width() << " wide";
            }
            KeepFrame(main, std::string("guidance-looks-") + screen + "-" + mode);
            std::function<void(UiElement*)> shown = [&](UiElement* e) {
                if (!e->IsVisible()) return;
                if (auto* label = dynamic_cast<Label*>(e); label && !label->Text().empty())
                    texts.push_back(label->Text());
                for (UiElement* child : e->Children()) shown(child);
            };
            shown(&main);
        },
        night ? "[Map]\r\nMapDisplayMode=1\r\n" : "");
    EXPECT_EQ(dim, night ? 1 : 0) << "the night screen at half its brightness";
    for (const char* text : {"0,7km", "1,2km", "\xC2\xA9 OpenStreetMap contributors"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end())
            << text << " in " << ::testing::PrintToString(texts);
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(ScreensAndModes, GuidanceLooksStartupTest, ScreensAndModes(),
                         ScreenAndModeName);

INSTANTIATE_TEST_SUITE_P(ScreenSizes, GuidanceViewStartupTest,
                         ::testing::Values("320x240", "640x480"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
