// The promotion over packs written by the promotion pack writer: the
// script reader, the switch, the conditions of area, weekday and date
// window on a manual clock, and the picture for the screen or half of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "tools/PromoPackWriter.h"
#include "ui/PromoSplash.h"

// Checks how promotion scripts turn into entries, and when and with which picture a promotion is
// offered. The splash tests write a pack into a temporary device root, create a PromoSplash over
// its folder, report a GPS status and then a position, and ask for the promotion. The pack has to
// be saved before the object is created, and the status has to come before the position that is
// judged by it. Weekday and date come from the manual clock that the fixture installs. This
// printer makes googletest show a differing entry as readable fields, and it stands outside the
// unnamed namespace so that argument-dependent lookup finds it.
void PrintTo(const PromoEntry& e, std::ostream* os) {
    *os << "{" << e.picture << ", " << e.second << ", " << e.displayMs << ", \"" << e.sound
        << "\"}";
}

namespace {

constexpr const char* kFolder = "\\SDMMC\\Trovika";
constexpr const char* kPack = "\\SDMMC\\Trovika\\spc.pak";
// The two colours only have to differ: the colour of a pixel tells which of the stored pictures
// was used.
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kBlue = 0xFFFF0000u;


// The third field of the system time is the weekday, passed as 0 because the date alone determines
// it. The hour defaults to noon, well away from the day boundaries that some cases test on
// purpose.
int64_t UtcMs(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    int64_t ms = 0;
    platform::SystemTimeToUnixMs({uint16_t(year), uint16_t(month), 0, uint16_t(day), uint16_t(hour),
                                  uint16_t(minute), uint16_t(second), 0},
                                 ms);
    return ms;
}

// Images are read three numbers at a time: picture, second value and display time. "7 3 500 8 9"
// therefore gives one entry and drops 8 and 9. A time below 1000 ms becomes 2000. Sounds are read
// as pairs of picture number and file name, and a pair whose number has no entry is skipped.
TEST(PromoInfoTest, ScriptsAreReadInGroupsAndPairs) {
    using Entries = std::vector<PromoEntry>;
    struct Case {
        const char* name;
        const char* images;
        const char* sounds;
        Entries entries;
    } cases[] = {
        {"five numbers make one entry; 500 ms becomes 2000", "7 3 500 8 9", "", {{7, 3, 2000, ""}}},
        {"1000 ms stays, 999 does not",
         "1 0 1000\r\n2 0 999\n",
         "",
         {{1, 0, 1000, ""}, {2, 0, 2000, ""}}},
        {"the second value is lowered to 2000000", "1 2000001 3000", "", {{1, 2000000, 3000, ""}}},
        {"runs of separators; a bad number is 0", "  4\r\n\r\n5x 6000  ", "", {{4, 0, 6000, ""}}},
        {"a shared number's sound goes to the first",
         "3 0 1000 3 0 2000",
         "3 ding.wav",
         {{3, 0, 1000, "ding.wav"}, {3, 0, 2000, ""}}},
        {"unmatched pairs and a lone token are ignored",
         "3 0 1000",
         "4 a.wav 3 B.Ogg 3",
         {{3, 0, 1000, "B.Ogg"}}},
        {"no complete group", "1 2", "1 a", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParsePromoInfo(c.images, c.sounds), c.entries);
    }
}

class PromoSplashTest : public ::testing::Test {
protected:
    // The folder is made here so that it exists before a test saves a pack into it.
    PromoSplashTest() { root_.MakeDir(kFolder); }

    void WritePack(const std::vector<PromoEntry>& entries,
                   const std::vector<PromoPicture>& pictures = {}) {
        // Saving to the same path replaces the earlier pack, which lets a test call this
        // repeatedly. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(BuildPromoPack(entries, pictures).Save(kPack), 0);
    }
    // A fix inside the area.
    static void PutInArea(PromoSplash& promo) {
        // The status goes first because the position is judged against the fix state known when it
        // arrives.
        promo.OnGpsStatus(1);
        promo.OnGpsPosition(20000000, 52000000);
    }

    TempDeviceRoot root_;
    // Friday 8 June 2012, noon: inside the window.
    platform::ManualClock clock_{1000, UtcMs(2012, 6, 8)};
    // Declared after the clock it refers to, so it is destroyed before it.
    platform::ScopedClock scoped_{clock_};
    UiHarness ui_{480, 272};
    // The first entry is the one the tests expect to be offered. The second differs in picture,
    // time and sound, so picking the wrong one would show in each of them.
    const std::vector<PromoEntry> entries_{{11, 0, 4000, "promo"}, {12, 0, 1000, "other"}};
};

// The setting is compared whole and with its case, so lower case or a trailing space leaves the
// promotion on.
TEST_F(PromoSplashTest, OnlyTheExactSwitchOrAnEmptyPackDisables) {
    WritePack(entries_);
    struct Case {
        const char* setting;
        bool disabled;
        size_t entries;
    } cases[] = {
        {"NOSPLASH", true, 0}, {"nosplash", false, 2}, {"NOSPLASH ", false, 2}, {"", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        PromoSplash promo(kFolder, c.setting);
        EXPECT_EQ(promo.IsDisabled(), c.disabled);
        // Switched off, the pack is not even read.
        EXPECT_EQ(promo.Entries().size(), c.entries);
    }
    // A file that cannot be read as a pack disables the promotion, just as a valid pack without
    // entries does below.
    root_.WriteFile(kPack, "not a pack");
    EXPECT_TRUE(PromoSplash(kFolder, "").IsDisabled());
    WritePack({});
    EXPECT_TRUE(PromoSplash(kFolder, "").IsDisabled());
}

// Coordinates are in millionths of a degree, so the area spans longitude 14 to 25 and latitude 49
// to 55. Fix states 1 and 2 count as a fix, while 0 and -1 do not.
TEST_F(PromoSplashTest, AreaBoundsAreInclusiveAndNeedAFix) {
    WritePack(entries_, {{480, 272, 11, 480, 272, kRed}});
    struct Case {
        const char* name;
        int32_t fixState, longitude, latitude;
        bool offered;
    } cases[] = {
        {"north-east corner", 1, 25000000, 55000000, true},
        {"south-west corner", 2, 14000000, 49000000, true},
        {"a millionth east", 1, 25000001, 55000000, false},
        {"a millionth south", 1, 14000000, 48999999, false},
        {"inside without a fix", 0, 20000000, 52000000, false},
        {"inside, fix state not yet known", -1, 20000000, 52000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new object, so no position or fix state carries over from the case
        // before.
        PromoSplash promo(kFolder, "");
        promo.OnGpsStatus(c.fixState);
        promo.OnGpsPosition(c.longitude, c.latitude);
        PromoResult result;
        promo.GetPromotion(result);
        EXPECT_EQ(!result.picture.IsEmpty(), c.offered);
        EXPECT_EQ(promo.GetDisplayTime(), c.offered ? 4000 : 0);
        EXPECT_EQ(result.sound, c.offered ? "promo" : "");
    }
    // Losing the fix takes the vehicle out of the area with the next position.
    PromoSplash promo(kFolder, "");
    PutInArea(promo);
    promo.OnGpsStatus(0);
    promo.OnGpsPosition(20000000, 52000000);
    PromoResult result;
    promo.GetPromotion(result);
    EXPECT_EQ(promo.GetDisplayTime(), 0);
}

TEST_F(PromoSplashTest, OnlyFridaysAndSaturdaysInsideTheWindowOffer) {
    WritePack(entries_, {{480, 272, 11, 480, 272, kRed}});
    // The window runs from Wednesday 6 June to Monday 10 September 2012,
    // both at midnight and both excluded.
    struct Case {
        const char* name;
        int64_t utcMs;
        bool offered;
    } cases[] = {
        {"Thursday", UtcMs(2012, 6, 7), false},
        {"Friday", UtcMs(2012, 6, 8), true},
        {"Saturday, last second", UtcMs(2012, 6, 9, 23, 59, 59), true},
        {"Sunday", UtcMs(2012, 6, 10, 0, 0, 0), false},
        {"last Saturday", UtcMs(2012, 9, 8), true},
        {"the window's start", UtcMs(2012, 6, 6, 0, 0, 0), false},
        {"the window's end", UtcMs(2012, 9, 10, 0, 0, 0), false},
        {"Friday before the window", UtcMs(2012, 6, 1), false},
        {"Friday after the window", UtcMs(2012, 9, 14), false},
        {"a Friday of this decade", UtcMs(2026, 12, 11), false},
    };
    // One object serves all the cases: the position stays valid, and the clock is consulted again
    // at each GetPromotion, so changing the time is enough to change the answer.
    PromoSplash promo(kFolder, "");
    PutInArea(promo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.SetUtcMs(c.utcMs);
        PromoResult result;
        promo.GetPromotion(result);
        EXPECT_EQ(!result.picture.IsEmpty(), c.offered);
    }
}

// A picture stored for the full screen wins over one for half of it. The half-size one is enlarged
// twofold, from 240 by 136 to 480 by 272, while a full-screen entry keeps its own dimensions, such
// as 100 by 50.
TEST_F(PromoSplashTest, ThePictureIsForTheScreenOrHalfOfItDoubled) {
    const Bitmap* picture = nullptr;
    struct Case {
        const char* name;
        std::vector<PromoPicture> pictures;
        int32_t width, height;
        uint32_t colour;
    } cases[] = {
        {"for the screen",
         {{480, 272, 11, 480, 272, kRed}, {240, 136, 11, 240, 136, kBlue}},
         480,
         272,
         kRed},
        {"half size doubled", {{240, 136, 11, 240, 136, kBlue}}, 480, 272, kBlue},
        {"a picture of its own size", {{480, 272, 11, 100, 50, kRed}}, 100, 50, kRed},
        {"only another entry's picture", {{480, 272, 12, 480, 272, kRed}}, 0, 0, 0},
        {"only for another screen", {{320, 240, 11, 320, 240, kRed}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WritePack(entries_, c.pictures);
        PromoSplash promo(kFolder, "");
        PutInArea(promo);
        PromoResult result;
        promo.GetPromotion(result);
        // Without a picture the entry's time and sound still come.
        EXPECT_EQ(promo.GetDisplayTime(), 4000);
        EXPECT_EQ(result.sound, "promo");
        picture = result.picture.Get();
        // A width of 0 marks the cases that expect no picture, so there are no dimensions or
        // pixels to compare.
        if (c.width == 0) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->FrameHeight(), c.height);
        // This is the bottom right pixel, index 480 * 272 - 1 = 130559 for a full screen, so a
        // doubled picture must be filled to its last corner.
        EXPECT_EQ(picture->Pixels()[size_t(c.width) * size_t(c.height) - 1], c.colour);
    }
}

TEST_F(PromoSplashTest, APictureThatFailsToDecodeIsNotReplacedByTheHalfSizeOne) {
    PackArchiveWriter pack = BuildPromoPack(entries_, {{240, 136, 11, 240, 136, kBlue}});
    // The member's name joins the screen size and the entry's picture number, so this is the first
    // choice for entry 11 on the 480 by 272 screen. The valid half-size picture beside it must
    // stay unused.
    pack.Add("PNG480X272\\11.PNG", "not a picture");
    ASSERT_EQ(pack.Save(kPack), 0);
    PromoSplash promo(kFolder, "");
    PutInArea(promo);
    PromoResult result;
    promo.GetPromotion(result);
    EXPECT_TRUE(result.picture.IsEmpty());
}

}  // namespace
