// The receiver driven by hand: the test is the reading thread (it hands NMEA
// bytes to the byte path itself), the ManualClock is the time, and each step
// is one update of the receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NmeaTestSentences.h"
#include "SilentPort.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "gps/GpsReceiver.h"
#include "gps/GpsSource.h"
#include "gps/GpsSourceManager.h"
#include "mapscreen/SatellitePositionView.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapdata/FakeRoute.h"
#include "ui/Label.h"

namespace {

// Switches and a counter for the silent ports. They are atomic because a port's reading thread may
// look at them while the test changes them.
struct Ports {
    std::atomic<int> opens{0};
    std::atomic<bool> refuse{false};
    std::atomic<bool> vanished{false};
};

// Replaces the serial opener of the whole process until it is destroyed. The opener and the ports
// it makes keep pointers into the Ports given, which must therefore outlive both this object and
// the receiver that reads from the ports.
class ScopedSilentPorts {
public:
    explicit ScopedSilentPorts(Ports& ports) {
        platform::SetSerialOpener(
            [&ports](std::string_view, int32_t& error) -> std::unique_ptr<platform::SerialPort> {
                // Counted before the refusal, so that failed attempts show too; the reconnection
                // tests tell a retry from a wait by this number.
                ++ports.opens;
                if (ports.refuse) {
                    error = platform::kSerialNoDevice;
                    return nullptr;
                }
                return std::make_unique<SilentPort>(&ports.vanished);
            });
    }
    ~ScopedSilentPorts() { platform::SetSerialOpener({}); }
};

// Notes what the receiver tells, with the speed and fix state read during the call itself. A later
// change in the receiver therefore does not alter what was noted.
class Recorder : public GpsListener, public GpsStatusListener, public GpsSatelliteListener {
public:
    void OnGpsPosition(GpsReceiver& r) override { speeds.push_back(r.SpeedKmh()); }
    void OnGpsStatus(GpsReceiver& r, bool announce) override {
        statuses.push_back({r.FixState(), announce});
    }
    void OnGpsSatellites(GpsReceiver&, int count) override { satelliteCounts.push_back(count); }

    std::vector<int32_t> speeds;
    std::vector<std::pair<int32_t, bool>> statuses;
    std::vector<int> satelliteCounts;
};

// Three points 0.001 degrees apart going east, walked again from the start
// whenever a route is set.
class RecordingSimulation : public SimulationRoute {
public:
    // The index starts at -1, before the first point. Three calls return true, for the points 0, 1
    // and 2, and the fourth returns false, after which IsStarted is false as well.
    bool Next() override { return ++index_ < 3; }
    void GetPoint(int32_t& x, int32_t& y) override {
        x = 11516000 + 1000 * index_;
        y = 48117000;
    }
    bool IsStarted() override { return index_ >= 0 && index_ < 3; }
    // A null route is recorded like any other, since the receiver also clears the route this way.
    // The pointers are kept for comparison and are not owned.
    void SetRoute(const MatchRoute& route) override {
        routes.push_back(route.route);
        index_ = -1;
    }
    std::vector<Route*> routes;

private:
    int index_ = -1;
};

class RecordingNavigator : public Navigator {
public:
    void StopNavigation(bool, bool) override { ++stops; }
    // Hands out whatever route the test has put into the public member, an empty one by default.
    MatchRoute CurrentRoute() override { return route; }
    MatchRoute route;
    int stops = 0;
};

int64_t UnixMs(int year, int month, int day, int hour, int minute) {
    platform::SystemTime t;
    t.year = uint16_t(year);
    t.month = uint16_t(month);
    t.day = uint16_t(day);
    t.hour = uint16_t(hour);
    t.minute = uint16_t(minute);
    int64_t ms = 0;
    platform::SystemTimeToUnixMs(t, ms);
    return ms;
}

// 4807.038 N and 01131.000 E are degrees and minutes: 48 + 7.038 / 60 = 48.1173 and 11 + 31 / 60 =
// 11.516666 degrees. Quality 0 means no fix, 1 a GPS fix and 2 a differential one.
std::string Gga(int quality, const std::string& time = "120000") {
    return Sentence("GPGGA," + time + ",4807.038,N,01131.000,E," + std::to_string(quality) +
                    ",08,0.9,545.4,M,46.9,M,,") +
           "\r\n";
}
// The date is written day, month, year with two digits each: "240526" is 24 May 2026. GGA has a
// time but no date, so tests of the date need this sentence.
std::string GpsReceiverRmc(const std::string& date, const std::string& time = "120000") {
    return Sentence("GPRMC," + time + ",A,4807.038,N,01131.000,E,000.0,000.0," + date +
                    ",003.1,W") +
           "\r\n";
}
// The speed in knots stays at 005.5 whatever speed is asked for, so a test that sees its own speed
// come back shows that the km/h field was read.
std::string Vtg(int course, int speedKmh) {
    return Sentence("GPVTG," + std::to_string(course) + ".0,T,034.4,M,005.5,N," +
                    std::to_string(speedKmh) + ".0,K") +
           "\r\n";
}

// A fix `east` thousandths of a minute east of the others, with course and
// speed.
std::string MovingFix(int east, int speedKmh) {
    char where[16];
    // Three digits keep the fraction in thousandths of a minute: east 0 gives 31.100 and east 20
    // gives 31.120. Ten thousandths are about 12.4 m at this latitude, close to the 12.5 m covered
    // in a second at 45 km/h. An east of 900 or more would need a fourth digit and change the
    // scale.
    std::snprintf(where, sizeof where, "%03d", 100 + east);
    return Sentence("GPGGA,120000,4807.038,N,01131." + std::string(where) +
                    ",E,1,08,0.9,545.4,M,46.9,M,,") +
           "\r\n" + Vtg(90, speedKmh);
}

// A route straight east on which every point asked for lies `metres` east
// of the last fix, 10 millionths of a degree a metre.
class CarryingNavigator : public Navigator {
public:
    void StopNavigation(bool, bool) override {}
    MatchRoute CurrentRoute() override { return {}; }
    bool PointAlongRoute(bool start, int32_t metres, int32_t& longitude, int32_t& latitude,
                         int32_t& course) override {
        // The start flag marks the first request of a stretch without a fix, so the count tells
        // how many such stretches began.
        if (start) ++starts;
        asked.push_back(metres);
        // The distance can be read back from the longitude: 37 m gives 11518370. The base differs
        // from the place in the Gga sentences, so a carried position cannot be mistaken for a
        // received one.
        longitude = 11518000 + 10 * metres;
        latitude = 48117300;
        course = 90;
        return true;
    }
    void OnFixRegained() override { ++regained; }
    std::vector<int32_t> asked;
    int starts = 0;
    int regained = 0;
};

class ReceiverTest : public ::testing::Test {
protected:
    // Time starts at tick 100000 on 10 March 2026, 09:30 UTC, and moves when a test moves it. The
    // zone is fixed to UTC so that results do not depend on the host.
    ReceiverTest()
        : clock_(100000, UnixMs(2026, 3, 10, 9, 30)),
          scopedClock_(clock_),
          silent_(ports_),
          tz_("TZ", "UTC") {
        settings_.SetString(SettingSection::Gps, SettingKey::GpsPort, "COM3:");
        settings_.SetInt(SettingSection::Gps, SettingKey::GpsPortSpeed, 4800);
        // The receiver takes ownership of the simulation. The plain pointer kept beside it is
        // valid for as long as the receiver lives.
        auto simulation = std::make_unique<RecordingSimulation>();
        simulation_ = simulation.get();
        receiver_ = std::make_unique<GpsReceiver>(settings_, timers_, std::move(simulation));
        receiver_->AddPositionListener(&heard_);
        receiver_->AddStatusListener(&heard_);
        receiver_->AddSatelliteListener(&heard_);
    }
    // The offset belongs to the process and not to the receiver. A test that set the clock from a
    // fix would otherwise shift the time of the tests after it.
    ~ReceiverTest() override { platform::SetTimeOffsetMs(0); }

    // What the reading thread would hand over.
    void Send(const std::string& bytes) {
        // Source 0 is the serial port. The bytes enter where the reading thread would deliver
        // them, and listeners hear of them at the next update.
        receiver_->SourceManager()->OnData(0, reinterpret_cast<const uint8_t*>(bytes.data()),
                                           int32_t(bytes.size()));
    }
    // Time passes, then the receiver takes one update step.
    void Step(uint32_t ms = 300) {
        // The time moves before the update, so whatever was sent just before is already `ms` old
        // when the receiver looks at it.
        clock_.Advance(ms);
        receiver_->Update();
    }
    // A fix of the quality, with course and speed, then one update.
    void FixStep(int quality, int course = 90, int speed = 30, uint32_t ms = 300) {
        // Position and quality come from GGA, course and speed from VTG. A step of quality 0 still
        // carries a course and a speed, which lets the loss tests check that these are not used.
        Send(Gga(quality) + Vtg(course, speed));
        Step(ms);
    }

    TempDeviceRoot root_;
    // The clock, the ports and the settings stand before the receiver because members are
    // destroyed in reverse order: the receiver and its reading thread end while all of these still
    // exist.
    platform::ManualClock clock_;
    platform::ScopedClock scopedClock_;
    Ports ports_;
    ScopedSilentPorts silent_;
    ScopedEnv tz_;
    SettingsStore settings_{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    TimerQueue timers_;
    RecordingSimulation* simulation_ = nullptr;
    std::unique_ptr<GpsReceiver> receiver_;
    Recorder heard_;
};

// Both sides of the limit are tried with the same new course: 5 km/h keeps 90 degrees and 6 km/h
// takes over 200.
TEST_F(ReceiverTest, TheCourseFollowsTheFixFromSixKilometresAnHourOnly) {
    ASSERT_TRUE(receiver_->Open());
    FixStep(1, 90, 30);
    EXPECT_EQ(90, receiver_->Course());
    FixStep(1, 200, 5);
    EXPECT_EQ(90, receiver_->Course()) << "at 5 km/h the course is kept";
    FixStep(1, 200, 6);
    EXPECT_EQ(200, receiver_->Course());
}

// While the loss is not yet told, the receiver goes on reporting state 1, but its positions
// already carry speed 0 although each step still sends a VTG of 30 km/h.
TEST_F(ReceiverTest, ALostFixIsToldOnlyAfterFourSecondsWhilePositionsCarrySpeedZero) {
    ASSERT_TRUE(receiver_->Open());
    FixStep(1);
    ASSERT_EQ((std::vector<std::pair<int32_t, bool>>{{1, true}}), heard_.statuses);
    heard_.speeds.clear();
    // 13 steps of 300 ms: 3900 ms of quality 0 since the loss began.
    for (int i = 0; i < 14; ++i) FixStep(0);
    EXPECT_EQ(1, receiver_->FixState());
    EXPECT_EQ(1u, heard_.statuses.size()) << "nothing told within 4000 ms";
    EXPECT_EQ(std::vector<int32_t>(14, 0), heard_.speeds);
    // The first step of quality 0 starts the count, so the 14 steps above make 3900 ms and this
    // one passes the limit of 4000 ms.
    FixStep(0, 90, 30, 200);  // 4100 ms
    EXPECT_EQ(0, receiver_->FixState());
    EXPECT_EQ((std::pair<int32_t, bool>{0, true}), heard_.statuses.back());
}

TEST_F(ReceiverTest, AFixBackWithinTheLossTimeIsToldAtOnceAnnouncedByTheLastAnnouncementsAge) {
    struct Case {
        const char* name;
        uint32_t fixedMs;  // how long the first fix lasted before the loss
        bool announce;
    };
    // The announcement is as old as the fixed time, the 3000 ms of loss and the 300 ms of the step
    // that brings the fix back: 0 + 3000 + 300 and 2000 + 3000 + 300 ms.
    for (const Case& c : {Case{"last announcement 3.3 s old", 0, false},
                          Case{"last announcement 5.3 s old", 2000, true}}) {
        SCOPED_TRACE(c.name);
        receiver_->Close();
        // Cleared after the Close, which tells a status of its own when the port was open, as it
        // is in the second case.
        heard_.statuses.clear();
        clock_.Advance(10000);
        ASSERT_TRUE(receiver_->Open());
        FixStep(1);
        if (c.fixedMs > 0) FixStep(1, 90, 30, c.fixedMs);
        for (int i = 0; i < 10; ++i) FixStep(0);  // 3000 ms of quality 0
        ASSERT_EQ(1u, heard_.statuses.size());
        FixStep(1);
        EXPECT_EQ(1, receiver_->FixState());
        ASSERT_EQ(2u, heard_.statuses.size());
        EXPECT_EQ((std::pair<int32_t, bool>{1, c.announce}), heard_.statuses.back());
        // The loss timer stopped: a while later nothing more is told.
        for (int i = 0; i < 20; ++i) FixStep(1);
        EXPECT_EQ(2u, heard_.statuses.size());
    }
}

// States 1 and 2 both count as having a fix. Going from one to the other is told at once, without
// the loss time, and the flag stays false even though 5000 ms pass before each change.
TEST_F(ReceiverTest, AChangeBetweenGpsAndDifferentialFixIsToldWithoutAnnouncement) {
    ASSERT_TRUE(receiver_->Open());
    FixStep(1);
    FixStep(2, 90, 30, 5000);
    FixStep(1, 90, 30, 5000);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{1, true}, {2, false}, {1, false}}),
              heard_.statuses);
}

TEST_F(ReceiverTest, AFixLostOnAFollowedRouteIsCarriedAlongItByTheLastSpeedOnly) {
    // Three fixes a second apart going east, then the sky goes (a tunnel).
    struct Case {
        const char* name;
        int speeds[3];
        bool carried;
    };
    // The receiver carries the position on if the last speeds were steady and fast enough. The
    // third case ends at 22 km/h after 39, which is more like a stop than a drive through a
    // tunnel.
    const Case cases[] = {
        {"steady at 45 km/h", {45, 45, 45}, true},
        {"at walking pace", {10, 10, 10}, false},
        {"braking hard, 17 km/h in a second", {45, 39, 22}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarryingNavigator navigator;
        receiver_->SetNavigator(&navigator);
        // Each case starts from a closed port, and the 10 s that follow keep the fixes and speeds
        // of the case before out of this one.
        receiver_->Close();
        clock_.Advance(10000);
        ASSERT_TRUE(receiver_->Open());
        for (int i = 0; i < 3; ++i) {
            Send(MovingFix(10 * i, c.speeds[i]));
            Step(1000);
        }
        // The sentences of quality 0 name another place, 31.000 minutes against 31.120 of the last
        // fix. An unchanged longitude therefore shows that their position was ignored.
        const int32_t before = receiver_->Longitude();
        heard_.speeds.clear();
        for (int i = 0; i < 10; ++i) FixStep(0);  // 3 s of quality 0
        EXPECT_EQ(heard_.speeds.size(), 10u);
        if (c.carried) {
            // The steps without a fix send 30 km/h, so 45 can come from nowhere but the last fix.
            EXPECT_EQ(heard_.speeds, std::vector<int32_t>(10, c.speeds[2]));
            EXPECT_EQ(navigator.starts, 1);
            // 45 km/h = 12.5 m/s, from the last update with the fix: 3 s.
            EXPECT_EQ(navigator.asked.back(), 37);
            // 12.5 m/s for 3 s is 37.5 m, asked for as 37 whole metres, and the navigator places
            // that point 370 millionths of a degree past its base.
            EXPECT_EQ(receiver_->Longitude(), 11518000 + 370);
            EXPECT_EQ(receiver_->Course(), 90);
        } else {
            EXPECT_EQ(heard_.speeds, std::vector<int32_t>(10, 0));
            EXPECT_TRUE(navigator.asked.empty());
            EXPECT_EQ(receiver_->Longitude(), before);
        }
        EXPECT_EQ(navigator.regained, 0);
        // The navigator lives for one turn of the loop and the receiver for the whole test, so the
        // pointer must be taken back before the turn ends.
        receiver_->SetNavigator(nullptr);
    }
}

TEST_F(ReceiverTest, ACarriedPositionGoesOnAfterTheLossIsToldEndsAfterAMinuteOrWithTheFix) {
    CarryingNavigator navigator;
    receiver_->SetNavigator(&navigator);
    ASSERT_TRUE(receiver_->Open());
    for (int i = 0; i < 3; ++i) {
        Send(MovingFix(10 * i, 36));
        Step(1000);
    }
    heard_.speeds.clear();
    // Twenty steps of 300 ms pass the 4000 ms after which the loss is told. Telling it must not
    // end the carrying.
    for (int i = 0; i < 20; ++i) FixStep(0);  // 6 s: the loss is told
    EXPECT_EQ(receiver_->FixState(), 0);
    EXPECT_EQ(heard_.speeds.size(), 20u) << "positions go on after the loss is told";
    EXPECT_EQ(navigator.asked.back(), 60) << "10 m/s for 6 s";
    Send(MovingFix(80, 36));
    Step(1000);
    EXPECT_EQ(navigator.regained, 1) << "the first fix back";
    // A second fix in a row is no return, so the navigator is not told again.
    FixStep(1);
    EXPECT_EQ(navigator.regained, 1);

    // A long loss: carried for a minute, then the receiver falls silent.
    for (int i = 0; i < 3; ++i) {
        // Three new fixes at 36 km/h give the receiver a steady speed to carry on with; the single
        // FixStep above had sent 30.
        Send(MovingFix(90 + 10 * i, 36));
        Step(1000);
    }
    navigator.asked.clear();
    heard_.speeds.clear();
    // Seventy seconds without a fix at 10 m/s would be 700 m. An end after about a minute leaves
    // the last request at 610 m or less and the number of positions below 65.
    for (int i = 0; i < 70; ++i) FixStep(0, 90, 36, 1000);
    // The count was not cleared, so it holds the start of the short loss and that of the long one.
    EXPECT_EQ(navigator.starts, 2);
    EXPECT_LE(navigator.asked.back(), 610);
    EXPECT_LT(heard_.speeds.size(), 65u);
    receiver_->SetNavigator(nullptr);
}

TEST_F(ReceiverTest, TheClockIsSetOnceThroughTheProgramOffsetAndTheHostClockStays) {
    ASSERT_TRUE(receiver_->Open());
    const int64_t hostBefore = clock_.UtcMs();
    EXPECT_EQ(2, receiver_->GetDayNight()) << "not known before the clock was set";
    // GGA brings the fix and RMC the date. The receiver needs both before it can set the clock.
    Send(Gga(1, "101500") + GpsReceiverRmc("240526", "101500"));
    Step();
    EXPECT_TRUE(receiver_->ClockSet());
    // The 300 ms are the step itself. The new time lies in the program's offset alone, which
    // GetSystemTimeUtc adds and UtcMs of the clock does not.
    EXPECT_EQ(hostBefore + 300, clock_.UtcMs()) << "the host clock is not moved";
    const platform::SystemTime now = platform::GetSystemTimeUtc();
    EXPECT_EQ(2026, now.year);
    EXPECT_EQ(5, now.month);
    EXPECT_EQ(24, now.day);
    EXPECT_EQ(10, now.hour);
    EXPECT_EQ(15, now.minute);
    DateTime fixTime;
    ASSERT_TRUE(receiver_->GetFixDateTime(fixTime));
    EXPECT_EQ("2026-05-24 10:15:00", fixTime.Format("Y-M-D h:m:s"));

    // A later date moves neither the clock nor the fix date.
    const int64_t offset = platform::GetTimeOffsetMs();
    // The next day's date with a time one second on: the date first taken is kept, while the time
    // of day follows the fix.
    Send(GpsReceiverRmc("250526", "101501"));
    Step();
    EXPECT_EQ(offset, platform::GetTimeOffsetMs());
    ASSERT_TRUE(receiver_->GetFixDateTime(fixTime));
    EXPECT_EQ("2026-05-24 10:15:01", fixTime.Format("Y-M-D h:m:s"));
    // Munich at 10:15 UTC on 24 May: day; the next check is 10 s on.
    Step(10001);
    EXPECT_EQ(0, receiver_->GetDayNight());
    EXPECT_EQ(0, receiver_->DayNightState());
    // Taking the change clears it, so one change is reported to one caller, once.
    EXPECT_TRUE(receiver_->TakeDayNightChanged());
    EXPECT_FALSE(receiver_->TakeDayNightChanged());
}

TEST_F(ReceiverTest, WithoutClockSettingTheDateIsKeptButTheClockAndDayNightAreNot) {
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsSetSystemDateFromGps, 0);
    ASSERT_TRUE(receiver_->Open());
    Send(Gga(1, "101500") + GpsReceiverRmc("240526", "101500"));
    // The step is longer than the 10 s between two checks of day and night, so the state stays at
    // 2 because the clock was not set and not because a check was not yet due.
    Step(10001);
    EXPECT_FALSE(receiver_->ClockSet());
    EXPECT_EQ(0, platform::GetTimeOffsetMs());
    DateTime fixTime;
    EXPECT_TRUE(receiver_->GetFixDateTime(fixTime));
    EXPECT_EQ(2, receiver_->GetDayNight());
}

TEST_F(ReceiverTest, TheMatcherHearsTheFixAgeAndTheDisplayDelayInOneWord) {
    ASSERT_TRUE(receiver_->Open());
    receiver_->SetDisplayDelay(5000);
    // The delay has twelve bits in the word built below, so anything above 4095 is held at 4095
    // and cannot run into the age.
    EXPECT_EQ(4095, receiver_->DisplayDelayMs());
    receiver_->SetDisplayDelay(250);
    Send(Gga(1) + Vtg(90, 10));
    // The fix arrived 300 + 2100 ms ago: the age counts modulo 2048.
    clock_.Advance(2100);
    Step();
    // The low twelve bits hold the delay and the bits above them the age. Here 2400 % 2048 = 352,
    // and 352 * 4096 + 250 = 1442042.
    EXPECT_EQ(((2400 % 2048) << 12) | 250, receiver_->Matcher().LastInput().latency);
}

TEST_F(ReceiverTest, MatcherSettingsFollowSnapDistanceAndVehicle) {
    struct Case {
        const char* name;
        int snap;
        int vehicle;
        MatcherSettings expected;
    };
    // With snapping off the distance becomes 40 m and not 0, so roads are still looked for
    // although the position is not moved onto them. Otherwise the distance is the one set, and the
    // vehicle decides what is snapped.
    const Case cases[] = {
        {"snap off", 0, 0, {40, false, false, true, true}},
        {"car", 100, 0, {100, true, true, true, true}},
        {"vehicle 1 keeps its own course", 100, 1, {100, false, true, true, true}},
        {"vehicle 10 is not snapped", 150, 10, {150, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.SetInt(SettingSection::Map, SettingKey::MapSnapToRoute, c.snap);
        settings_.SetInt(SettingSection::Route, SettingKey::RouteVehicle, c.vehicle);
        receiver_->ApplyMatcherSettings();
        const MatcherSettings s = receiver_->Matcher().GetSettings();
        EXPECT_EQ(c.expected.snapDistanceM, s.snapDistanceM);
        EXPECT_EQ(c.expected.snapCourse, s.snapCourse);
        EXPECT_EQ(c.expected.snapPosition, s.snapPosition);
        EXPECT_EQ(c.expected.predict, s.predict);
        // The road search has to use the same radius as the matcher's settings, so both are
        // checked.
        EXPECT_EQ(c.expected.snapDistanceM, receiver_->Matcher().Roads().Radius());
    }
}

TEST_F(ReceiverTest, TheSimulatedSourceGetsItsSpeedFromTheRoutesVehicle) {
    fake_route::TestRoute route(std::vector<std::vector<int>>{{2}});
    struct Case {
        const char* name;
        MatchRoute route;
        int32_t speed;
    };
    // The vehicle is taken from the route handed over and not from the settings. A start without a
    // route gets the same 50 km/h as a car.
    const Case cases[] = {
        {"pedestrian", {&route, nullptr, kRouteVehiclePedestrian, 0}, 6},
        {"vehicle 5", {&route, nullptr, 5, 0}, 200},
        {"car", {&route, nullptr, kRouteVehicleCar, 0}, 50},
        {"no route", {}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(receiver_->StartSimulation(c.route));
        EXPECT_TRUE(receiver_->IsSimulating());
        EXPECT_EQ(c.speed, receiver_->SourceManager()->Source(2)->Speed());
        // The route is passed on to the simulation at each start, including the empty one of the
        // last case, where null is expected.
        EXPECT_EQ(c.route.route, simulation_->routes.back());
        EXPECT_EQ(2, receiver_->SourceManager()->GetActiveSource());
        EXPECT_EQ(1, receiver_->StopSimulation(true));
        EXPECT_FALSE(receiver_->IsSimulating());
    }
}

TEST_F(ReceiverTest, TheSimulationIsReadOnEachUpdateAtItsSpeedAndItsEndStopsTheNavigation) {
    RecordingNavigator navigator;
    receiver_->SetNavigator(&navigator);
    ASSERT_TRUE(receiver_->StartSimulation(MatchRoute()));
    // This event tells the receiver that the navigator's route is being simulated, which
    // StartSimulation does not do by itself.
    receiver_->OnNaviEvent(navigator, kNaviRouteSimulation);
    std::vector<int32_t> longitudes;
    // The end of the walk shows as a call of StopNavigation. The limit of 40 updates lets a
    // simulation that does not end fail the test and not hang it.
    for (int i = 0; i < 40 && navigator.stops == 0; ++i) {
        Step(1000);
        if (receiver_->FixState() == 1) longitudes.push_back(receiver_->Longitude());
    }
    EXPECT_EQ(1, navigator.stops);
    // The drive moves at the 50 km/h it reports: 13.9 m in each second's
    // update, 187 millionths of a degree of longitude at 48 degrees north,
    // on through the vertex in the middle, up to the end point.
    ASSERT_GE(longitudes.size(), 11u);
    EXPECT_EQ(11516000, longitudes[0]);
    size_t i = 1;
    // The route is 2000 millionths of a degree long. Ten steps of 187 reach 1870, and the eleventh
    // is cut off at the end point, hence the index 11 below.
    for (; i < longitudes.size() && longitudes[i] < 11518000; ++i)
        EXPECT_NEAR(longitudes[i] - longitudes[i - 1], 187, 4) << i;
    EXPECT_EQ(i, 11u) << "the end comes after 149 m";
    // The end point is held until the walk is over.
    for (; i < longitudes.size(); ++i) EXPECT_EQ(11518000, longitudes[i]) << i;
}

TEST_F(ReceiverTest, NavigatorEventsSetTheMatcherRouteAndEndTheSimulation) {
    fake_route::TestRoute route(std::vector<std::vector<int>>{{2}});
    fake_route::RoadCache roads;
    RecordingNavigator navigator;
    navigator.route = {&route, &roads, kRouteVehicleCar, 0};
    // The receiver asks the navigator for its current route when the event comes, so the route has
    // to be in place before it.
    receiver_->OnNaviEvent(navigator, kNaviRouteReady);
    EXPECT_EQ(CandidateRoadFinder::kCarRouteKindMask,
              receiver_->Matcher().Roads().Finder().KindMask());
    ASSERT_TRUE(receiver_->StartSimulation(navigator.route));
    receiver_->OnNaviEvent(navigator, kNaviRouteSimulation);
    // Simulated positions lie on the route itself, so 5 m are enough to find the road, and
    // prediction is switched off.
    EXPECT_EQ(5, receiver_->Matcher().Roads().Radius());
    EXPECT_FALSE(receiver_->Matcher().GetSettings().predict);
    // Removing a route takes two events. The first comes while the route still exists and takes it
    // out of the matcher and the simulation; the second ends the simulation and tells the loss of
    // the fix.
    receiver_->OnNaviEvent(navigator, kNaviRouteRemoving);
    EXPECT_EQ(-1, receiver_->Matcher().Roads().Finder().KindMask());
    EXPECT_EQ(nullptr, simulation_->routes.back());
    EXPECT_TRUE(receiver_->IsSimulating());
    receiver_->OnNaviEvent(navigator, kNaviRouteRemoved);
    EXPECT_FALSE(receiver_->IsSimulating());
    EXPECT_EQ((std::pair<int32_t, bool>{0, true}), heard_.statuses.back());
}

// A road through the fix's position (11.516666 E, 48.1173 N), digitised
// northwards, with its speed limits both ways, its graph id and a name.
class OneRoadMaps : public CurrentRoadMaps, public KilometrePostLookup {
public:
    OneRoadMaps() {
        roads_ =
            new fake::Layer({"kierunek", "mescal_id", "kmh_zgodnie", "kmh_przeciwnie", "id_nazwy"});
        fake::Object road;
        road.id = 7;
        road.kind = 1;
        road.shape = kGeometryPolyline;
        // The points are longitude and latitude in hundred-thousandths of a degree, south end
        // first. Travelling north is therefore along the road and travelling south is against it.
        road.points = {1151666, 4811000, 1151666, 4812000};
        // The keys are column numbers of the layer above: 1 is the graph id, 2 the limit along the
        // road and 3 the limit against it.
        road.ints = {{1, 4242}, {2, 50}, {3, 30}};
        road.longs = {{4, 5}};
        roads_->Add(road);
        map_ = fake::MakeMap({11.0, 48.0, 12.0, 49.0}, {{"drogi_wszystkie", roads_}});
    }
    MapLayerSet* RoadMap() override { return map_.get(); }
    LabelDatabase* RoadLabels() override { return nullptr; }
    AddressDatabase* RoadAreas() override { return &areas_; }
    bool Lookup(int64_t roadId, int32_t distanceAlongM, int32_t& value) override {
        // Road and distance can both be read from the value: road 7 at 811 m gives 7 * 1000 + 8 =
        // 7008.
        value = int32_t(roadId) * 1000 + distanceAlongM / 100;
        return true;
    }

private:
    fake::Layer* roads_;
    std::unique_ptr<MapLayerSet> map_;
    fake::RoadNames areas_;
};

TEST_F(ReceiverTest, TheCurrentRoadTellsTheSpeedLimitOfTheDirectionOfTravel) {
    OneRoadMaps maps;
    receiver_->SetCurrentRoadMaps(&maps);
    receiver_->SetKilometrePosts(&maps);
    receiver_->SetMatchingMap(maps.RoadMap(), 0, true);
    ASSERT_TRUE(receiver_->Open());
    struct Case {
        const char* name;
        int course;
        int32_t direction;
        int32_t limit;
    };
    for (const Case& c : {Case{"along", 10, 1, 50}, Case{"against", 190, -1, 30}}) {
        SCOPED_TRACE(c.name);
        // At 10 km/h the fix is above the 6 km/h from which its course is taken over. Below that
        // both cases would keep one course and so one direction.
        FixStep(1, c.course, 10);
        const CurrentRoadInfo& road = receiver_->CurrentRoad();
        ASSERT_TRUE(road.valid);
        EXPECT_EQ(7, road.roadIdLow);
        EXPECT_EQ(c.direction, road.direction);
        EXPECT_EQ(c.limit, road.speedLimitKmh);
        EXPECT_EQ(4242, road.mescalId);
        // 730 units of 1.11 m from the road's start.
        EXPECT_NEAR(811, road.distanceAlongM, 2);
        EXPECT_EQ(7000 + road.distanceAlongM / 100, road.kilometrePost);
        EXPECT_EQ("road 7", road.areaName);
    }
    // Off the road nothing is current.
    receiver_->SetMatchingMap(nullptr, 0, true);
    FixStep(1, 10, 10);
    EXPECT_FALSE(receiver_->CurrentRoad().valid);
}

// PRN 49 and 50 of a GPS talker lie in the SBAS range (PRN 136 and 137):
// they take slots like any other satellite, in the order reported, and the
// table still ends at index 49.
TEST_F(ReceiverTest, SatellitesTakeSlotsInTheOrderReportedAndTheTableEndsAtFortyNine) {
    ASSERT_TRUE(receiver_->Open());
    // Each satellite has four fields: number, elevation, azimuth and signal strength. The last one
    // ends with an empty strength. Numbers 49 and 50 are moved up by 87, to 136 and 137.
    Send(Sentence("GPGSV,1,1,03,49,40,083,46,50,17,308,41,07,10,010,") + "\r\n");
    Step();
    EXPECT_EQ(std::vector<int>{3}, heard_.satelliteCounts);
    GpsSatellite s;
    ASSERT_TRUE(receiver_->GetSatellite(s, 0));
    EXPECT_EQ((GpsSatellite{136, 46, 40, 83, 0, GnssSystem::Sbas}), s);
    ASSERT_TRUE(receiver_->GetSatellite(s, 1));
    EXPECT_EQ((GpsSatellite{137, 41, 17, 308, 0, GnssSystem::Sbas}), s);
    ASSERT_TRUE(receiver_->GetSatellite(s, 2));
    EXPECT_EQ((GpsSatellite{7, 0, 10, 10, 0}), s) << "an unknown SNR reads 0";
    // A slot that exists but is empty still returns true and gives a default satellite. False is
    // kept for an index past the table.
    ASSERT_TRUE(receiver_->GetSatellite(s, 3));
    EXPECT_EQ(GpsSatellite(), s);
    ASSERT_TRUE(receiver_->GetSatellite(s, 49));
    EXPECT_FALSE(receiver_->GetSatellite(s, 50));
}

// Reports of a receiver of several systems, each after the one before, and
// the short names of the slots 0.. (a slot left empty reads "-"; used
// satellites end in "*").
TEST_F(ReceiverTest, SatellitesOfEverySystemKeepTheirSlotWhileReported) {
    const auto names = [&] {
        std::string text;
        // The first pass finds the last slot in use, so that gaps before it are written as "-"
        // while the empty rest of the table is left out.
        int32_t last = -1;
        for (int32_t i = 0; i < GpsReceiver::kSatelliteSlots; ++i) {
            GpsSatellite s;
            if (receiver_->GetSatellite(s, i) && s.prn != -1) last = i;
        }
        for (int32_t i = 0; i <= last; ++i) {
            GpsSatellite s;
            receiver_->GetSatellite(s, i);
            text +=
                (i ? " " : "") + (s.prn == -1 ? "-" : SatelliteLabel(s) + (s.usedInFix ? "*" : ""));
        }
        return text;
    };
    // GSV parts of one talker, four satellites a part, NMEA 4.10 signal 1.
    const auto sky = [](const std::string& talker, std::vector<int> prns) {
        std::string bytes;
        // Rounds up to whole parts of four: 5 satellites need 2 parts, 36 need 9. An empty list
        // gives no sentence at all.
        const int parts = int(prns.size() + 3) / 4;
        for (int part = 0; part < parts; ++part) {
            std::string body = talker + "GSV," + std::to_string(parts) + "," +
                               std::to_string(part + 1) + "," + std::to_string(prns.size());
            for (size_t k = size_t(part) * 4; k < prns.size() && k < size_t(part) * 4 + 4; ++k)
                body += "," + std::to_string(prns[k]) + ",30,120,40";
            bytes += Sentence(body + ",1") + "\r\n";
        }
        return bytes;
    };
    std::vector<int> galileo;
    std::vector<int> beidou;
    for (int prn = 1; prn <= 36; ++prn) galileo.push_back(prn);
    for (int prn = 1; prn <= 20; ++prn) beidou.push_back(prn);
    // The steps build on each other, since each expects the slots the one before has left. In the
    // third, GPS 14 takes slot 0, left by GPS 5, and slot 3, left by GLONASS 12, stays empty.
    const struct {
        const char* what;
        std::string bytes;
        const char* names;
    } steps[] = {
        {"GPS, GLONASS by its 65.. numbers, Galileo, BeiDou and QZSS, the used ones by GSA with "
         "and without a system id",
         Sentence("GNGSA,A,3,05,11,,,,,,,,,,,1.2,0.7,1.0,1") + "\r\n" +
             Sentence("GNGSA,A,3,75,,,,,,,,,,,,1.2,0.7,1.0") + "\r\n" +
             Sentence("GNGSA,A,3,11,,,,,,,,,,,,1.2,0.7,1.0,3") + "\r\n" + sky("GP", {5, 11}) +
             sky("GL", {75, 76}) + sky("GA", {11}) + sky("GB", {23}) + sky("GQ", {2}),
         "5* 11* R11* R12 E11* C23 J2"},
        {"a second signal of Galileo 11 adds no slot",
         Sentence("GAGSV,1,1,01,11,30,120,45,7") + "\r\n", "5* 11* R11* R12 E11* C23 J2"},
        {"GPS 5 and GLONASS 12 set: the others keep their slots and a newcomer takes the first "
         "free one",
         sky("GP", {11, 14}) + sky("GL", {75}), "14 11* R11* - E11* C23 J2"},
    };
    ASSERT_TRUE(receiver_->Open());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Send(step.bytes);
        Step();
        EXPECT_EQ(names(), step.names);
    }
    // 36 Galileo and 20 BeiDou satellites more than fill the table: those
    // shown keep their slots, the first come take the 45 free ones (Galileo
    // 11 is shown already), and BeiDou 11 and on are not shown.
    Send(sky("GA", galileo) + sky("GB", beidou));
    Step();
    std::vector<std::string> shown;
    for (int32_t i = 0; i < GpsReceiver::kSatelliteSlots; ++i) {
        GpsSatellite s;
        ASSERT_TRUE(receiver_->GetSatellite(s, i));
        if (s.prn != -1) shown.push_back(SatelliteLabel(s));
    }
    ASSERT_EQ(size_t(GpsReceiver::kSatelliteSlots), shown.size());
    EXPECT_EQ(shown[4], "E11");
    EXPECT_EQ(shown[6], "J2");
    EXPECT_EQ(shown.back(), "C10");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "C11"), 0);
}

// The sky plot of the GPS information screen over the receiver itself: it
// registers with it, reads its table and turns with its course.
TEST_F(ReceiverTest, TheSkyPlotShowsTheReceiversSatellitesTurnedByItsCourse) {
    ASSERT_TRUE(receiver_->Open());
    // Number 7 stands at elevation 0 and azimuth 90, on the outer ring due east, where a turn of
    // the plot moves it farthest.
    const std::string gsv = Sentence("GPGSV,1,1,02,49,40,083,46,07,00,090,30") + "\r\n";
    FixStep(1, 0, 30);
    SatellitePositionView plot("SatellitePosition", *receiver_);
    plot.SetRect({0, 0, 200, 200});
    Send(gsv);
    Step();
    // PRN 49 of a GPS talker is SBAS 136; GPS 7 takes the next slot.
    EXPECT_EQ(plot.SlotLabel(0)->Text(), "S136");
    EXPECT_EQ(plot.SlotLabel(1)->Text(), "7");
    for (int32_t slot : {0, 1}) EXPECT_TRUE(plot.SlotLabel(slot)->IsVisible()) << slot;
    EXPECT_FALSE(plot.SlotLabel(2)->IsVisible());
    // Copied before the turn, because the plot moves the same label when the course changes.
    const UiRect headingNorth = plot.SlotLabel(1)->Rect();
    FixStep(1, 90, 30);
    Send(gsv);
    Step();
    const UiRect headingEast = plot.SlotLabel(1)->Rect();
    // The satellite due east on the horizon lies right of the way north and
    // ahead (at the top) of the way east: a quarter round the ring of 164
    // pixels, by its radius left and up.
    EXPECT_EQ(headingEast.x - headingNorth.x, -82);
    EXPECT_EQ(headingEast.y - headingNorth.y, -82);
}

TEST_F(ReceiverTest, AFailedOpenIsRetriedAfterEightSecondsAndCountsTowardsUnavailable) {
    ports_.refuse = true;
    EXPECT_FALSE(receiver_->Open());
    EXPECT_EQ(1, ports_.opens);
    // The limit must be passed and not just reached, so exactly 8000 ms open nothing and the steps
    // of 8001 ms below each bring one attempt.
    Step(8000);
    EXPECT_EQ(1, ports_.opens) << "8000 ms are not more than 8000";
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_TRUE(receiver_->IsUnavailable());
        Step(8001);
        EXPECT_EQ(1 + attempt, ports_.opens);
        EXPECT_EQ(attempt, receiver_->ReconnectionCount());
    }
    // With GPS use off nothing is retried.
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    // The time is long past, so what holds the retry back is the setting alone.
    Step(9000);
    EXPECT_EQ(4, ports_.opens);
    // A port that opens ends the retries; its first fix clears the count.
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
    ports_.refuse = false;
    Step(9000);
    EXPECT_TRUE(receiver_->IsPortOpen());
    EXPECT_TRUE(receiver_->IsUnavailable()) << "the fourth attempt followed the last fix";
    FixStep(1);
    EXPECT_FALSE(receiver_->IsUnavailable());
    // More than 8000 ms again, now with an open port: the count staying at 5 shows that opening it
    // ended the retries.
    Step(9000);
    EXPECT_EQ(5, ports_.opens);
}

// Switched off, with nothing simulated, the receiver has nothing to read:
// its updates leave the program's loop asleep for seconds, yet a receiver
// switched on again (by its settings page, which opens it, or behind its
// back by a settings reset) is read at its pace again.
TEST_F(ReceiverTest, ASwitchedOffReceiverLetsTheLoopSleepUntilItIsOnAgain) {
    // These steps go through the timer queue and not through Update, because what is tested is
    // when the receiver has itself called.
    auto runTimers = [&](uint32_t ms) {
        clock_.Advance(ms);
        timers_.Dispatch();
    };
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    runTimers(301);
    EXPECT_TRUE(receiver_->UpdatesParked());
    // A parked receiver still looks at the settings now and then. The next look lies seconds away,
    // against 300 ms at the normal pace.
    EXPECT_GE(timers_.MsUntilNextDue(clock_.TickMs()), 7000);
    EXPECT_EQ(0, ports_.opens);
    // On behind its back: the next look opens the port and the pace is back.
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
    runTimers(8001);
    EXPECT_FALSE(receiver_->UpdatesParked());
    EXPECT_EQ(1, ports_.opens);
    EXPECT_LE(timers_.MsUntilNextDue(clock_.TickMs()), 301);
    // Off, as its page switches it off, and on again: opened at once.
    receiver_->Close();
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    runTimers(301);
    EXPECT_TRUE(receiver_->UpdatesParked());
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
    // Opening ends the parking itself and does not wait for the next slow look, which could be
    // some 8 s off.
    EXPECT_TRUE(receiver_->Open());
    EXPECT_FALSE(receiver_->UpdatesParked());
    EXPECT_LE(timers_.MsUntilNextDue(clock_.TickMs()), 301);
    Send(Gga(1) + Vtg(90, 30));
    runTimers(301);
    EXPECT_EQ(1, receiver_->FixState()) << "the fix sent after the port opened was read";
}

TEST_F(ReceiverTest, TenSecondsWithoutDataReopenThePortInTheReconnectingState) {
    ASSERT_TRUE(receiver_->Open());
    FixStep(1);
    // The event the source gives after a time without data is queued by hand, so the test need not
    // wait for it. The update after it closes the port and opens it again.
    GpsReceiver::QueueEvent(GpsEventType::SourceState, 2, receiver_.get());
    Step();
    EXPECT_EQ(2, ports_.opens);
    EXPECT_TRUE(receiver_->IsPortOpen());
    EXPECT_EQ(1, receiver_->ReconnectionCount());
    EXPECT_EQ(0, receiver_->SpeedKmh());
    EXPECT_EQ(0, receiver_->FixState()) << "the reopened port starts without a fix";
    // State 1 tells that data comes again, which sets the count of attempts back to 0.
    GpsReceiver::QueueEvent(GpsEventType::SourceState, 1, receiver_.get());
    Step();
    EXPECT_EQ(0, receiver_->ReconnectionCount());
}

TEST_F(ReceiverTest, AReceiverThatGoesAwayEndsTheFixAndItsPortIsOpenedAgainOnTheTimer) {
    ASSERT_TRUE(receiver_->Open());
    FixStep(1, 90, 30);
    ASSERT_EQ(1, receiver_->FixState());
    heard_.statuses.clear();
    // The reading thread meets the failed read and reports the end; the
    // next update hears it.
    ports_.vanished = true;
    // The reading thread runs in real time, so the wait is measured with the system's steady
    // clock. The manual clock moves by 10 ms a turn, for the updates.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (receiver_->IsPortOpen() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Step(10);
    }
    ASSERT_FALSE(receiver_->IsPortOpen());
    EXPECT_EQ(0, receiver_->FixState());
    // The end of the port is told at once. The 4000 ms granted to a lost fix do not apply when the
    // device itself is gone.
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{0, true}}), heard_.statuses);
    EXPECT_EQ(0, receiver_->SpeedKmh());
    EXPECT_TRUE(receiver_->IsUnavailable());
    // The old place is not told again while the port is away.
    heard_.speeds.clear();
    for (int i = 0; i < 20; ++i) Step(300);
    EXPECT_TRUE(heard_.speeds.empty());
    EXPECT_EQ(1, ports_.opens) << "6000 ms after the loss";
    // The receiver is back: the reconnection timer opens the port once more
    // than 8000 ms have passed, and the fixes come again.
    ports_.vanished = false;
    // With the 6000 ms above this makes 8100 ms since the loss, just past the 8000 ms of the
    // reconnection timer.
    Step(2100);
    EXPECT_EQ(2, ports_.opens);
    ASSERT_TRUE(receiver_->IsPortOpen());
    FixStep(1, 90, 30);
    EXPECT_EQ(1, receiver_->FixState());
    EXPECT_EQ((std::pair<int32_t, bool>{1, true}), heard_.statuses.back());
    EXPECT_FALSE(receiver_->IsUnavailable());
}

TEST_F(ReceiverTest, CloseStoresTheLastPositionAndAClosedPortChangesOnlyTheSpeed) {
    ASSERT_TRUE(receiver_->Open());
    FixStep(1, 123, 10);
    ASSERT_EQ(11516666, receiver_->Longitude());
    receiver_->Close();
    EXPECT_FALSE(receiver_->IsPortOpen());
    // Worked in single precision, good to a float's step near 48 (4e-6).
    EXPECT_NEAR(11.516666, settings_.GetDouble(SettingSection::Gps, SettingKey::GpsX), 2e-6);
    EXPECT_NEAR(48.1173, settings_.GetDouble(SettingSection::Gps, SettingKey::GpsY), 4e-6);
    EXPECT_EQ(123, settings_.GetInt(SettingSection::Gps, SettingKey::GpsDir));
    EXPECT_EQ((std::pair<int32_t, bool>{0, true}), heard_.statuses.back());

    // A mark that no fix could have written. If the second Close stored a position again, the mark
    // would be gone.
    settings_.SetString(SettingSection::Gps, SettingKey::GpsX, "1.5");
    const size_t told = heard_.statuses.size();
    receiver_->Close();
    EXPECT_EQ("1.5", settings_.GetString(SettingSection::Gps, SettingKey::GpsX));
    EXPECT_EQ(told, heard_.statuses.size());
    EXPECT_EQ(0, receiver_->SpeedKmh());
}

TEST_F(ReceiverTest, BelowFullRatePositionsAreToldEverySixthTime) {
    ASSERT_TRUE(receiver_->Open());
    receiver_->SetFullRateNotify(false);
    // Twelve fixes at one position in six give two calls.
    for (int i = 0; i < 12; ++i) FixStep(1);
    EXPECT_EQ(2u, heard_.speeds.size());
}

TEST_F(ReceiverTest, AListenerThatRemovesItselfWhileCalledIsNotCalledAgain) {
    struct Leaver : GpsListener {
        GpsReceiver* receiver = nullptr;
        GpsListener* other = nullptr;
        int calls = 0;
        void OnGpsPosition(GpsReceiver&) override {
            ++calls;
            // Taking a listener out while the receiver goes through its list must not upset the
            // walk, nor may a listener removed this way still be reached in the same round.
            receiver->RemovePositionListener(this);
            if (other != nullptr) receiver->RemovePositionListener(other);
        }
    };
    Leaver first;
    Recorder second;
    first.receiver = receiver_.get();
    first.other = &second;
    receiver_->RemovePositionListener(&heard_);
    receiver_->AddPositionListener(&first);
    // Added twice on purpose: the listener must be called once all the same, and its one removal
    // has to be enough for the second round as well.
    receiver_->AddPositionListener(&first);
    receiver_->AddPositionListener(&second);
    receiver_->NotifyPosition();
    receiver_->NotifyPosition();
    EXPECT_EQ(1, first.calls);
    EXPECT_TRUE(second.speeds.empty()) << "removed before its turn came";
}

TEST_F(ReceiverTest, TheTimerRunsUpdatesAtTheIntervalTheMapScreenSets) {
    ASSERT_TRUE(receiver_->Open());
    Send(Gga(1) + Vtg(90, 30));
    receiver_->SetUpdateInterval(150);
    EXPECT_EQ(150, receiver_->UpdateIntervalMs());
    // Each turn goes 1 ms past the interval, so the timer is due on every dispatch. The loop ends
    // with the first status told.
    for (int i = 0; i < 5 && heard_.statuses.empty(); ++i) {
        clock_.Advance(151);
        timers_.Dispatch();
    }
    EXPECT_EQ(1, receiver_->FixState());
}

TEST_F(ReceiverTest, ZoneTimeAddsTheSettingAndSummerTimeAndRecordsTheSummerState) {
    struct Case {
        const char* name;
        int64_t utc;
        int hour, minute;
        int expectedHour, expectedMinute, summer;
    };
    // The minutes take the sign of the hours: -3 and 30 make 12:00 into 8:30 and not 9:30. Summer
    // time adds one hour more, so +1:30 gives 14:30 in July.
    const Case cases[] = {
        {"winter, +1:30", UnixMs(2026, 1, 15, 12, 0), 1, 30, 13, 30, 0},
        {"summer, +1:30", UnixMs(2026, 7, 15, 12, 0), 1, 30, 14, 30, 1},
        {"winter, -3:30 takes the minutes negative", UnixMs(2026, 1, 15, 12, 0), -3, 30, 8, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.SetUtcMs(c.utc);
        settings_.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour, c.hour);
        settings_.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute, c.minute);
        platform::SystemTime t;
        receiver_->GetZoneTime(t);
        EXPECT_EQ(c.expectedHour, t.hour);
        EXPECT_EQ(c.expectedMinute, t.minute);
        EXPECT_EQ(c.summer,
                  settings_.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeIsSummerTime));
    }
}

platform::SystemTime Utc(int year, int month, int day, int hour) {
    // Going through milliseconds lets the platform fill in the whole structure and not just the
    // fields that UnixMs sets.
    return platform::UnixMsToSystemTime(UnixMs(year, month, day, hour, 0));
}

TEST(EuropeanSummerTime, TheLastSundaysOfMarchAndOctoberSwitchAtOneUtc) {
    struct Case {
        const char* name;
        platform::SystemTime utc;
        bool summer;
    };
    // March and October have 31 days, so a Sunday is the last when its day plus 7 is more than 31:
    // 25 + 7 = 32 is, 24 + 7 = 31 is not.
    const Case cases[] = {
        // 29 March 2026 and 25 October 2026 are the last Sundays.
        {"March, Sunday 00:00", Utc(2026, 3, 29, 0), false},
        {"March, Sunday 01:00 starts summer time", Utc(2026, 3, 29, 1), true},
        {"March, Saturday before", Utc(2026, 3, 28, 23), false},
        {"March, Monday after", Utc(2026, 3, 30, 0), true},
        {"October, Sunday 00:00", Utc(2026, 10, 25, 0), true},
        {"October, Sunday 01:00 ends it", Utc(2026, 10, 25, 1), false},
        // 2027: the 31st of October is the last Sunday.
        {"October, Sunday the 24th", Utc(2027, 10, 24, 12), true},
        {"October, Monday the 25th", Utc(2027, 10, 25, 12), true},
        {"October, Sunday the 31st, 00:00", Utc(2027, 10, 31, 0), true},
        {"October, Sunday the 31st, 01:00", Utc(2027, 10, 31, 1), false},
        {"January", Utc(2026, 1, 10, 12), false},
        {"June", Utc(2026, 6, 10, 12), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.summer, IsEuropeanSummerTime(c.utc));
    }
}

TEST(EuropeanSummerTime, AgreesWithTheHostZoneDatabaseHourByHour) {
    ScopedEnv tz("TZ", "Europe/Berlin");
    // localtime_r need not read TZ again by itself, so the new zone has to be taken over before
    // the first conversion.
    tzset();
    int checked = 0;
    for (int64_t t = UnixMs(2024, 1, 1, 0, 0) / 1000; t < UnixMs(2030, 1, 1, 0, 0) / 1000;
         t += 3600) {
        const time_t at = time_t(t);
        tm local{};
        ASSERT_NE(nullptr, localtime_r(&at, &local));
        const platform::SystemTime utc = platform::UnixMsToSystemTime(t * 1000);
        ASSERT_EQ(local.tm_isdst > 0, IsEuropeanSummerTime(utc))
            << utc.year << "-" << utc.month << "-" << utc.day << " " << utc.hour << ":00 UTC";
        ++checked;
    }
    // The years 2024 to 2029 have 2192 days, or 52608 hours. The check guards against a loop that
    // compared little or nothing.
    EXPECT_GT(checked, 50000);
    tzset();
}

TEST(TimeZoneBias, IsUtcMinusLocalInHoursWithDaylightTimeWhenInForce) {
    struct Case {
        const char* zone;
        int64_t utc;
        int32_t hours;
    };
    // The sign is that of UTC minus local time, so zones east of Greenwich are negative. Kolkata
    // is 5:30 ahead and gives -5: the half hour is dropped towards zero.
    const Case cases[] = {
        {"Europe/Berlin", UnixMs(2026, 1, 15, 12, 0), -1},
        {"Europe/Berlin", UnixMs(2026, 7, 15, 12, 0), -2},
        {"America/New_York", UnixMs(2026, 1, 15, 12, 0), 5},
        {"Asia/Kolkata", UnixMs(2026, 1, 15, 12, 0), -5},
        {"UTC", UnixMs(2026, 7, 15, 12, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.utc));
        ScopedEnv tz("TZ", c.zone);
        // The date of the manual clock decides whether daylight time is in force, so Berlin gives
        // -1 in January and -2 in July on any day the test runs.
        platform::ManualClock clock(1000, c.utc);
        platform::ScopedClock scoped(clock);
        EXPECT_EQ(c.hours, GetTimeZoneBiasHours());
    }
    // The zone variable has its old value again here, and this call makes the C library follow it
    // for the tests that come after.
    tzset();
}

}  // namespace
