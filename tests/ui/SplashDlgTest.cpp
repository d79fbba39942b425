// The splash screen over packs written here: the script reader, the pack
// chosen by the date, the fade timing of a three-step script, the picture
// folders and the centring on black, and the still picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "platform/clock.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/PackArchiveWriter.h"
#include "ui/Label.h"
#include "ui/FontCache.h"
#include "graphics/FontEngine.h"
#include "support/FontFiles.h"
#include "ui/SplashDlg.h"

namespace {

constexpr const char* kFolder = "\\SDMMC\\Trovika";
// 0xAABBGGRR
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kBlack = 0xFF000000u;

struct Picture {
    std::string folder;
    int32_t number;
    int32_t width, height;
    uint32_t colour;
};

void WritePack(const TempDeviceRoot&, const char* name, const std::string& script,
               const std::vector<Picture>& pictures) {
    PackArchiveWriter pack;
    if (!script.empty()) pack.Add("\\animinfo", script);
    for (const Picture& p : pictures) {
        pack.Add(p.folder + "\\" + std::to_string(p.number) + ".PNG",
                 EncodeRgbaPng(std::vector<uint32_t>(size_t(p.width * p.height), p.colour), p.width,
                               p.height));
    }
    ASSERT_EQ(pack.Save(std::string(kFolder) + "\\" + name), 0);
}

int64_t UtcMs(int year, int month, int day) {
    int64_t ms = 0;
    platform::SystemTimeToUnixMs({uint16_t(year), uint16_t(month), 0, uint16_t(day), 12, 0, 0, 0},
                                 ms);
    return ms;
}

uint32_t Centre(const BitmapHandle& picture) {
    const Bitmap* b = picture.Get();
    if (b == nullptr) return 0;
    return b->Pixels()[size_t(b->FrameHeight() / 2) * size_t(b->width) + size_t(b->width / 2)];
}

// Every colour channel within 2 of the wanted one.
bool Near(uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2) return false;
    }
    return true;
}

class SplashDlgTest : public ::testing::Test {
protected:
    SplashDlgTest() { root.MakeDir(kFolder); }

    platform::ManualClock clock{1000, UtcMs(2012, 11, 30)};
    platform::ScopedClock scoped{clock};
    TempDeviceRoot root;
};

TEST_F(SplashDlgTest, ScriptLinesGiveStepsInFileOrder) {
    const struct {
        const char* name;
        std::string text;
        std::vector<SplashStep> steps;
    } cases[] = {
        {"three lines",
         "1 0 500\r\n2 1000 500\r\n3 1000 0\r\n",
         {{1, 0, 500}, {2, 1000, 500}, {3, 1000, 0}}},
        {"empty lines and blanks",
         "\r\n\r\n101  1200   600 trailing words\r\n\r\n102 1500 0",
         {{101, 1200, 600}, {102, 1500, 0}}},
        {"short and damaged lines count 0",
         "7\r\n8 x 9\r\n-4 -5 6\r\n",
         {{7, 0, 0}, {8, 0, 9}, {0, 0, 6}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseSplashScript(c.text), c.steps);
    }
}

TEST_F(SplashDlgTest, PackIsChosenByTheDateAndTheStillPictureComesFromTheMainPack) {
    WritePack(root, "sp.pak", "5 0 0\r\n", {{"PNG320X240", 102, 320, 240, kWhite}});
    WritePack(root, "spca.pak", "6 0 0\r\n", {{"PNG320X240", 102, 320, 240, kGrey}});
    EXPECT_STREQ(SplashPackForDate(2012, 11, 29), "spca.pak");
    EXPECT_STREQ(SplashPackForDate(2012, 11, 30), "sp.pak");
    const struct {
        const char* name;
        int64_t utc;
        const char* pack;
        int32_t firstPicture;
    } cases[] = {{"13 May 2012", UtcMs(2012, 5, 13), "spca.pak", 6},
                 {"30 November 2012", UtcMs(2012, 11, 30), "sp.pak", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.SetUtcMs(c.utc);
        UiHarness ui(320, 240);
        SplashDlg splash(kFolder, false);
        EXPECT_EQ(splash.PackName(), c.pack);
        ASSERT_EQ(splash.Steps().size(), 1u);
        EXPECT_EQ(splash.Steps()[0].picture, c.firstPicture);
        Dialog::Push(&splash);
        splash.RunAnimation();
        EXPECT_EQ(splash.PackName(), "sp.pak");
        EXPECT_EQ(Centre(splash.BackgroundImage()), kWhite);
        ui.PopDialog(&splash);
    }
    // Without the dated pack the main one opens on the early date too.
    ASSERT_TRUE(std::filesystem::remove(root.HostPath(std::string(kFolder) + "\\spca.pak")));
    clock.SetUtcMs(UtcMs(2012, 5, 13));
    SplashDlg splash(kFolder, false);
    EXPECT_EQ(splash.PackName(), "sp.pak");
}

TEST_F(SplashDlgTest, ThreeStepScriptFadesAndWaitsAsTimed) {
    WritePack(root, "sp.pak", "1 0 500\r\n2 1000 500\r\n3 1000 0\r\n",
              {{"PNG320X240", 1, 320, 240, kRed},
               {"PNG320X240", 2, 320, 240, kGreen},
               {"PNG320X240", 3, 320, 240, kBlue},
               {"PNG320X240", 102, 320, 240, kWhite}});
    UiHarness ui(320, 240);
    SplashDlg splash(kFolder, false);
    // A display of 100 frames a second: the fade's pace never waits.
    splash.SetRefreshRate(100);
    Dialog::Push(&splash);
    // Each main-loop pass of the animation moves the clock by 10 ms (a held
    // picture sleeps on it too) and notes the picture the step before left
    // and how often the splash was drawn.
    const uint32_t start = clock.TickMs();
    struct Seen {
        uint32_t ms;
        int32_t step;
        uint32_t centre;
        int paints;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 400; ++i) {
        ui.Then([&](UiHarness&) {
            seen.push_back({clock.TickMs() - start, splash.StepIndex(),
                            Centre(splash.CurrentPicture()), ui.PaintCount(&splash)});
            clock.Advance(10);
        });
    }
    splash.RunAnimation();
    ASSERT_FALSE(seen.empty());
    auto firstAt = [&](auto pred) -> uint32_t {
        for (const Seen& s : seen) {
            if (pred(s)) return s.ms;
        }
        return 0;
    };
    auto from = [&](uint32_t ms) -> const Seen& {
        for (const Seen& s : seen) {
            if (s.ms >= ms) return s;
        }
        return seen.back();
    };
    EXPECT_EQ(seen.front().centre, kRed);
    // Picture 2 has faded in 500 ms after the start (the fade compounds, so
    // it looks green well before); picture 3 starts 1 s after that and is in
    // 500 ms later.
    EXPECT_EQ(firstAt([](const Seen& s) { return s.step == 1; }), 500u);
    EXPECT_TRUE(Near(from(500).centre, kGreen)) << std::hex << from(500).centre;
    EXPECT_EQ(firstAt([](const Seen& s) { return ((s.centre >> 16) & 0xFF) > 0; }), 1510u);
    EXPECT_EQ(firstAt([](const Seen& s) { return s.step == 2; }), 2000u);
    EXPECT_TRUE(Near(from(2000).centre, kBlue)) << std::hex << from(2000).centre;
    // A held picture is not drawn again (green from 500 ms to 1500 ms); a
    // fade is drawn as it goes.
    EXPECT_EQ(from(1500).paints, from(600).paints);
    EXPECT_GE(from(1800).paints - from(1500).paints, 10);
    // The last step waits its delay, then the animation ends (the last
    // fade time is never used) and the still picture shows.
    EXPECT_EQ(seen.back().ms, 3000u);
    EXPECT_FALSE(splash.IsAnimating());
    EXPECT_EQ(Centre(splash.BackgroundImage()), kWhite);
    ui.Update();
    EXPECT_EQ(ui.Pixel(160, 120), kWhite) << "the screen still shows the last picture";
    ui.PopDialog(&splash);
}

TEST_F(SplashDlgTest, FadeIsDrawnOnceAFrameOfTheDisplay) {
    WritePack(root, "sp.pak", "1 0 300\r\n2 0 0\r\n",
              {{"PNG320X240", 1, 320, 240, kRed},
               {"PNG320X240", 2, 320, 240, kGreen},
               {"PNG320X240", 102, 320, 240, kWhite}});
    struct Case {
        int hz;
        int minPaints, maxPaints;
    };
    // A main-loop pass costs 1 ms here; unpaced, the fade would be drawn
    // about 300 times.
    for (const Case c : {Case{60, 17, 20}, Case{30, 8, 11}, Case{0, 17, 20}}) {
        UiHarness ui(320, 240);
        SplashDlg splash(kFolder, false);
        EXPECT_EQ(splash.RefreshRate(), SplashDlg::kDefaultRefreshHz) << "no display says more";
        splash.SetRefreshRate(c.hz);
        Dialog::Push(&splash);
        const uint32_t start = clock.TickMs();
        for (int i = 0; i < 1000; ++i) ui.Then([&](UiHarness&) { clock.Advance(1); });
        const int before = ui.PaintCount(&splash);
        splash.RunAnimation();
        const int paints = ui.PaintCount(&splash) - before;
        EXPECT_GE(paints, c.minPaints) << c.hz;
        EXPECT_LE(paints, c.maxPaints) << c.hz;
        // The fade still takes its time, no more: the last picture has no
        // delay, so the animation ends with the fade, not a frame later.
        const uint32_t took = clock.TickMs() - start;
        EXPECT_GE(took, 300u) << c.hz;
        EXPECT_LE(took, 302u) << c.hz;
        EXPECT_EQ(Centre(splash.BackgroundImage()), kWhite);
        ui.PopDialog(&splash);
    }
}

TEST_F(SplashDlgTest, PlayedAlongTheAnimationGoesOnTheTimerAndFinishesWhenAsked) {
    WritePack(root, "sp.pak", "1 100 200\r\n2 300 0\r\n",
              {{"PNG320X240", 1, 320, 240, kRed},
               {"PNG320X240", 2, 320, 240, kGreen},
               {"PNG320X240", 102, 320, 240, kWhite}});
    UiHarness ui(320, 240);
    SplashDlg splash(kFolder, false);
    Dialog::Push(&splash);
    const uint32_t start = clock.TickMs();
    splash.PlayAlong();
    // It returns at once: the caller's work goes on with the picture up.
    EXPECT_EQ(clock.TickMs(), start);
    EXPECT_TRUE(splash.IsAnimating());
    EXPECT_TRUE(splash.IsPlayingAlong());
    EXPECT_EQ(Centre(splash.CurrentPicture()), kRed);
    // Main-loop passes 10 ms apart, with a relayout at the same size on
    // the way (the start-up loads its layouts meanwhile).
    for (int i = 0; i < 35; ++i) {
        clock.Advance(10);
        ui.Idle();
        if (i == 5) splash.UpdateBars();
    }
    EXPECT_TRUE(splash.IsPlayingAlong());
    EXPECT_EQ(splash.StepIndex(), 1) << "the fade into picture 2 is done by 300 ms";
    EXPECT_TRUE(Near(Centre(splash.CurrentPicture()), kGreen));
    const int paints = ui.PaintCount(&splash);
    EXPECT_GE(paints, 10) << "the fade was drawn as it went";
    // Asked to finish, it plays the rest (picture 2 held to 600 ms) then,
    // its passes 10 ms apart.
    for (int i = 0; i < 100; ++i) ui.Then([&](UiHarness&) { clock.Advance(10); });
    splash.FinishAnimation();
    EXPECT_FALSE(splash.IsAnimating());
    EXPECT_FALSE(splash.IsPlayingAlong());
    EXPECT_GE(clock.TickMs() - start, 600u);
    EXPECT_LE(clock.TickMs() - start, 620u);
    EXPECT_EQ(Centre(splash.BackgroundImage()), kWhite);
    ui.Update();
    EXPECT_EQ(ui.Pixel(160, 120), kWhite);
    // A second call has nothing left to do.
    const size_t steps = ui.PendingSteps();
    splash.FinishAnimation();
    EXPECT_EQ(ui.PendingSteps(), steps);
    ui.PopDialog(&splash);
}

// The still picture is decoded when the dialog is first laid out; a script
// that fades into it fades toward that picture, without reading the pack
// again (here emptied once the animation started).
TEST_F(SplashDlgTest, TheFadeIntoTheStillPictureTakesThePictureShownAlready) {
    WritePack(root, "sp.pak", "1 100 100\r\n102 0 0\r\n",
              {{"PNG320X240", 1, 320, 240, kRed}, {"PNG320X240", 102, 320, 240, kWhite}});
    UiHarness ui(320, 240);
    SplashDlg splash(kFolder, false);
    Dialog::Push(&splash);
    const Bitmap* still = splash.BackgroundImage().Get();
    ASSERT_NE(still, nullptr);
    splash.PlayAlong();
    std::filesystem::resize_file(root.HostPath(std::string(kFolder) + "\\sp.pak"), 0);
    for (int i = 0; i < 15; ++i) {
        clock.Advance(10);
        ui.Idle();
    }
    ASSERT_TRUE(splash.IsAnimating()) << "the fade stopped at 150 ms of 200";
    const uint32_t halfway = Centre(splash.CurrentPicture());
    EXPECT_FALSE(Near(halfway, kRed));
    EXPECT_FALSE(Near(halfway, kWhite));
    splash.FinishAnimation();
    EXPECT_EQ(splash.BackgroundImage().Get(), still);
    ui.Update();
    EXPECT_EQ(ui.Pixel(160, 120), kWhite);
    ui.PopDialog(&splash);
}

TEST_F(SplashDlgTest, PicturesComeFromTheSizeOrClassFolderCentredOnBlack) {
    WritePack(root, "sp.pak", "",
              {{"PNG480X234", 102, 480, 234, kGreen},
               {"PNG640X480", 101, 640, 480, kRed},
               {"PNG320X240", 103, 100, 40, kBlue},
               {"PNG320X240", 104, 400, 300, kGrey},
               {"PNG320X200", 105, 50, 50, kRed}});
    const struct {
        const char* name;
        int width, height;
        bool large;
        int32_t picture;
        int expectWidth, expectHeight;
        int blackAbove;  // rows of black above the picture; -1 none expected
    } cases[] = {
        {"480x272 takes PNG480X234, 19 rows each side", 480, 272, false, 102, 480, 272, 19},
        {"small screen never looks in PNG640X480", 320, 240, false, 101, 0, 0, -1},
        {"large screen does", 640, 480, true, 101, 640, 480, 0},
        {"small picture centred", 400, 300, false, 103, 400, 300, 130},
        {"larger picture cut from its corner", 300, 200, false, 104, 300, 200, 0},
        {"the exact size folder at its own size", 320, 200, false, 105, 50, 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui(c.width, c.height);
        SplashDlg splash(kFolder, c.large);
        Dialog::Push(&splash);
        BitmapHandle picture;
        splash.LoadPicture(picture, c.picture);
        if (c.blackAbove < 0) {
            EXPECT_TRUE(picture.IsEmpty());
        } else {
            ASSERT_FALSE(picture.IsEmpty());
            const Bitmap& b = *picture.Get();
            EXPECT_EQ(b.width, c.expectWidth);
            EXPECT_EQ(b.FrameHeight(), c.expectHeight);
            const int x = b.width / 2;
            if (c.blackAbove > 0) {
                EXPECT_EQ(b.Pixels()[size_t(c.blackAbove - 1) * size_t(b.width) + size_t(x)],
                          kBlack);
                EXPECT_NE(b.Pixels()[size_t(c.blackAbove) * size_t(b.width) + size_t(x)], kBlack);
                const int below = b.FrameHeight() - c.blackAbove;  // first black row below
                EXPECT_EQ(b.Pixels()[size_t(below) * size_t(b.width) + size_t(x)], kBlack);
                EXPECT_NE(b.Pixels()[size_t(below - 1) * size_t(b.width) + size_t(x)], kBlack);
            } else {
                EXPECT_NE(b.Pixels()[size_t(x)], kBlack);
            }
        }
        ui.PopDialog(&splash);
    }
}

// A class-size picture lands on the black screen pixel for pixel wherever
// it is placed: centred when it fits (in every stored layout), cut from its
// top-left corner when larger, and only its first frame for a strip.
TEST_F(SplashDlgTest, AClassPictureArrivesWholeAtItsPlaceOnTheScreen) {
    const auto fewColours = [](int32_t w, int32_t h) {  // 64 colours: stored as a palette
        std::vector<uint32_t> p = MakeTestPicture(w, h);
        for (uint32_t& c : p) c &= 0xFFC0C0C0u;
        return p;
    };
    const struct {
        const char* name;
        int32_t width, height;  // of the picture
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> file;
        int32_t frames;
    } cases[] = {
        {"rgba, odd margins", 101, 41, MakeTestPicture(101, 41),
         EncodeRgbaPng(MakeTestPicture(101, 41), 101, 41), 1},
        {"palette", 37, 23, fewColours(37, 23), EncodeCompactPng(fewColours(37, 23), 37, 23), 1},
        {"larger than the screen", 420, 310, MakeTestPicture(420, 310),
         EncodeCompactPng(MakeTestPicture(420, 310), 420, 310), 1},
        {"a strip of two frames", 50, 40, MakeTestPicture(50, 40),
         EncodeCompactPng(MakeTestPicture(50, 40), 50, 40, "cn2"), 2},
    };
    constexpr int32_t kW = 400, kH = 300;  // a small screen: the PNG320X240 folder
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackArchiveWriter pack;
        pack.Add("PNG320X240\\101.PNG", c.file);
        ASSERT_EQ(pack.Save(std::string(kFolder) + "\\sp.pak"), 0);

        std::vector<uint32_t> expected(size_t(kW) * kH, kBlack);
        const int32_t frameHeight = c.height / c.frames;
        const int32_t x0 = std::max(0, (kW - c.width) / 2);
        const int32_t y0 = std::max(0, (kH - frameHeight) / 2);
        for (int32_t y = 0; y < std::min(kH, frameHeight); ++y) {
            for (int32_t x = 0; x < std::min(kW, c.width); ++x) {
                expected[size_t(y + y0) * kW + size_t(x + x0)] = c.pixels[size_t(y) * c.width + x];
            }
        }
        UiHarness ui(kW, kH);
        SplashDlg splash(kFolder, false);
        Dialog::Push(&splash);
        BitmapHandle picture;
        splash.LoadPicture(picture, 101);
        ASSERT_FALSE(picture.IsEmpty());
        const Bitmap& b = *picture.Get();
        ASSERT_EQ(b.width, kW);
        ASSERT_EQ(b.height, kH);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b.Pixels()));
        ui.PopDialog(&splash);
    }
}

TEST_F(SplashDlgTest, PushShowsTheStillPictureAndTheTextLabelFollowsTheText) {
    WritePack(root, "sp.pak", "1 100 100\r\n2 100 0\r\n",
              {{"PNG320X240", 1, 320, 240, kRed},
               {"PNG320X240", 2, 320, 240, kGreen},
               {"PNG320X240", 102, 320, 240, kWhite}});
    UiHarness ui(320, 240);
    SplashDlg splash(kFolder, false);
    Dialog::Push(&splash);  // as in silent mode: no animation
    EXPECT_EQ(Centre(splash.BackgroundImage()), kWhite);
    splash.SetText("Starting...");
    EXPECT_EQ(splash.TextLabel()->Text(), "Starting...");
    ui.Update();
    EXPECT_EQ(ui.Pixel(160, 230), kWhite);
    bool wentOn = false;
    // A relayout while the animation runs stops it and shows the still
    // picture.
    ui.Then([&](UiHarness&) { clock.Advance(10); })
        .Then([&](UiHarness&) {
            EXPECT_TRUE(splash.IsAnimating());
            splash.UpdateBars();
        })
        .Then([&](UiHarness&) { wentOn = true; });
    splash.RunAnimation();
    EXPECT_FALSE(wentOn);
    EXPECT_FALSE(splash.IsAnimating());
    EXPECT_EQ(Centre(splash.BackgroundImage()), kWhite);
    // Later relayouts keep the still picture they find rather than read it
    // again.
    const Bitmap* still = splash.BackgroundImage().Get();
    splash.UpdateBars();
    EXPECT_EQ(splash.BackgroundImage().Get(), still);
    while (ui.PendingSteps() > 0) ui.Idle();

    // Without any pack: no steps, no picture, and the text still shows.
    ASSERT_TRUE(std::filesystem::remove(root.HostPath(std::string(kFolder) + "\\sp.pak")));
    SplashDlg bare(kFolder, false);
    EXPECT_FALSE(bare.IsPackOpen());
    Dialog::Push(&bare);
    bare.RunAnimation();
    EXPECT_TRUE(bare.BackgroundImage().IsEmpty());
    ui.PopDialog(&bare);
    ui.PopDialog(&splash);
}

// While an animation picture covers the whole screen opaquely, the still
// picture behind it is not drawn under it; one with see-through pixels, or
// one smaller than the screen, lets the still picture show there as before.
TEST_F(SplashDlgTest, OnlyAnOpaqueWholeScreenPictureLeavesTheStillPictureUndrawn) {
    constexpr uint32_t kSeeThroughRed = 0x000000FFu;
    struct Case {
        const char* name;
        int32_t width, height;
        uint32_t leftHalf;
        bool covers;
        uint32_t atLeft, atBottomRight;
    };
    const Case cases[] = {
        {"opaque, whole screen", 320, 240, kRed, true, kRed, kRed},
        {"left half see-through", 320, 240, kSeeThroughRed, false, kWhite, kRed},
        {"smaller than the screen", 100, 100, kRed, false, kRed, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(size_t(c.width) * size_t(c.height), kRed);
        for (int32_t y = 0; y < c.height; ++y) {
            std::fill_n(pixels.begin() + ptrdiff_t(y) * c.width, c.width / 2, c.leftHalf);
        }
        PackArchiveWriter pack;
        pack.Add("\\animinfo", "1 100 100\r\n102 0 0\r\n");
        pack.Add("PNG320X240\\1.PNG", EncodeRgbaPng(pixels, c.width, c.height));
        pack.Add("PNG320X240\\102.PNG",
                 EncodeRgbaPng(std::vector<uint32_t>(320 * 240, kWhite), 320, 240));
        ASSERT_EQ(pack.Save(std::string(kFolder) + "\\sp.pak"), 0);

        UiHarness ui(320, 240);
        SplashDlg splash(kFolder, false);
        Dialog::Push(&splash);
        splash.PlayAlong();
        ASSERT_TRUE(splash.IsAnimating());
        EXPECT_EQ(splash.PaintsOpaquely(), c.covers);
        splash.InvalidateSelf();
        ui.Update();
        EXPECT_EQ(ui.Pixel(20, 50), c.atLeft);
        EXPECT_EQ(ui.Pixel(300, 220), c.atBottomRight);
        // Once the still picture shows, it is the dialog's background again.
        for (int i = 0; i < 30; ++i) ui.Then([&](UiHarness&) { clock.Advance(10); });
        splash.FinishAnimation();
        EXPECT_FALSE(splash.PaintsOpaquely());
        ui.Update();
        EXPECT_EQ(ui.Pixel(20, 50), kWhite);
        ui.PopDialog(&splash);
    }
}

// Covered by another screen the splash lets its still picture go; shown
// again (the program's end) it paints the same picture, at the size it has
// then.
TEST_F(SplashDlgTest, AReleasedStillPictureComesBackWhenTheSplashIsPaintedAgain) {
    WritePack(root, "sp.pak", "", {{"PNG320X240", 102, 320, 240, kWhite}});
    UiHarness ui(320, 240);
    SplashDlg splash(kFolder, false);
    Dialog::Push(&splash);
    splash.RunAnimation();
    ASSERT_EQ(Centre(splash.BackgroundImage()), kWhite);
    splash.ReleasePicture();
    EXPECT_FALSE(splash.HoldsPicture());
    // A relayout while covered decodes nothing.
    splash.UpdateBars();
    EXPECT_FALSE(splash.HoldsPicture());
    splash.InvalidateSelf();
    ui.Update();
    EXPECT_TRUE(splash.HoldsPicture());
    EXPECT_EQ(ui.Pixel(160, 120), kWhite);
    EXPECT_EQ(ui.Pixel(10, 10), kWhite);
    ui.PopDialog(&splash);
}

}  // namespace

namespace {

// The progress text is drawn before any skin is open; it must still read on
// the dark sky of the still picture, not come out in the default black.
TEST_F(SplashDlgTest, TheProgressTextIsLightOnADarkPicture) {
    constexpr uint32_t kDarkBlue = 0xFF704020u;
    WritePack(root, "sp.pak", "", {{"PNG320X240", 102, 320, 240, kDarkBlue}});
    // Fonts as the program has them at this point, and no skin yet.
    LinkHostFile(root, std::string(kFolder) + "\\Vera.ttf", VeraFile("Vera.ttf"));
    FontEngine::DeleteInstance();
    ASSERT_EQ(FontEngine::Instance().ScanFonts(kFolder), 1);
    FontEngine::Instance().SetPixelSizeMode(true);
    FontCache fonts;
    UiHarness ui(320, 240);
    SplashDlg splash(kFolder, false);
    Dialog::Push(&splash);
    splash.SetText("Loading points of interest...");
    ui.Update();
    const UiPoint at = splash.TextLabel()->GetAbsolutePos();
    int light = 0;
    for (int y = at.y; y < at.y + splash.TextLabel()->Height(); ++y) {
        for (int x = at.x; x < at.x + splash.TextLabel()->Width(); ++x) {
            const uint32_t p = ui.Pixel(x, y);
            if ((p & 0xFF) > 0xC0 && (p >> 8 & 0xFF) > 0xC0 && (p >> 16 & 0xFF) > 0xC0) ++light;
        }
    }
    EXPECT_GT(light, 20);
    ui.PopDialog(&splash);
    FontEngine::DeleteInstance();
}

}  // namespace
