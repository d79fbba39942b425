// The GPS configuration page over the kit skin at 320x240 with a real
// receiver: the states the port search's codes drive, a search that finds
// the configured receiver during the tap and one cancelled while it runs,
// GPS use switched on and off, the port and speed stored on leaving and
// shown at the next open, and the satellite page's button that runs it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsObserver.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "dialogs/GPSConfigDlg.h"
#include "dialogs/GPSSatInfoDlg.h"
#include "gps/GpsLogger.h"
#include "gps/GpsReceiver.h"
#include "gps/GpsSourceManager.h"
#include "mapscreen/SatellitePositionView.h"
#include "mapscreen/SatelliteSignalView.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "support/KitUi.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "tests/gps/SilentPort.h"
#include "tools/NmeaDriveWriter.h"
#include "ui/Clepsydra.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/Panel.h"

namespace {

// A receiver that answers at once: every read hands over a fix.
class SpeakingPort : public platform::SerialPort {
public:
    // Each call starts the sentence again from its first byte and keeps no position, so a reader
    // with a buffer as large as the sentence gets a whole GGA line every time. The callback is
    // ignored because nothing here ever waits.
    int Read(uint8_t* buffer, int size, const std::function<bool()>&) override {
        const std::string bytes =
            NmeaSentence("GPGGA,120000,4344.300,N,00725.500,E,1,08,0.9,120.0,M,46.9,M,,") +
            "\r\n";
        // The cast gives std::min two ints. The limit keeps the copy inside the caller's buffer;
        // whatever does not fit is dropped, not kept for the next read.
        const int n = std::min(size, int(bytes.size()));
        std::copy(bytes.begin(), bytes.begin() + n, buffer);
        return n;
    }
    // Any rate is accepted and the bytes do not depend on it, so the sentence reads correctly at
    // whatever speed the receiver tries.
    bool SetRate(int32_t) override { return true; }
    bool SetReadTimeout(uint32_t) override { return true; }
    bool Purge() override { return true; }
};

// Absent makes the open itself fail; the other two open and differ only in what a read brings.
enum class Ports { Silent, Speaking, Absent };

// Holds the settings, timers and receiver that the pages under test share. A test picks the ports,
// calls Store to build the receiver, and only then creates a dialog on it.
class GPSConfigDlgTest : public ::testing::Test {
protected:
    // The serial opener is installed before any receiver exists, so no test reaches a real port.
    // The folder is made before the settings stored in it are loaded.
    GPSConfigDlgTest() {
        LoadLayouts(&kit.Skin(), 320, 240, true);
        UsePorts(Ports::Silent);
        root.MakeDir("\\SDMMC\\Trovika");
        settings.Load();
    }
    // The receiver goes first, while the opener, settings and timers it may use are still there.
    // The opener, time offset and layouts are set through free functions and would outlive the
    // fixture, so they are put back for the next test.
    ~GPSConfigDlgTest() override {
        receiver.reset();
        platform::SetSerialOpener({});
        platform::SetTimeOffsetMs(0);
        FreeLayouts();
    }
    // The kind is captured by value because the opener is kept after this call returns. The port
    // name is ignored: COM1: and GPD1: behave alike. A later call changes only the opens that
    // follow it.
    void UsePorts(Ports kind) {
        platform::SetSerialOpener(
            [kind](std::string_view, int32_t& error) -> std::unique_ptr<platform::SerialPort> {
                if (kind == Ports::Absent) {
                    error = platform::kSerialNoDevice;
                    return nullptr;
                }
                if (kind == Ports::Speaking) return std::make_unique<SpeakingPort>();
                return std::make_unique<SilentPort>();
            });
    }
    // The receiver of the stored settings, as start-up makes it.
    void Store(bool used, const std::string& port, int speed) {
        // The settings are written first because the receiver is built from them. The new receiver
        // is constructed before the old one is destroyed, and a dialog still holding a reference
        // to the old one would dangle, so call this only when no dialog is open.
        settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, used ? 1 : 0);
        settings.SetString(SettingSection::Gps, SettingKey::GpsPort, port);
        settings.SetInt(SettingSection::Gps, SettingKey::GpsPortSpeed, speed);
        receiver = std::make_unique<GpsReceiver>(settings, timers);
    }
    // True only with GPS use on: switched off, the port and speed buttons are disabled and this is
    // false even though no search runs.
    bool Idle(GPSConfigDlg& d) {
        return d.SearchButton()->Text() == "Search" && !d.Hourglass()->IsVisible() &&
               d.BackButton()->IsEnabled() && d.PortButton()->IsEnabled() &&
               d.SpeedButton()->IsEnabled();
    }

    // Members are built in this order and destroyed in reverse: the manual clock is in force
    // before the settings, timers and receiver exist and until they are gone.
    platform::ManualClock clock{100000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    TempDeviceRoot root;
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    TimerQueue timers;
    // Declared last because it refers to the settings and timers above.
    std::unique_ptr<GpsReceiver> receiver;
};

// No search runs here: the test sends the codes through the receiver itself, so each end state is
// checked without any port.
TEST_F(GPSConfigDlgTest, EachSearchCodeLeavesThePageInItsStateWithItsStatus) {
    const struct {
        const char* name;
        PortSearchCode code;
        const char* receiverPort;
        const char* status;
        const char* port;
        const char* speed;
    } cases[] = {
        {"found", PortSearchCode::PortFound, "COM4:", "Receiver found on COM4:", "COM4:", "38400"},
        {"none found", PortSearchCode::NoPortFound, "", "No GPS receiver was found.", "Any port",
         "4800"},
        {"cancelled", PortSearchCode::Cancelled, "COM2:", "", "COM2:", "4800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new receiver on COM1: at 4800 for every case, so nothing set by the case before it
        // shows through.
        Store(true, "COM1:", 4800);
        GPSConfigDlg d(*receiver, settings, nullptr, nullptr);
        ui.Then([&](UiHarness&) {
            ASSERT_TRUE(Idle(d));
            receiver->NotifyPortSearch(PortSearchCode::Started);
            EXPECT_EQ("Stop search", d.SearchButton()->Text());
            EXPECT_EQ("Starting...", d.Status()->Text());
            EXPECT_TRUE(d.Hourglass()->IsVisible());
            for (LabelButton* e :
                 {d.BackButton(), d.BackBackButton(), d.PortButton(), d.SpeedButton()})
                EXPECT_FALSE(e->IsEnabled()) << e->Name();
            // Every case sets 38400, but only the found one expects to see it; the other two keep
            // the stored 4800. The port follows the receiver in all three: after a cancel the page
            // shows COM2:, not the stored COM1:. Both are set before the code is sent, since the
            // page is checked straight after it.
            receiver->SetPortName(c.receiverPort);
            receiver->SetPortSpeed(38400);
            receiver->NotifyPortSearch(c.code);
            EXPECT_TRUE(Idle(d));
            EXPECT_EQ(c.status, d.Status()->Text());
            EXPECT_EQ(c.port, d.PortButton()->GetStateText());
            EXPECT_EQ(c.speed, d.SpeedButton()->GetStateText());
        });
        // The queued steps run inside this call and hold the dialog by reference, so it has to
        // finish before the dialog leaves scope.
        EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
    }
}

// The stored port speaks NMEA: the search finds it before the tap returns
// (codes 0 and 1 in one go) and the page is idle again.
TEST_F(GPSConfigDlgTest, ASearchThatFindsTheReceiverAtOnceEndsIdleWithItsPort) {
    UsePorts(Ports::Speaking);
    Store(true, "COM3:", 9600);
    GPSConfigDlg d(*receiver, settings, nullptr, nullptr);
    ui.Then([&](UiHarness& h) {
        EXPECT_EQ("COM3:", d.PortButton()->GetStateText());
        EXPECT_EQ("9600", d.SpeedButton()->GetStateText());
        // Entry 0 is "Any port". Moving the button off COM3: makes the last check mean something:
        // COM3: can only come back if the search writes the found port to the page.
        d.PortButton()->SetState(0);
        TapOn(h, d.SearchButton());
        EXPECT_TRUE(Idle(d));
        EXPECT_EQ("Receiver found on COM3:", d.Status()->Text());
        EXPECT_EQ("COM3:", d.PortButton()->GetStateText());
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
}

// No port opens: the quick probes fail and the parallel search starts;
// a tap on the button, which now reads "Stop search", cancels it.
TEST_F(GPSConfigDlgTest, ATapWhileSearchingCancelsTheSearchAndEmptiesTheStatus) {
    UsePorts(Ports::Absent);
    Store(true, "COM3:", 9600);
    GPSConfigDlg d(*receiver, settings, nullptr, nullptr);
    ui.Then([&](UiHarness& h) {
        TapOn(h, d.SearchButton());
        // An assertion that stops the step, because the same button starts a search when idle: the
        // second tap cancels only if the first left one running.
        ASSERT_EQ("Stop search", d.SearchButton()->Text());
        EXPECT_EQ("Starting...", d.Status()->Text());
        TapOn(h, d.SearchButton());
        EXPECT_TRUE(Idle(d));
        EXPECT_EQ("", d.Status()->Text());
        EXPECT_EQ("COM3:", d.PortButton()->GetStateText());
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
}

// Switching GPS use off also ends a track log being recorded, and the
// pages that show the logger's state are told.
TEST_F(GPSConfigDlgTest, GpsUseSwitchesTheChoicesThePortAndARecordingTogether) {
    struct Sections : SettingsObserver {
        void OnSectionChanged(SettingsStore&, int32_t section) override { told.push_back(section); }
        std::vector<int32_t> told;
    } sections;
    // The store holds a plain pointer to this local, so it is removed again at the end of the
    // test, while both still exist.
    settings.AddObserver(&sections);
    GpsLogger logger(nullptr);
    logger.SetLogsFolder("\\SDMMC\\Trovika\\LOGS");
    ASSERT_TRUE(logger.SetOptions(GpsLogger::kTrackLog, 10));
    Store(false, "COM3:", 4800);
    GPSConfigDlg d(*receiver, settings, &logger, nullptr);
    ui.Then([&](UiHarness& h) {
        for (LabelButton* b : {d.PortButton(), d.SpeedButton(), d.SearchButton()})
            EXPECT_FALSE(b->IsEnabled()) << b->Name();
        EXPECT_EQ(0, d.UseGpsButton()->CurrentState());
        EXPECT_EQ("GPS is off: the program reads no receiver.", d.InfoGps()->Text());
        // Page 1 is brought up before the GPS use button is tapped; reading the states and texts
        // above needs no page change.
        d.SelectPage(1);
        TapOn(h, d.UseGpsButton());
        EXPECT_TRUE(settings.GetBool(SettingSection::Gps, SettingKey::GpsUsed));
        EXPECT_TRUE(receiver->IsPortOpen());
        EXPECT_EQ(1, d.UseGpsButton()->CurrentState());
        EXPECT_EQ("GPS is on: the program reads the receiver on the chosen port.",
                  d.InfoGps()->Text());
        for (LabelButton* b : {d.PortButton(), d.SpeedButton(), d.SearchButton()})
            EXPECT_TRUE(b->IsEnabled()) << b->Name();
        // The recording starts only after GPS use is on, so that the second tap has one to end.
        ASSERT_TRUE(logger.Start("trip"));
        TapOn(h, d.UseGpsButton());
        EXPECT_FALSE(settings.GetBool(SettingSection::Gps, SettingKey::GpsUsed));
        EXPECT_FALSE(receiver->IsPortOpen());
        EXPECT_FALSE(d.PortButton()->IsEnabled());
        EXPECT_FALSE(logger.IsRecording());
        // The observer was added before Store wrote its three Gps keys, and GPS use was switched
        // twice, yet there is a single entry: only ending the recording is announced.
        EXPECT_EQ(std::vector<int32_t>{SettingSection::GPSLogger}, sections.told);
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
    settings.RemoveObserver(&sections);
}

// What is chosen is stored whichever way the page is left, handed to the
// receiver, and shown when the page opens again. A stored port or speed
// the lists do not have shows (and stores) the first entry.
TEST_F(GPSConfigDlgTest, LeavingStoresThePortAndSpeedThatTheNextOpenShows) {
    const struct {
        const char* name;
        const char* storedPort;
        int storedSpeed;
        // Indexes into the lists of the two buttons: port 0 is no fixed port, 4 is COM4:, 10 is
        // GPD1:; speed 1 is 4800, 2 is 9600, 8 is 115200.
        int portState;  // -1: leave as shown
        int speedState;
        const char* leave;
        int code;
        const char* port;
        int speed;
    } cases[] = {
        {"COM4: at 9600 with Back", "COM1:", 4800, 4, 2, "Back", Dialog::kEndBack, "COM4:", 9600},
        {"gpsd with BackBack", "COM1:", 4800, 10, 8, "BackBack", Dialog::kEndBackToMap, "GPD1:",
         115200},
        {"no fixed port", "COM2:", 4800, 0, 1, "Back", Dialog::kEndBack, "", 4800},
        {"unknown port and speed", "COM12:", 1234, -1, -1, "Back", Dialog::kEndBack, "", 2400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(true, c.storedPort, c.storedSpeed);
        {
            // The inner scope destroys this page before the results are read and before the second
            // page opens on the same receiver.
            GPSConfigDlg d(*receiver, settings, nullptr, nullptr);
            ui.Then([&](UiHarness& h) {
                if (c.portState >= 0) d.PortButton()->SetState(c.portState);
                if (c.speedState >= 0) d.SpeedButton()->SetState(c.speedState);
                TapOn(h, UiHarness::Find(&d, c.leave));
            });
            EXPECT_EQ(c.code, ui.Run(d));
        }
        EXPECT_EQ(c.port, settings.GetString(SettingSection::Gps, SettingKey::GpsPort));
        EXPECT_EQ(c.speed, settings.GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed));
        EXPECT_EQ(c.port, receiver->GetPortName());
        EXPECT_EQ(c.speed, receiver->GetPortSpeed());
        // With an empty port the receiver stays closed although GPS use is on, so the "no fixed
        // port" and unknown port cases expect false.
        EXPECT_EQ(*c.port != 0, receiver->IsPortOpen()) << "reopened while GPS use is on";
        // A second store reads the file from disk, which shows that leaving the page saved the
        // settings and did not just change them in memory.
        SettingsStore written{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
        ASSERT_TRUE(written.Load());
        EXPECT_EQ(c.port, written.GetString(SettingSection::Gps, SettingKey::GpsPort));
        // For COM12: at 1234 the replaced values come back: "Any port" and 2400, the first entry
        // of each list.
        GPSConfigDlg again(*receiver, settings, nullptr, nullptr);
        ui.Then([&](UiHarness&) {
            EXPECT_EQ(*c.port ? c.port : "Any port", again.PortButton()->GetStateText());
            EXPECT_EQ(std::to_string(c.speed), again.SpeedButton()->GetStateText());
        });
        EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(again));
    }
}

// The satellite page runs the configuration from its button: GPS use
// switched off there leaves both views empty; BackBack closes both pages.
TEST_F(GPSConfigDlgTest, TheSatellitePageRunsTheConfigurationAndFollowsItsEnd) {
    const struct {
        const char* name;
        const char* leave;
        bool switchOff;
        // After Back the satellite page is still open and ends only when the harness closes it;
        // BackBack ends it with its own code before that.
        int satPageCode;  // after the configuration page
        bool emptied;
    } cases[] = {
        {"GPS use off, Back", "Back", true, Dialog::kEndWindowClosed, true},
        {"GPS use kept, Back", "Back", false, Dialog::kEndWindowClosed, false},
        {"BackBack", "BackBack", false, Dialog::kEndBackToMap, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(true, "COM3:", 4800);
        // Store has just made a new receiver, so the reports are switched on again in each case,
        // before the sentence is handed over.
        receiver->EnableSatelliteReports(true);
        const std::string gsv = NmeaSentence("GPGSV,1,1,01,12,40,083,46") + "\r\n";
        GPSSatInfoDlg sat(*receiver, [this](bool on) { receiver->EnableSatelliteReports(on); });
        sat.SetConfigPage(
            [this]() -> std::unique_ptr<Dialog> {
                // A new page for each press of the button, owned by the caller.
                return std::make_unique<GPSConfigDlg>(*receiver, settings, nullptr, nullptr);
            },
            [this] { return settings.GetBool(SettingSection::Gps, SettingKey::GpsUsed); });
        ui.Then([&](UiHarness& h) {
            // The sentence goes straight to the source manager, as if a port had delivered it. The
            // manual clock moves only when told, so it is advanced before Update, and the view is
            // then made to read the satellites at once.
            receiver->SourceManager()->OnData(0, reinterpret_cast<const uint8_t*>(gsv.data()),
                                              int32_t(gsv.size()));
            clock.Advance(1500);
            receiver->Update();
            sat.PositionView()->ReadSatellites();
            // The only satellite takes the first slot.
            ASSERT_TRUE(sat.PositionView()->SlotLabel(0)->IsVisible());
            ASSERT_EQ(sat.PositionView()->SlotLabel(0)->Text(), "12");
            UiElement* button = UiHarness::Find(sat.Page(0), "GPSConfig");
            // A failed ASSERT leaves only this lambda, not the test, so the next step checks for
            // itself that the configuration page is there.
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->IsVisible());
            TapOn(h, button);
        });
        // A step of its own, because the tap above opens the configuration page and only then is
        // that page the top dialog; the cast gives null if it is not.
        ui.Then([&](UiHarness& h) {
            auto* config = dynamic_cast<GPSConfigDlg*>(h.TopDialog());
            ASSERT_NE(config, nullptr);
            if (c.switchOff) {
                config->SelectPage(1);
                TapOn(h, config->UseGpsButton());
            }
            TapOn(h, UiHarness::Find(config, c.leave));
        });
        // Runs once the configuration page has ended. Satellite 12 must have left its slot only
        // where GPS use was switched off; the other two cases still show it.
        ui.Then([&](UiHarness&) {
            EXPECT_EQ(!c.emptied, sat.PositionView()->SlotLabel(0)->IsVisible());
        });
        EXPECT_EQ(c.satPageCode, ui.RunThenClose(sat));
    }
}

}  // namespace
