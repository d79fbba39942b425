// The skin manager over skins written into a temporary device root.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/Bitmap.h"
#include "graphics/ByteBuffer.h"
#include "graphics/FontDesc.h"
#include "support/TempDeviceRoot.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/PackArchiveWriter.h"
#include "ui/SkinManager.h"

namespace {

// Device paths with backslashes. The temporary root maps them to a host folder, and HostPath gives
// the real path where a test needs the host's own file functions.
constexpr char kSkinManagerFolder[] = "\\SDMMC\\Trovika";
constexpr char kSkins[] = "\\SDMMC\\Trovika\\skins\\";

// A PNG of one colour.
std::string Picture(int32_t width, int32_t height, uint32_t colour, const std::string& text = {}) {
    const std::vector<uint8_t> png =
        EncodeRgbaPng(std::vector<uint32_t>(size_t(width) * height, colour), width, height, text);
    return std::string(png.begin(), png.end());
}

// A test writes its archives with WriteSkin and then asks for a ScannedManager. The order matters
// because the list of skins is made by the scan, so an archive added later is not in it.
class SkinManagerTest : public ::testing::Test {
protected:
    SkinManagerTest() {
        // The program path and the skins folder must exist before the first WriteSkin, which saves
        // into that folder.
        root_.SetProgramPath();
        root_.MakeDir(kSkins);
    }

    // A skin file in the skins folder with the given members.
    void WriteSkin(const std::string& file,
                   const std::vector<std::pair<std::string, std::string>>& members,
                   uint8_t major = 1, uint8_t minor = 1) {
        PackArchiveWriter pack(major, minor);
        for (const auto& [name, bytes] : members) pack.Add(name, bytes);
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // and fails again at its own checks.
        ASSERT_EQ(pack.Save(kSkins + file), 0);
    }

    // Scans but selects nothing. The manager is on the heap so that a test can destroy it early
    // and look at what remains.
    std::unique_ptr<SkinManager> ScannedManager() {
        auto skin = std::make_unique<SkinManager>(kSkinManagerFolder);
        skin->ScanSkins();
        return skin;
    }

    TempDeviceRoot root_;
};

TEST_F(SkinManagerTest, OnlyVersionOneOneArchivesAreSkinsAndNamesMatchInAnyCase) {
    WriteSkin("Day.pak", {{"\\styles", "1:Day,0,0,9\n"}});
    WriteSkin("Night.pak", {{"\\styles", "1:Night,0,0,9\n"}});
    // A well-formed archive whose minor version is 0 instead of 1. It must be passed over by
    // version alone, unlike Broken.pak, which begins like an archive and then ends.
    WriteSkin("Old.pak", {{"\\styles", "1:Old,0,0,9\n"}}, 1, 0);
    root_.WriteFile(std::string(kSkins) + "Broken.pak", "PACK but nothing more");
    root_.WriteFile(std::string(kSkins) + "Notes.txt", "not a skin");
    auto skin = ScannedManager();
    EXPECT_EQ(skin->Skins(), (std::vector<std::string>{"Day.pak", "Night.pak"}));
    EXPECT_EQ(skin->CurrentSkinIndex(), -1) << "the scan opens nothing";

    // The cases run on one manager in this order. The second finds Night.pak already open, and the
    // third has to leave it for the first listed skin, so falling back counts as success.
    const struct {
        const char* request;
        const char* opened;
        const char* font;
    } cases[] = {
        {"NIGHT.PAK", "Night.pak", "Night,0,0,9"},
        {"night.pak", "Night.pak", "Night,0,0,9"},
        {"Old.pak", "Day.pak", "Day,0,0,9"},  // not listed: the first skin
        {"", "Day.pak", "Day,0,0,9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ASSERT_TRUE(skin->SelectSkin(c.request));
        EXPECT_EQ(skin->CurrentSkinName(), c.opened);
        EXPECT_EQ(skin->GetFontSpec(1), c.font);
    }
    // With two skins listed, 2 is the first index past the end. Both bad indexes give an empty
    // name and no failure.
    EXPECT_EQ(skin->GetSkinName(2), "");
    EXPECT_EQ(skin->GetSkinName(-1), "");

    SkinManager empty(kSkinManagerFolder);
    EXPECT_FALSE(empty.SelectSkin("Day.pak")) << "no scan, no skins";
}

TEST_F(SkinManagerTest, SelectingTheOpenSkinAgainReloadsNothing) {
    WriteSkin("Day.pak", {{"\\styles", "1:Before,0,0,9\n"}});
    auto skin = ScannedManager();
    ASSERT_TRUE(skin->SelectSkin("Day.pak"));
    // The file now holds other styles, so the old text below proves that nothing was read again.
    // The different case of the name checks that the comparison with the open skin ignores case
    // too.
    WriteSkin("Day.pak", {{"\\styles", "1:After,0,0,9\n"}});
    EXPECT_TRUE(skin->SelectSkin("day.PAK"));
    EXPECT_EQ(skin->GetFontSpec(1), "Before,0,0,9");
}

// The start-up opens its skin right after the scan: the skin the scan read
// last is taken over as it was read (here its file is gone meanwhile), and
// any other is opened from its file.
TEST_F(SkinManagerTest, TheSkinTheScanReadLastOpensWithoutItsFileBeingReadAgain) {
    WriteSkin("Day.pak", {{"\\styles", "1:Day,0,0,9\n"}});
    WriteSkin("Night.pak", {{"\\styles", "1:Night,0,0,9\n"}});
    auto skin = ScannedManager();
    // Night.pak is the last in the scan's order, so it is the one kept in memory. The ASSERT makes
    // sure that the file really was there and is now gone.
    ASSERT_TRUE(std::filesystem::remove(root_.HostPath(std::string(kSkins) + "Night.pak")));
    ASSERT_TRUE(skin->SelectSkin("Night.pak"));
    EXPECT_EQ(skin->GetFontSpec(1), "Night,0,0,9");
    // Taken once: after another skin it opens from its file, which is gone.
    ASSERT_TRUE(skin->SelectSkin("Day.pak"));
    EXPECT_EQ(skin->GetFontSpec(1), "Day,0,0,9");
    EXPECT_FALSE(skin->SelectSkin("Night.pak"));

    // A skin other than the one kept opens from its file as before.
    auto again = ScannedManager();
    EXPECT_EQ(again->Skins(), std::vector<std::string>{"Day.pak"});
    ASSERT_TRUE(again->SelectSkin("Day.pak"));
    EXPECT_EQ(again->GetFontSpec(1), "Day,0,0,9");
}

// A skin that fails to open after the old one was closed leaves no skin
// open; selecting the old one again must open it, not answer true over
// nothing.
TEST_F(SkinManagerTest, AFailedLoadLeavesNoSkinAndTheOldOneOpensAgain) {
    WriteSkin("Day.pak", {{"\\styles", "1:Day,0,0,9\n"},
                          {"PNG320X240\\5.PNG", Picture(2, 2, 0xFF0000FFu)}});
    WriteSkin("Night.pak", {{"\\styles", "1:Night,0,0,9\n"}});
    auto skin = ScannedManager();
    // Selecting Day.pak first is needed for the failure below: it discards the copy of Night.pak
    // kept from the scan, so Night.pak has to be read from the damaged file.
    ASSERT_TRUE(skin->SelectSkin("Day.pak"));
    // Damaged after the scan, the skin is still in the list. Damaged before, it would not be
    // listed and the request would fall back to Day.pak.
    root_.WriteFile(std::string(kSkins) + "Night.pak", "damaged since the scan");

    EXPECT_FALSE(skin->SelectSkin("Night.pak"));
    EXPECT_EQ(skin->CurrentSkinIndex(), -1);
    EXPECT_EQ(skin->CurrentSkinName(), "");
    // Fonts and images must both be gone. Day.pak has font 1 and image 5, so any leftover of it
    // would show in these checks.
    EXPECT_EQ(skin->GetFontSpec(1), "");
    BitmapHandle image;
    skin->GetImage(image, 5);
    EXPECT_TRUE(image.IsEmpty());

    EXPECT_TRUE(skin->SelectSkin("Day.pak"));
    // The index is checked again because a manager that still believed Day.pak to be open could
    // answer true without loading it.
    EXPECT_EQ(skin->CurrentSkinIndex(), 0);
    EXPECT_EQ(skin->GetFontSpec(1), "Day,0,0,9");
    skin->GetImage(image, 5);
    EXPECT_FALSE(image.IsEmpty());

    EXPECT_FALSE(skin->LoadSkin(7));
    EXPECT_FALSE(skin->LoadSkin(-1)) << "no skin is not an open skin";
}

// An id is read as a decimal number after leading blanks, so "  7" is 7 and "abc" is 0. The size
// is the fourth field and counts as one only if a comma follows it.
TEST_F(SkinManagerTest, StylesKeepTheFirstLineOfAnIdAndEnlargeSizesOnALargeScreen) {
    // The colon stands at position 301, too far into the line to be found, so id 5 is expected to
    // have no font.
    const std::string farColon = "5" + std::string(300, ' ') + ":Far,0,0,9";
    WriteSkin("Day.pak", {{"\\styles",
                           "12:Arial,0,FFFFFF,11,0,0,0,0,1\n"
                           "12:Second,0,0,30,0,0,0,0,0\n"
                           "  7:Seven,1,2,9,x\n"
                           "abc:NoDigits,0,0,10,0\n"
                           "8:Eight,0,0,12,0\r\n"
                           "9:Short,0,0,9\n"
                           "no colon here\n" +
                               farColon + "\n" + "-3:Minus,0,0,0x10,0"}});
    auto skin = ScannedManager();
    ASSERT_TRUE(skin->SelectSkin("Day.pak"));

    // On the large screen 9 becomes 16, 10 and 11 become 18, and 12 becomes 20, while the fields
    // around the size keep their text. For id -3 the size 0x10 is left as written on the small
    // screen and turns into 0 once it is read as a number.
    const struct {
        int32_t id;
        const char* small;
        const char* large;
    } cases[] = {
        {12, "Arial,0,FFFFFF,11,0,0,0,0,1", "Arial,0,FFFFFF,18,0,0,0,0,1"},
        {7, "Seven,1,2,9,x", "Seven,1,2,16,x"},
        {0, "NoDigits,0,0,10,0", "NoDigits,0,0,18,0"},
        // The carriage return stays part of the text.
        {8, "Eight,0,0,12,0\r", "Eight,0,0,20,0\r"},
        {9, "Short,0,0,9", "Short,0,0,9"},  // fewer than four commas
        {5, "", ""},
        {-3, "Minus,0,0,0x10,0", "Minus,0,0,0,0"},  // decimal only: "0x10" reads 0
        {99, "", ""},
    };
    for (int large = 0; large < 2; ++large) {
        // The skin is not selected again between the passes, so the enlarging has to follow the
        // screen size at the time of the request.
        skin->SetScreenSize(large ? 800 : 320, large ? 480 : 240);
        ASSERT_EQ(skin->IsLargeScreen(), large == 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "id " << c.id << (large ? " large" : " small"));
            EXPECT_EQ(skin->GetFontSpec(c.id), large ? c.large : c.small);
        }
    }

    // The descriptors built from the skin read through the same manager.
    EXPECT_EQ(CurrentFontSpecSource(), skin.get());
    const FontDesc desc = FontDesc::LoadFromSkin(12);
    EXPECT_EQ(desc.faceName, "Arial");
    // The size is 18 and not 11 because the loop above ended with the large screen.
    EXPECT_EQ(desc.size, 18);
    skin.reset();
    EXPECT_EQ(CurrentFontSpecSource(), nullptr);
    // With no source left, the descriptor falls back to its default face.
    EXPECT_EQ(FontDesc::LoadFromSkin(12).faceName, "Tahoma");
}

TEST_F(SkinManagerTest, ASkinWithoutStylesHasNoFonts) {
    WriteSkin("Day.pak", {{"Layout\\3002", "DIALOG\n"}});
    auto skin = ScannedManager();
    ASSERT_TRUE(skin->SelectSkin("Day.pak"));
    // Id 0 is worth asking for because it is also what a style line without digits reads as. Here
    // there are no lines at all.
    EXPECT_EQ(skin->GetFontSpec(0), "");
    EXPECT_FALSE(SkinHasFont(0));
}

// A layout id stands for a size, and one fits if neither side exceeds the screen: 3010 belongs to
// 640 x 480 and serves 800 x 480, but not 320 x 240. If none fits, the id is -1 and the folder is
// PNG0X0.
TEST_F(SkinManagerTest, TheLayoutFitsTheScreenAndNamesTheSizeFolder) {
    const struct {
        const char* name;
        std::vector<int32_t> layouts;
        int32_t width, height;
        int32_t layout;
        const char* folder;
    } cases[] = {
        {"QVGA", {3001, 3002}, 320, 240, 3002, "PNG320X240"},
        {"WideOnly3004", {3004}, 480, 272, 3004, "PNG480X234"},
        // 234 is lower than 240: the wider 3004 never replaces 3002.
        {"WideWith3002", {3004, 3002}, 480, 272, 3002, "PNG320X240"},
        {"LargeFallsBack", {3010, 3002}, 800, 480, 3010, "PNG640X480"},
        {"PortraitWithoutPortrait", {3002, 3010}, 240, 320, -1, "PNG0X0"},
        {"PortraitQVGA", {3001, 3002}, 240, 320, 3001, "PNG240X320"},
        {"TooSmall", {3010}, 320, 240, -1, "PNG0X0"},
    };
    // One skin per case, all written before the single scan below, since later files would not be
    // listed.
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> members;
        for (int32_t id : c.layouts) {
            members.push_back({"Layout\\" + std::to_string(id), "layout " + std::to_string(id)});
        }
        WriteSkin(std::string(c.name) + ".pak", members);
    }
    auto skin = ScannedManager();
    EXPECT_EQ(skin->FindLayoutId(320, 240), -1) << "no skin open";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(skin->SelectSkin(std::string(c.name) + ".pak"));
        // An unknown name opens the first skin and still returns true, so the name has to be
        // checked before the results mean anything.
        ASSERT_EQ(skin->CurrentSkinName(), std::string(c.name) + ".pak");
        EXPECT_EQ(skin->FindLayoutId(c.width, c.height), c.layout);
        skin->SetScreenSize(c.width, c.height);
        EXPECT_EQ(skin->SizeFolder(), c.folder);
        // Every layout in the archive is reported, whether or not it fits the screen.
        for (int32_t id : c.layouts) EXPECT_TRUE(skin->HasLayout(id));
        EXPECT_FALSE(skin->HasLayout(3020));
        // A missing layout gives a null pointer and not an empty buffer. 3020 is in none of the
        // skins.
        EXPECT_EQ(skin->GetLayoutText(3020), nullptr);
        // Without a fitting layout there is no text to compare.
        if (c.layout < 0) continue;
        std::unique_ptr<ByteBuffer> text = skin->GetLayoutText(c.layout);
        ASSERT_NE(text, nullptr);
        // ReadLine gets the size of the buffer, and the longest line here, "layout 3010", is well
        // below 32.
        char line[32];
        text->ReadLine(line, sizeof line);
        EXPECT_EQ(std::string(line), "layout " + std::to_string(c.layout));
    }
}

// The search goes from the folder of the chosen layout to the folder of the screen's class, 320 x
// 240 or 640 x 480, and then to that of the other class, halved or doubled. Image 22 lies in
// PNG480X234, so it is found at 480 x 272 and not at 320 x 240.
TEST_F(SkinManagerTest, ImagesComeFromTheSizeFolderTheirClassOrTheOtherClassScaled) {
    const uint32_t red = 0xFF0000FFu, green = 0xFF00FF00u, blue = 0xFFFF0000u;
    // No 3002: a 480 x 272 screen gets the folder of 3004.
    WriteSkin("Day.pak", {{"Layout\\3004", "x"},
                          {"Layout\\3010", "x"},
                          {"PNG640X480\\20.PNG", Picture(4, 2, red)},
                          {"PNG640X480\\23.PNG", Picture(2, 8, red, "cn2")},
                          {"PNG640X480\\24.PNG", Picture(1, 4, red)},
                          {"PNG320X240\\21.PNG", Picture(2, 2, green)},
                          {"PNG320X240\\25.PNG", Picture(2, 4, green, "cn2")},
                          {"PNG480X234\\22.PNG", Picture(3, 3, blue)},
                          {"PNG320X240\\26.PNG", "not a picture"}});
    auto skin = ScannedManager();
    ASSERT_TRUE(skin->SelectSkin("Day.pak"));
    // Scaling works on a single frame: image 23 is 2 x 8 with two frames, so its first frame of 2
    // x 4 becomes 1 x 2. Halving a width of 1 would give 0, so image 24 keeps one column.
    const struct {
        int32_t width, height;  // the screen
        int32_t id;
        int32_t imageWidth, imageHeight;  // 0: no image
        uint32_t colour;
    } cases[] = {
        {320, 240, 21, 2, 2, green},  // its own class
        {320, 240, 20, 2, 1, red},    // halved
        {320, 240, 23, 1, 2, red},    // first frame (2 x 4) halved
        {320, 240, 24, 1, 2, red},    // one pixel wide stays one wide
        {800, 480, 20, 4, 2, red},    // its own class
        {800, 480, 21, 4, 4, green},  // doubled
        {800, 480, 25, 4, 4, green},  // first frame (2 x 2) doubled
        {480, 272, 22, 3, 3, blue},   // the size folder of its own
        {480, 272, 21, 2, 2, green},  // small class, unscaled
        {320, 240, 22, 0, 0, 0},      // only in another size folder
        {320, 240, 26, 0, 0, 0},      // undecodable
        {320, 240, 99, 0, 0, 0},      // nowhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " image " << c.id);
        skin->SetScreenSize(c.width, c.height);
        BitmapHandle image;
        skin->GetImage(image, c.id);
        if (c.imageWidth == 0) {
            EXPECT_TRUE(image.IsEmpty());
            // A failed lookup must not leave an entry in the store under the key it would have
            // had: id, skin and size folder.
            EXPECT_FALSE(skin->ImageStore().Contains({c.id, "Day.pak", skin->SizeFolder()}));
            continue;
        }
        ASSERT_FALSE(image.IsEmpty());
        EXPECT_EQ(image.Get()->width, c.imageWidth);
        // The height of one frame is compared, since a picture with several frames is taller than
        // what is shown at a time.
        EXPECT_EQ(image.Get()->FrameHeight(), c.imageHeight);
        EXPECT_EQ(image.Get()->Pixels()[0], c.colour);
        // The last pixel of the first frame. Together with the first pixel it shows that the
        // scaled frame was filled to its end.
        EXPECT_EQ(image.Get()->Pixels()[c.imageWidth * c.imageHeight - 1], c.colour);
    }
}

TEST_F(SkinManagerTest, OneBitmapPerKeyIsSharedAndFreedAfterItsLastHandle) {
    WriteSkin("Day.pak", {{"Layout\\3002", "x"},
                          {"Layout\\3010", "x"},
                          {"PNG320X240\\5.PNG", Picture(2, 2, 0xFF00FF00u)}});
    auto skin = ScannedManager();
    ASSERT_TRUE(skin->SelectSkin("Day.pak"));
    skin->SetScreenSize(320, 240);
    const SkinImageKey key{5, "Day.pak", "PNG320X240"};
    // The store counts handles per key. The two requests give 2 and the copy makes 3. After copy
    // and first let go, second alone keeps the bitmap, and its release removes the entry.
    BitmapHandle first, second;
    skin->GetImage(first, 5);
    skin->GetImage(second, 5);
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(skin->ImageStore().Count(key), 2);

    BitmapHandle copy;
    // Assign shares the bitmap and adds a reference of its own, so releasing the copy later does
    // not take one from first.
    copy.Assign(first);
    EXPECT_EQ(skin->ImageStore().Count(key), 3);
    copy.Release();
    first.Release();
    EXPECT_TRUE(skin->ImageStore().Contains(key));

    // Another size folder is another entry of its own.
    skin->SetScreenSize(800, 480);
    BitmapHandle large;
    skin->GetImage(large, 5);
    EXPECT_NE(large.Get(), second.Get());
    // Doubled from the 2 x 2 picture in PNG320X240, because the large folder has no image 5. The
    // result is stored under the large folder's name, not under the one it came from.
    EXPECT_EQ(large.Get()->width, 4);

    second.Release();
    EXPECT_FALSE(skin->ImageStore().Contains(key));
    EXPECT_TRUE(skin->ImageStore().Contains({5, "Day.pak", "PNG640X480"}));
}

// Handles may outlive the manager (dialogs released late at shutdown): the
// images stay valid until their handles go.
TEST_F(SkinManagerTest, ImagesHeldWhenTheManagerGoesStayValid) {
    WriteSkin("Day.pak", {{"PNG320X240\\5.PNG", Picture(2, 2, 0xFF00FF00u)}});
    auto skin = ScannedManager();
    ASSERT_TRUE(skin->SelectSkin("Day.pak"));
    BitmapHandle image;
    skin->GetImage(image, 5);
    ASSERT_FALSE(image.IsEmpty());
    // The handle is deliberately held across the manager's end. Reading the last of the four
    // pixels and then releasing it must both work without a manager.
    skin.reset();
    EXPECT_EQ(SkinManager::Current(), nullptr);
    EXPECT_EQ(image.Get()->Pixels()[3], 0xFF00FF00u);
    image.Release();
}

// Adds a settings store and a skin with layouts and a picture 114 for both orientations, so a
// rotation finds a picture of the skin to fall back on. settings_ is declared before skin_, which
// holds its address, and so is destroyed after it.
class UserBackgroundTest : public SkinManagerTest {
protected:
    UserBackgroundTest()
        : settings_(std::string(kSkinManagerFolder) + "\\trovika.opt", std::string(kSkinManagerFolder) + "\\default.opt") {
        WriteSkin("Day.pak", {{"Layout\\3001", "x"},
                              {"Layout\\3002", "x"},
                              {"PNG320X240\\114.PNG", Picture(2, 2, kSkinColour)},
                              {"PNG240X320\\114.PNG", Picture(2, 2, kSkinColour)}});
        skin_ = ScannedManager();
        skin_->SetSettings(&settings_);
        // An ASSERT cannot be used here, because it returns from the function and a constructor
        // does not allow that.
        EXPECT_TRUE(skin_->SelectSkin("Day.pak"));
        settings_.SetInt(SettingSection::BackgroundImage, SettingKey::BackgroundImage, 1);
    }
    bool BackgroundOn() {
        return settings_.GetBool(SettingSection::BackgroundImage, SettingKey::BackgroundImage);
    }
    // User pictures lie beside the settings in the program folder, not in the skins folder and not
    // in an archive.
    void WriteBackground(const char* name, int32_t width, int32_t height, uint32_t colour) {
        root_.WriteFile(std::string(kSkinManagerFolder) + "\\" + name, Picture(width, height, colour));
    }
    // Gives 0 when there is no image. The handle is released on return, so a call leaves no
    // reference behind, which the counts in the last test rely on.
    uint32_t ColourOf(int32_t id) {
        BitmapHandle image;
        skin_->GetImage(image, id);
        return image.IsEmpty() ? 0 : image.Get()->Pixels()[0];
    }

    static constexpr uint32_t kSkinColour = 0xFF0000FFu;
    static constexpr uint32_t kUserColour = 0xFF00FF00u;
    SettingsStore settings_;
    std::unique_ptr<SkinManager> skin_;
};

TEST_F(UserBackgroundTest, TheUsersPictureReplacesTheDialogBackgroundOnlyWhileTheSettingIsOn) {
    WriteBackground("backgroundH.png", 320, 240, kUserColour);
    skin_->SetScreenSize(320, 240);
    EXPECT_EQ(ColourOf(114), kUserColour);
    // The skin has no file for 1000001 and answers with its own picture 114. This id reaches the
    // skin's background even while the user's is on.
    EXPECT_EQ(ColourOf(1000001), kSkinColour);
    // The setting is looked up when an image is requested, so the change works without another
    // SetScreenSize.
    settings_.SetInt(SettingSection::BackgroundImage, SettingKey::BackgroundImage, 0);
    EXPECT_EQ(ColourOf(114), kSkinColour);
}

// After a rotation the landscape picture does not fit: the setting goes off
// and the skin's picture shows, but the user's files stay where they are.
TEST_F(UserBackgroundTest, APictureOfAnotherSizeSwitchesTheSettingOffAndKeepsTheFiles) {
    WriteBackground("backgroundH.png", 320, 240, kUserColour);
    WriteBackground("backgroundV.png", 320, 240, kUserColour);  // not 240 x 320
    skin_->SetScreenSize(320, 240);
    // This handle is kept across the rotation to check that the picture being shown is not pulled
    // away.
    BitmapHandle shown;
    skin_->GetImage(shown, 114);
    ASSERT_EQ(shown.Get()->Pixels()[0], kUserColour);

    skin_->SetScreenSize(240, 320);
    // Checked before any image is requested: SetScreenSize itself finds that the picture does not
    // fit and clears the setting.
    EXPECT_FALSE(BackgroundOn());
    EXPECT_EQ(ColourOf(114), kSkinColour);
    EXPECT_TRUE(root_.Exists(std::string(kSkinManagerFolder) + "\\backgroundH.png"));
    EXPECT_TRUE(root_.Exists(std::string(kSkinManagerFolder) + "\\backgroundV.png"));
    // The picture shown before the rotation is still whole.
    EXPECT_EQ(shown.Get()->Pixels()[320 * 240 - 1], kUserColour);

    // Turned on again with no picture that fits: off again, nothing deleted.
    settings_.SetInt(SettingSection::BackgroundImage, SettingKey::BackgroundImage, 1);
    // Here the screen size does not change, so it is the request for the image that finds no
    // fitting picture and switches the setting off.
    EXPECT_EQ(ColourOf(114), kSkinColour);
    EXPECT_FALSE(BackgroundOn());
    EXPECT_TRUE(root_.Exists(std::string(kSkinManagerFolder) + "\\backgroundV.png"));

    // Deleting takes this explicit call, and it removes the pictures of both orientations.
    skin_->DeleteUserBackgrounds();
    EXPECT_FALSE(root_.Exists(std::string(kSkinManagerFolder) + "\\backgroundH.png"));
    EXPECT_FALSE(root_.Exists(std::string(kSkinManagerFolder) + "\\backgroundV.png"));
}

// A new user background replaces the stored one while a dialog still shows
// the old one: the old bitmap lives until that handle lets go.
TEST_F(UserBackgroundTest, AReplacedBackgroundLivesUntilItsLastHandleGoes) {
    WriteBackground("backgroundH.png", 320, 240, kUserColour);
    skin_->SetScreenSize(320, 240);
    BitmapHandle old;
    skin_->GetImage(old, 114);
    ASSERT_EQ(old.Get()->Pixels()[0], kUserColour);

    const uint32_t newColour = 0xFFFF00FFu;
    WriteBackground("backgroundH.png", 320, 240, newColour);
    // Overwriting the file changes nothing by itself. This call reads it and puts the new bitmap
    // in place of the stored one.
    skin_->LoadUserBackground(320, 240);
    EXPECT_EQ(ColourOf(114), newColour);
    EXPECT_EQ(old.Get()->Pixels()[320 * 240 - 1], kUserColour);
    // The replaced bitmap moves to a retired list because old still refers to it. Releasing old
    // empties the list.
    EXPECT_EQ(skin_->ImageStore().RetiredCount(), 1u);
    old.Release();
    EXPECT_EQ(skin_->ImageStore().RetiredCount(), 0u);
    // No handle of the test is left at this point, so the one reference is what keeps the new
    // picture stored. Had old lowered the count of the key instead of that of its own bitmap, this
    // would be 0.
    EXPECT_EQ(skin_->ImageStore().Count({SkinManager::kUserBackgroundId, "", ""}), 1)
        << "the old handle gave back its own reference, not the new picture's";
}

}  // namespace
