// The GPS information page over the kit skin at 320x240 with a real
// receiver handed NMEA as its reading thread would: position, zone and sun
// texts for fixes in Monaco and far north, the values that fall back to
// "-" when the fix is lost, the zone button's round trip through the
// table and the settings, and the trip counters with reset and pause.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "dialogs/GPSInfoDlg.h"
#include "gps/GpsReceiver.h"
#include "gps/GpsSourceManager.h"
#include "navigation/TripComputer.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "support/KitUi.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "tests/gps/SilentPort.h"
#include "tools/NmeaDriveWriter.h"
#include "ui/DirectionButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/MessageDlg.h"

namespace {

// Minutes of the day of an "hh:mm" text; -1 when it is not one.
int MinutesOf(const std::string& text) {
    int h = 0, m = 0;
    if (std::sscanf(text.c_str(), "%d:%d", &h, &m) != 2) return -1;
    return h * 60 + m;
}

class GPSInfoDlgTest : public ::testing::Test {
protected:
    GPSInfoDlgTest() {
        LoadLayouts(&kit.Skin(), 320, 240, true);
        GPSInfoDlg::SharedTicks() = 0;
        // A port that never speaks: every sentence is one the test hands over.
        platform::SetSerialOpener([](std::string_view, int32_t&) {
            return std::unique_ptr<platform::SerialPort>(std::make_unique<SilentPort>());
        });
        NewReceiver();
    }
    // A receiver that has heard nothing yet, its port open: it keeps the
    // first date it hears until the clock is set.
    void NewReceiver() {
        if (receiver) receiver->Close();
        receiver = std::make_unique<GpsReceiver>(settings, timers);
        receiver->SetPortName("COM3:");
        receiver->SetPortSpeed(4800);
        receiver->Open();
    }
    ~GPSInfoDlgTest() override {
        receiver->Close();
        platform::SetSerialOpener({});
        platform::SetTimeOffsetMs(0);
        FreeLayouts();
    }

    // One second of a receiver at `where` ("4344.300,N,00725.500,E") on
    // the date ("ddmmyy") at 12:00:00 UTC, course 90 at 36 km/h; then an
    // update step.
    void Fix(const std::string& where, const std::string& date, int quality = 1) {
        const std::string bytes =
            NmeaSentence("GPGGA,120000," + where + "," + std::to_string(quality) +
                     ",08,0.9,120.0,M,46.9,M,,") +
            "\r\n" + NmeaSentence("GPRMC,120000,A," + where + ",019.4,090.0," + date + ",,") + "\r\n" +
            NmeaSentence("GPVTG,090.0,T,,M,019.4,N,036.0,K") + "\r\n";
        receiver->SourceManager()->OnData(0, reinterpret_cast<const uint8_t*>(bytes.data()),
                                         int32_t(bytes.size()));
        clock.Advance(300);
        receiver->Update();
    }
    std::string Text(GPSInfoDlg& d, const char* name) {
        Label* l = d.Value(name);
        return l ? l->Text() : "<none>";
    }

    platform::ManualClock clock{100000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    TempDeviceRoot root;
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    TimerQueue timers;
    std::unique_ptr<GpsReceiver> receiver;
};

// Monaco, 43 deg 44.3' N 7 deg 25.5' E, in Central European Time. The
// almanac gives sunrise and sunset there at 05:51 and 21:15 summer time on
// 21 June and 07:58 and 16:58 on 21 December; the page may differ from it
// by a few minutes of refraction and rounding. Far north (Tromso, 69.65 N)
// the sun neither sets in June nor rises in December. The seconds are
// truncated from single-precision degrees: 44.3' shows as 44'17''.
TEST_F(GPSInfoDlgTest, APositionShowsItsDegreesZoneSunTimesAndDayLengthInLocalTime) {
    const struct {
        const char* name;
        const char* where;
        const char* date;
        bool summer;
        const char* longitude;
        const char* latitude;
        int sunrise;  // minutes of the local day; -1: the label keeps "-"
        int sunset;
        int day;      // length of the day in minutes
    } cases[] = {
        {"Monaco in summer", "4344.300,N,00725.500,E", "210626", true, "E 7\u00B025'30''",
         "N 43\u00B044'17''", 5 * 60 + 51, 21 * 60 + 15, 15 * 60 + 24},
        {"Monaco in winter", "4344.300,N,00725.500,E", "211226", false, "E 7\u00B025'30''",
         "N 43\u00B044'17''", 7 * 60 + 58, 16 * 60 + 58, 9 * 60},
        {"midsummer far north", "6939.000,N,01857.000,E", "210626", true, "E 18\u00B057'0''",
         "N 69\u00B039'0''", -1, -1, 24 * 60},
        {"midwinter far north", "6939.000,N,01857.000,E", "211226", false, "E 18\u00B057'0''",
         "N 69\u00B039'0''", -1, -1, 0},
    };
    settings.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour, 1);
    settings.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeIsSummerTime,
                        c.summer ? 1 : 0);
        NewReceiver();
        TripComputer trip(settings, nullptr);
        GPSInfoDlg d(*receiver, trip, settings);
        ui.Then([&](UiHarness&) {
            EXPECT_EQ("-", Text(d, "PosVal"));
            EXPECT_EQ("UTC +01:00", d.ZoneButton()->Text());
            Fix(c.where, c.date);
        });
        ui.Then([&](UiHarness&) {
            EXPECT_EQ(c.longitude, Text(d, "PosVal"));
            EXPECT_EQ(c.latitude, Text(d, "PosVal2"));
            EXPECT_EQ("36 km/h", Text(d, "SpeedVal"));
            EXPECT_EQ("120 m", Text(d, "HeightVal"));
            EXPECT_EQ("90\u00B0", Text(d, "HeadingVal"));
            if (c.sunrise < 0) {
                EXPECT_EQ("-", Text(d, "SunriseVal"));
                EXPECT_EQ("-", Text(d, "SunsetVal"));
            } else {
                EXPECT_NEAR(c.sunrise, MinutesOf(Text(d, "SunriseVal")), 4);
                EXPECT_NEAR(c.sunset, MinutesOf(Text(d, "SunsetVal")), 4);
            }
            const int day = MinutesOf(Text(d, "DayLenghtVal"));
            const int night = MinutesOf(Text(d, "NightLenghtVal"));
            EXPECT_NEAR(c.day, day, 6);
            EXPECT_EQ(24 * 60, day + night) << "day and night fill the day";
        });
        EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
    }
}

TEST_F(GPSInfoDlgTest, ALostFixPutsDashesBackAndPositionsAreIgnoredUntilItReturns) {
    TripComputer trip(settings, nullptr);
    GPSInfoDlg d(*receiver, trip, settings);
    ui.Then([&](UiHarness&) {
        Fix("4344.300,N,00725.500,E", "210626");
        ASSERT_EQ("E 7\u00B025'30''", Text(d, "PosVal"));
        const std::string sunrise = Text(d, "SunriseVal");
        // 14 steps of 300 ms without a fix: the loss is told after 4 s.
        for (int i = 0; i < 15; ++i) Fix("4344.300,N,00725.500,E", "210626", 0);
        for (const char* name : {"PosVal", "PosVal2", "PrecVal", "HeightVal", "SpeedVal"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ("-", Text(d, name));
        }
        EXPECT_EQ(sunrise, Text(d, "SunriseVal")) << "the sun times stay";
        EXPECT_EQ("90\u00B0", Text(d, "HeadingVal")) << "the course stays";
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
}

// The table's rows are counted from 0 here: +5:30 is the 23rd row (22),
// +13:00 the last (32).
TEST_F(GPSInfoDlgTest, TheZoneButtonStepsThroughTheTableAndStoresEachRow) {
    settings.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour, 5);
    settings.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute, 30);
    TripComputer trip(settings, nullptr);
    GPSInfoDlg d(*receiver, trip, settings);
    EXPECT_EQ(22, d.ZoneRow());
    ui.Then([&](UiHarness& h) {
        EXPECT_EQ("UTC +05:30", d.ZoneButton()->Text());
        d.SelectPage(1);
        ASSERT_TRUE(d.ZoneButton()->IsVisible());
        const struct {
            int taps;
            const char* text;
            int hours;
            int minutes;
        } steps[] = {{1, "UTC +06:00", 6, 0}, {9, "UTC +13:00", 13, 0}, {1, "UTC -12:00", -12, 0},
                     {9, "UTC -04:00", -4, 0}};
        for (const auto& s : steps) {
            for (int i = 0; i < s.taps; ++i) TapOn(h, d.ZoneButton());
            SCOPED_TRACE(s.text);
            EXPECT_EQ(s.text, d.ZoneButton()->Text());
            EXPECT_EQ(s.hours, settings.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour));
            EXPECT_EQ(s.minutes,
                      settings.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute));
        }
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
    // A stored offset the table does not have starts at UTC.
    settings.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour, 2);
    settings.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute, 30);
    GPSInfoDlg other(*receiver, trip, settings);
    EXPECT_EQ(14, other.ZoneRow());
}

TEST_F(GPSInfoDlgTest, TripValuesAreRewrittenEveryTenthTickAndResetOnlyAfterYes) {
    settings.SetInt(SettingSection::TripComputer, SettingKey::Dist1, 1500);
    settings.SetInt(SettingSection::TripComputer, SettingKey::Time1, 90000);
    settings.SetInt(SettingSection::TripComputer, SettingKey::SpeedMax1, 87);
    TripComputer trip(settings, nullptr);
    GPSInfoDlg d(*receiver, trip, settings);
    auto answer = [this](bool yes) {
        ui.Then([yes](UiHarness& h) {
            auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
            ASSERT_NE(box, nullptr);
            TapOn(h, yes ? box->Button1() : box->Button2());
        });
    };
    ui.Then([&](UiHarness&) {
        EXPECT_EQ("1 km 500 m", Text(d, "DistVal"));
        EXPECT_EQ("1 d 1 h 0 min 0 s", Text(d, "TimeVal"));
        EXPECT_EQ("87 km/h", Text(d, "SpeedMaxVal"));
        EXPECT_EQ("0 m", Text(d, "HeightDiffVal"));
        d.SelectPage(2);
        // Ticks are shared by every page of the run: 1..9 leave the texts.
        GPSInfoDlg::SharedTicks() = 1;
        trip.Reset();
        for (int i = 1; i < 10; ++i) d.OnTimer();
        EXPECT_EQ("1 km 500 m", Text(d, "DistVal"));
        d.OnTimer();  // tick 10
        EXPECT_EQ("0 m", Text(d, "DistVal"));
        trip.Load();
        for (int i = 0; i < 10; ++i) d.OnTimer();  // ticks 11..20
        ASSERT_EQ("1 km 500 m", Text(d, "DistVal"));
    });
    // Declined: nothing changes.
    ui.Then([&](UiHarness& h) { TapOn(h, d.ResetButton()); });
    answer(false);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ("1 km 500 m", Text(d, "DistVal"));
        EXPECT_EQ(1500, int(trip.Distance()));
    });
    // Confirmed: the trip and every value start again.
    ui.Then([&](UiHarness& h) { TapOn(h, d.ResetButton()); });
    answer(true);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(0, int(trip.Distance()));
        EXPECT_EQ("0 km/h", Text(d, "SpeedAvgVal"));
        EXPECT_EQ("0 km/h", Text(d, "SpeedMaxVal"));
        EXPECT_EQ("0 m", Text(d, "DistVal"));
        EXPECT_EQ("0 s", Text(d, "TimeVal"));
        EXPECT_EQ("0 m", Text(d, "HeightDiffVal"));
    });
    ui.Then([&](UiHarness& h) {
        EXPECT_FALSE(d.PauseButton()->IsPressed());
        TapOn(h, d.PauseButton());
        EXPECT_TRUE(trip.Paused());
        EXPECT_TRUE(d.PauseButton()->IsPressed());
        TapOn(h, d.PauseButton());
        EXPECT_FALSE(trip.Paused());
        EXPECT_FALSE(d.PauseButton()->IsPressed());
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
}

// Course 90 after a fix: the band starts at the receiver's course before
// it and turns 60 degrees a second, 30 per 500 ms tick.
TEST_F(GPSInfoDlgTest, TheCompassTurnsTowardsTheCourseAtSixtyDegreesASecond) {
    TripComputer trip(settings, nullptr);
    GPSInfoDlg d(*receiver, trip, settings);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(0, d.Compass()->Angle());
        Fix("4344.300,N,00725.500,E", "210626");
        ASSERT_EQ(90, receiver->Course());
        d.OnTimer();  // the first tick: no time has passed
        EXPECT_EQ(0, d.Compass()->Angle());
        clock.Advance(500);
        d.OnTimer();
        EXPECT_EQ(30, d.Compass()->Angle());
        clock.Advance(1500);
        d.OnTimer();
        EXPECT_EQ(90, d.Compass()->Angle());
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
}

}  // namespace
