// The satellite page over the kit skin at 320x240 in the headless window:
// the reports switched on only while it is open, its listener left on
// close, the views laid out on the page, and a real receiver fed GSV
// sentences filling the sky plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "dialogs/GPSSatInfoDlg.h"
#include "graphics/Bitmap.h"
#include "gps/GpsReceiver.h"
#include "gps/GpsSourceManager.h"
#include "mapscreen/SatellitePositionView.h"
#include "mapscreen/SatelliteSignalView.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "tests/gps/NmeaTestSentences.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/Panel.h"

namespace {

// The tests run the satellite page against a source that answers from a fixed table and records
// who listens, or against a real receiver. Steps queued with ui.Then wait until Run starts the
// dialog, so expectations about the open page sit inside those steps and those about its end
// follow Run. The row test never runs the dialog and calls its create, layout, paint and close
// steps by hand. The fixture supplies the manual clock, the skin, the layouts and the harness that
// the tests share.
class FakeSatellites : public SatelliteSource {
public:
    // An index outside 0 to kSlots - 1 gives false and leaves out untouched.
    bool GetSatellite(GpsSatellite& out, int32_t index) const override {
        if (index < 0 || index >= kSlots) return false;
        out = slots[index];
        return true;
    }
    int32_t Course() const override { return 0; }
    void AddSatelliteListener(GpsSatelliteListener* l) override { listeners.push_back(l); }
    // std::erase drops every equal entry, so one removal is enough even for a listener that was
    // added twice.
    void RemoveSatelliteListener(GpsSatelliteListener* l) override { std::erase(listeners, l); }
    bool Listens(const GpsSatelliteListener* l) const {
        return std::find(listeners.begin(), listeners.end(), l) != listeners.end();
    }

    GpsSatellite slots[kSlots];
    // The pointers are not owned. Adding keeps duplicates, so a double registration shows up in
    // the count of listeners.
    std::vector<GpsSatelliteListener*> listeners;
};

class GPSSatInfoDlgTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the skin is ready here. The destructor body
    // likewise frees the layouts while the skin still exists.
    GPSSatInfoDlgTest() { LoadLayouts(&kit.Skin(), 320, 240, true); }
    ~GPSSatInfoDlgTest() override { FreeLayouts(); }

    // Presses and releases at the element's centre, found by integer division: an element at x 100
    // that is 41 wide is hit at x 120. A failed ASSERT leaves just this helper, and the calling
    // step goes on.
    static void TapOn(UiHarness& h, const UiElement* e) {
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->IsVisible());
        const UiPoint p = e->GetAbsolutePos();
        h.Down(p.x + e->Width() / 2, p.y + e->Height() / 2);
        h.Up(p.x + e->Width() / 2, p.y + e->Height() / 2);
    }
    // Runs the dialog; 4 when the script ran out with it still open.
    int Run(Dialog& d) {
        return ui.RunThenClose(d);
    }

    // The order of these members matters: scoped refers to clock, and kit and ui are built after
    // both and destroyed before them.
    platform::ManualClock clock{100000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
};

TEST_F(GPSSatInfoDlgTest, ReportsAndListenerLastExactlyAsLongAsThePageIsOpen) {
    // A null button queues no tap, so the script runs out with the page open and Run returns the
    // window-closed code.
    const struct {
        const char* name;
        const char* button;
        int code;
    } cases[] = {
        {"Back", "Back", Dialog::kEndBack},
        {"BackBack", "BackBack", Dialog::kEndBackToMap},
        {"window closed", nullptr, Dialog::kEndWindowClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSatellites source;
        // Declared outside the inner block, like source, because the page's callback refers to it
        // and the page may still use both while it is destroyed.
        std::vector<bool> reports;
        {
            GPSSatInfoDlg d(source, [&reports](bool on) { reports.push_back(on); });
            ui.Then([&](UiHarness&) {
                EXPECT_EQ(std::vector<bool>{true}, reports);
                EXPECT_TRUE(source.Listens(&d));
                // The page's own listener and one for each view.
                EXPECT_EQ(3u, source.listeners.size());
            });
            if (c.button) {
                ui.Then([&d, &c](UiHarness& h) { TapOn(h, UiHarness::Find(&d, c.button)); });
            }
            EXPECT_EQ(c.code, Run(d));
            // Checked here after the close and again after the destructor, so a second switch-off
            // during destruction would be noticed.
            EXPECT_EQ((std::vector<bool>{true, false}), reports);
            EXPECT_FALSE(source.Listens(&d));
        }
        EXPECT_TRUE(source.listeners.empty()) << "the views leave with the page";
        EXPECT_EQ((std::vector<bool>{true, false}), reports) << "switched off once";
    }
}

TEST_F(GPSSatInfoDlgTest, BothViewsSitSideBySideOnOnePageAndTheConfigurationButtonIsHidden) {
    FakeSatellites source;
    // Just slot 7 is filled, which is the slot whose label is looked for at the end.
    source.slots[7] = {7, 40, 45, 90, 1};
    // The callback is empty, so the page has to open and close without a switch to call.
    GPSSatInfoDlg d(source, {});
    ui.Then([&](UiHarness&) {
        ASSERT_EQ(1, d.PageCount());
        Panel* page = d.Page(0);
        SatelliteSignalView* bars = d.SignalView();
        SatellitePositionView* sky = d.PositionView();
        ASSERT_EQ(bars, UiHarness::Find(page, "SatelliteSignal"));
        ASSERT_EQ(sky, UiHarness::Find(page, "SatellitePosition"));
        const UiRect dialog = d.Rect();
        for (const UiElement* view :
             {static_cast<UiElement*>(bars), static_cast<UiElement*>(sky)}) {
            SCOPED_TRACE(view->Name());
            EXPECT_TRUE(view->IsVisible());
            EXPECT_GT(view->Width(), 100);
            EXPECT_GT(view->Height(), 100);
            const UiPoint p = view->GetAbsolutePos();
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x + view->Width(), dialog.width);
            EXPECT_LE(p.y + view->Height(), dialog.height - 24) << "clear of the bottom bar";
        }
        // The bars are on the left; the two views may touch but not overlap.
        EXPECT_LE(bars->GetAbsolutePos().x + bars->Width(), sky->GetAbsolutePos().x);
        const UiElement* config = UiHarness::Find(page, "GPSConfig");
        ASSERT_NE(config, nullptr);
        // No configuration page was set, so the button exists in the layout but stays hidden. The
        // next test sets one and expects it visible.
        EXPECT_FALSE(config->IsVisible());
        sky->ReadSatellites();
        EXPECT_TRUE(sky->SlotLabel(7)->IsVisible());
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, Run(d));
}

// As the options menu opens it, with its way to the configuration: a title,
// and the button with its caption on the bottom bar, clear of both views, at
// both landscape sizes (it had neither text and lay over the bars).
TEST_F(GPSSatInfoDlgTest, TheTitleAndTheConfigurationButtonShowTheirTextsClearOfTheViews) {
    FakeSatellites source;
    GPSSatInfoDlg d(source, {});
    // The factory returns null, which is enough here because the button is never pressed.
    d.SetConfigPage([] { return std::unique_ptr<Dialog>(); }, [] { return true; });
    ui.Then([&](UiHarness&) {
        for (const auto& [width, height] : {std::pair{320, 240}, std::pair{640, 480}}) {
            SCOPED_TRACE(width);
            // The skin's size and the layouts are replaced before BindLayout, so that the open
            // page binds to those of the new size. The button and views are looked up again
            // afterwards in each pass.
            kit.Skin().SetScreenSize(width, height);
            LoadLayouts(&kit.Skin(), width, height, true);
            d.SetSize(width, height);
            d.BindLayout();
            ASSERT_NE(d.Title(), nullptr);
            EXPECT_FALSE(d.Title()->Text().empty());
            const auto* config = dynamic_cast<LabelButton*>(UiHarness::Find(d.Page(0), "GPSConfig"));
            ASSERT_NE(config, nullptr);
            ASSERT_TRUE(config->IsVisible());
            EXPECT_FALSE(config->TextLabel()->Text().empty());
            const UiPoint c = config->GetAbsolutePos();
            EXPECT_LE(c.y + config->Height(), height);
            for (const UiElement* view : {static_cast<UiElement*>(d.SignalView()),
                                          static_cast<UiElement*>(d.PositionView())}) {
                SCOPED_TRACE(view->Name());
                const UiPoint v = view->GetAbsolutePos();
                // Being below, right or left of the view counts as clear, and edges may touch: a
                // view at x 0 that is 150 wide is cleared by a button starting at x 150.
                EXPECT_TRUE(c.y >= v.y + view->Height() || c.x >= v.x + view->Width() ||
                            c.x + config->Width() <= v.x)
                    << "the button overlaps the view";
            }
        }
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, Run(d));
}

// Twelve satellites fill every row: each row's number must stay inside its
// row and clear of the bars, on the small and the large screen.
TEST_F(GPSSatInfoDlgTest, EveryRowsNumberStaysInItsRowBesideTheBars) {
    FakeSatellites source;
    // Counting starts at 1, so slot 0 gets no satellite here. For i = 12 the entry is {12, 42, 60,
    // 240, 0}.
    for (int32_t i = 1; i <= SatelliteSignalView::kRows; ++i) {
        source.slots[i] = {i, 30 + i, 5 * i, 20 * i, static_cast<uint8_t>(i % 2)};
    }
    for (const UiSize size : {UiSize{320, 240}, UiSize{640, 480}}) {
        SCOPED_TRACE(size.width);
        kit.Skin().SetScreenSize(size.width, size.height);
        LoadLayouts(&kit.Skin(), size.width, size.height, true);
        GPSSatInfoDlg d(source, {});
        d.SetSize(size.width, size.height);
        // The page is not run, so its creation, binding and layout are called directly, with
        // OnClose as the counterpart below.
        d.OnCreate();
        d.BindLayout();
        d.Relayout(true);
        // The manual clock stands still unless advanced, so this is the time that passes between
        // creating the page and reading the satellites.
        clock.Advance(1001);
        SatelliteSignalView* bars = d.SignalView();
        bars->ReadSatellites();
        Bitmap picture(size.width, size.height);
        d.PaintTo(picture, {0, 0, size.width, size.height});
        for (int32_t k = 0; k < SatelliteSignalView::kRows; ++k) {
            SCOPED_TRACE(k);
            const Label* number = bars->RowLabel(k);
            ASSERT_FALSE(number->Text().empty());
            // A quarter of the view's width is taken as the left edge of the bars: in a view 150
            // wide the number must end by x 37.
            EXPECT_LE(number->Rect().x + number->MeasuredWidth(), bars->Width() / 4)
                << "clear of the bars";
            // A row ends where the next label starts. The last row has no successor, so the view's
            // height is its limit.
            const int32_t next = k + 1 < SatelliteSignalView::kRows
                                     ? bars->RowLabel(k + 1)->Rect().y
                                     : bars->Height();
            EXPECT_LE(number->Rect().y + number->MeasuredHeight(), next) << "inside its row";
        }
        d.OnClose();
        FreeLayouts();
    }
}

// The real receiver, handed GSV sentences as its reading thread would.
TEST_F(GPSSatInfoDlgTest, AReceiversSatelliteReportReachesTheSkyPlotOnThePage) {
    // Comes before the settings store, so it is in place when the store is made with its device
    // paths and outlasts it.
    TempDeviceRoot root;
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    TimerQueue timers;
    GpsReceiver receiver(settings, timers);
    auto send = [&receiver](const std::string& body) {
        // The line end is added here because NMEA sentences end with CR LF. The bytes live in this
        // local string, so the pointer handed over is good just for the call.
        const std::string bytes = Sentence(body) + "\r\n";
        receiver.SourceManager()->OnData(0, reinterpret_cast<const uint8_t*>(bytes.data()),
                                         int32_t(bytes.size()));
    };
    GPSSatInfoDlg d(receiver, [&receiver](bool on) { receiver.EnableSatelliteReports(on); });
    ui.Then([&](UiHarness&) {
        EXPECT_FALSE(d.PositionView()->SlotLabel(0)->IsVisible());
        // One message of one, with two satellites: 12 goes to slot 0 and 31 to slot 1, and slot 2
        // stays hidden.
        send("GPGSV,1,1,02,12,40,083,46,31,10,200,30");
        clock.Advance(1500);
        receiver.Update();
    });
    // The labels are checked in a later step, which gives the running page a turn to take up the
    // receiver's update.
    ui.Wait(1).Then([&](UiHarness&) {
        // The satellites take the slots in the order reported.
        for (const auto& [slot, name] : {std::pair{0, "12"}, std::pair{1, "31"}}) {
            EXPECT_TRUE(d.PositionView()->SlotLabel(slot)->IsVisible()) << name;
            EXPECT_EQ(d.PositionView()->SlotLabel(slot)->Text(), name);
        }
        EXPECT_FALSE(d.PositionView()->SlotLabel(2)->IsVisible());
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, Run(d));
}

}  // namespace
