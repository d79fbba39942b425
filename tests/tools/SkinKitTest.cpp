// The program's own skin kit, opened the way the program opens it.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/PackArchive.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "graphics/FontDesc.h"
#include "graphics/ImageDecoders.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/PixelFont.h"
#include "tools/SkinKit.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutNode.h"
#include "ui/SkinManager.h"

namespace {

constexpr char kFolder[] = "\\SDMMC\\Trovika";

// The ids the screens ask for; written out here rather than taken from the
// kit's sources, so that a line dropped from a source is noticed.
std::vector<int32_t> Ids(std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    std::vector<int32_t> ids;
    for (const auto& [first, last] : ranges) {
        for (int32_t id = first; id <= last; ++id) ids.push_back(id);
    }
    return ids;
}

const std::vector<int32_t> kImageIds = Ids({{114, 114},
                                            {125, 125},
                                            {162, 179},
                                            {198, 199},
                                            {226, 262},
                                            {263, 280},
                                            {305, 305},
                                            {330, 335},
                                            {361, 361},
                                            {400, 403},
                                            {425, 436},
                                            {438, 455},
                                            {548, 551},
                                            {659, 675},
                                            {708, 722},
                                            {874, 875},
                                            {906, 917},
                                            {5000, 5015}});
const std::vector<int32_t> kFontIds = {2000, 2001, 2008, 2010, 2013, 2018,
                                       2021, 2022, 2023, 2026, 2027, 2029};
const std::vector<int32_t> kTextIds =
    Ids({{1, 3},        {7, 7},       {12, 14},     {17, 17},     {24, 25},     {28, 28},
         {37, 37},      {76, 76},     {78, 78},     {81, 81},     {96, 97},     {172, 172},
         {263, 263},    {389, 400},   {426, 426},   {428, 428},   {431, 432},   {454, 455},
         {1035, 1035},  {1095, 1095}, {1100, 1100}, {1146, 1146}, {1290, 1290}, {1311, 1312},
         {1315, 1315},  {1371, 1371}, {1376, 1376}, {1446, 1452}, {1533, 1533}, {11423, 11448},
         {12001, 12010}, {20101, 20107}, {20201, 20206}, {20301, 20306}, {20401, 20406},
         {20501, 20511}, {20601, 20606}, {20701, 20703}, {20801, 20806}, {20901, 20913},
         {21001, 21003}});

// A control of a dialog tree with its place on the screen.
struct Placed {
    const LayoutNode* node;
    int32_t x, y;
};

// Every control under the group by name, its place the sum of its own and
// its groups' places.
void PlaceControls(const LayoutGroupNode& group, int32_t x, int32_t y,
                   std::map<std::string, Placed>& out) {
    for (const auto& [name, child] : group.Children()) {
        const Placed p{child.get(), x + child->x, y + child->y};
        out.emplace(name, p);
        if (const auto* inner = dynamic_cast<const LayoutGroupNode*>(child.get())) {
            PlaceControls(*inner, p.x, p.y, out);
        }
    }
}

class SkinKitTest : public ::testing::Test {
protected:
    SkinKitTest() {
        root_.SetProgramPath();
        root_.MakeDir(std::string(kFolder) + "\\skins");
        std::string error;
        EXPECT_TRUE(WriteKit(kFolder, error)) << error;
    }

    TempDeviceRoot root_;
};

TEST_F(SkinKitTest, TheSkinManagerFindsEveryFontImageTextAndLayout) {
    SkinManager skin(kFolder);
    ASSERT_TRUE(skin.ScanLanguages());
    ASSERT_TRUE(skin.SelectSkin(kKitSkinName));
    EXPECT_EQ(skin.CurrentSkinName(), kKitSkinName);
    EXPECT_TRUE(skin.IsPackVersionOk());

    const struct {
        int32_t width, height, layout;
    } sizes[] = {
        {320, 240, 3002}, {240, 320, 3001}, {640, 480, 3010}, {480, 640, 3009}, {800, 480, 3010}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        EXPECT_EQ(skin.FindLayoutId(s.width, s.height), s.layout);
    }

    const struct {
        const char* dialog;
        std::vector<std::string> controls;
    } dialogs[] = {
        {"MainViewDlg",
         {"MapView",       "North",        "SelBox",     "ZoomIn",        "ZoomOut",
          "RotLeft",       "RotRight",     "Scale",      "Menu",          "MapToolBar",
          "Expand",        "Pos",          "Stop",       "View",          "Snd",
          "Street",        "StreetMini",   "Arrow",      "ArrowBtn",      "ArrowLbl",
          "TraceInit",     "PoiList",      "SpeedLimit", "LaneAssistant", "Clepsydra",
          "BatteryStatus", "AdvertScreen", "Screenshot", "Fotoradar",     "POIAvailable"}},
        {"MainViewDlg_Navi",
         {"MapView", "NaviPanel", "NaviBtn", "Speed_Val", "Speed_Unit", "Dist_Val", "Dist_Unit",
          "Time_Val", "Time_Unit", "Speed_Btn", "Dist_Btn", "Time_Btn", "LaneAssistant"}},
        {"StartUpDlg",
         {"TitleBar", "BottomBar", "title", "Back", "BackBack", "OK", "GoTo", "Route", "Options",
          "GPS", "Exit", "DlgSwapType"}},
        {"ManouverDlg",
         {"Back", "Street", "ToTurnVal", "ToDestination", "ToVia", "Speed", "ToDestinationVal",
          "ToViaVal", "ToViaDist", "ToDestinationDist", "Manouver", "SpeedVal", "Panel2",
          "TrafficEvents"}},
        {"FotoradarDlg",
         {"Frame", "BackBack", "FotoRight", "FotoLeft", "FotoSmartLeft", "FotoCategory",
          "SpeedCameraType", "SpeedLess", "SpeedMore", "Speed", "ToolBar"}},
    };
    // Controls the program sizes itself: the selection marker takes its
    // face's size, and parameter lines hold no rectangle.
    const std::set<std::string> selfSized = {"SelBox", "DlgSwapType"};
    std::set<int32_t> fonts(kFontIds.begin(), kFontIds.end());
    for (const KitLayout& layout : kKitLayouts) {
        SCOPED_TRACE(layout.id);
        ASSERT_TRUE(LoadLayouts(&skin, layout.width, layout.height, true));
        for (const auto& d : dialogs) {
            SCOPED_TRACE(d.dialog);
            auto dialog = LoadedLayoutTable.find(d.dialog);
            ASSERT_NE(dialog, LoadedLayoutTable.end());
            std::map<std::string, Placed> placed;
            PlaceControls(*dialog->second, 0, 0, placed);
            for (const std::string& control : d.controls) {
                SCOPED_TRACE(control);
                auto found = placed.find(control);
                ASSERT_NE(found, placed.end());
                if (selfSized.contains(control)) continue;
                const Placed& p = found->second;
                EXPECT_GT(p.node->width, 0);
                EXPECT_GT(p.node->height, 0);
                EXPECT_GE(p.x, 0);
                EXPECT_GE(p.y, 0);
                EXPECT_LE(p.x + p.node->width, layout.width);
                EXPECT_LE(p.y + p.node->height, layout.height);
            }
            for (const auto& [name, p] : placed) {
                if (p.node->kind == LayoutNode::kLabel ||
                    p.node->kind == LayoutNode::kFrameButton) {
                    fonts.insert(p.node->extra);
                }
            }
        }
        // Pixel terms grow with the screen class; percentages need not.
        auto* mapView = dynamic_cast<LayoutGroupNode*>(
            LoadedLayoutTable.at("MainViewDlg")->FindChild("MapView"));
        ASSERT_NE(mapView, nullptr);
        const LayoutNode* north = mapView->FindChild("North");
        ASSERT_NE(north, nullptr);
        EXPECT_EQ(north->width, 32 * layout.scale);
        EXPECT_EQ(north->x, layout.width - 34 * layout.scale);
    }
    FreeLayouts();
    for (int32_t font : fonts) {
        SCOPED_TRACE(font);
        EXPECT_EQ(FontDesc::Parse(skin.GetFontSpec(font)).faceName, "Bitstream Vera Sans");
    }

    ASSERT_TRUE(skin.SetLanguage("en_GB"));
    EXPECT_EQ(skin.GetLanguageInfo("en_GB").name, "English");
    for (int32_t text : kTextIds) EXPECT_FALSE(skin.GetText(text).empty()) << "text " << text;
}

// Both image folders hold every picture, the large one at twice the size, so
// that neither screen class scales a picture of the other.
TEST_F(SkinKitTest, EveryImageIsInBothFoldersAtItsScale) {
    PackArchive pack;
    uint8_t* header = pack.Open((std::string(kFolder) + "\\skins\\" + kKitSkinName).c_str());
    ASSERT_NE(header, nullptr);
    for (int32_t id : kImageIds) {
        SCOPED_TRACE(id);
        int32_t sizes[2][2] = {};
        for (int folder = 0; folder < 2; ++folder) {
            const std::string name =
                std::string(kKitImageFolders[folder].name) + "\\" + std::to_string(id) + ".PNG";
            uint32_t size = 0;
            uint8_t* bytes = pack.ReadMember(name.c_str(), header, size);
            ASSERT_NE(bytes, nullptr) << name;
            BitmapHandle bitmap;
            LoadBitmapFromMemory(bitmap, bytes, static_cast<int32_t>(size));
            std::free(bytes);
            ASSERT_FALSE(bitmap.IsEmpty()) << name;
            sizes[folder][0] = bitmap.Get()->width;
            sizes[folder][1] = bitmap.Get()->height;
        }
        EXPECT_EQ(sizes[1][0], 2 * sizes[0][0]);
        EXPECT_EQ(sizes[1][1], 2 * sizes[0][1]);
    }
    pack.Close(header);

    // The background fills the screen of its class.
    SkinManager skin(kFolder);
    skin.ScanSkins();
    ASSERT_TRUE(skin.SelectSkin(kKitSkinName));
    for (int32_t width : {320, 640}) {
        skin.SetScreenSize(width, width * 3 / 4);
        BitmapHandle background;
        skin.GetImage(background, SkinManager::kBackgroundImageId);
        ASSERT_FALSE(background.IsEmpty());
        EXPECT_EQ(background.Get()->width, width);
        EXPECT_EQ(background.Get()->height, width * 3 / 4);
    }
}

TEST_F(SkinKitTest, TheSplashPackHoldsItsScriptAndPictures) {
    PackArchive pack;
    uint8_t* header = pack.Open((std::string(kFolder) + "\\" + kKitSplashFile).c_str());
    ASSERT_NE(header, nullptr);
    uint32_t size = 0;
    uint8_t* script = pack.ReadMember("\\animinfo", header, size);
    ASSERT_NE(script, nullptr);
    const std::string text(reinterpret_cast<const char*>(script), size);
    std::free(script);
    EXPECT_EQ(text.substr(0, 4), "101 ");
    EXPECT_NE(text.find("\r\n102 "), std::string::npos) << "a fade into 102: " << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find("\n\n"), std::string::npos);

    const struct {
        const char* folder;
        int32_t width, height;
    } folders[] = {{"PNG320X240", 320, 240},
                   {"PNG240X320", 240, 320},
                   {"PNG640X480", 640, 480},
                   {"PNG480X640", 480, 640}};
    for (const auto& f : folders) {
        for (int32_t picture : kKitSplashPictures) {
            const std::string name =
                std::string(f.folder) + "\\" + std::to_string(picture) + ".PNG";
            SCOPED_TRACE(name);
            uint8_t* bytes = pack.ReadMember(name.c_str(), header, size);
            ASSERT_NE(bytes, nullptr);
            BitmapHandle bitmap;
            LoadBitmapFromMemory(bitmap, bytes, static_cast<int32_t>(size));
            std::free(bytes);
            ASSERT_FALSE(bitmap.IsEmpty());
            EXPECT_EQ(bitmap.Get()->width, f.width);
            EXPECT_EQ(bitmap.Get()->height, f.height);
        }
    }
    pack.Close(header);
}

// The kit stores its pictures in compact layouts (the splash, opaque and of
// few colours, as a palette); each must still decode to exactly the pixels
// drawn, through the reader the program uses for skins and the splash.
TEST_F(SkinKitTest, EveryStoredPictureDecodesToThePixelsDrawn) {
    const auto decoded = [](PackArchive& pack, uint8_t* header, const std::string& name,
                            int& colourType) {
        uint32_t size = 0;
        uint8_t* bytes = pack.ReadMember(name.c_str(), header, size);
        if (bytes == nullptr) return std::vector<uint32_t>();
        colourType = size > 25 ? bytes[25] : -1;
        BitmapHandle bitmap;
        LoadBitmapFromMemory(bitmap, bytes, static_cast<int32_t>(size));
        std::free(bytes);
        const Bitmap* b = bitmap.Get();
        if (b == nullptr) return std::vector<uint32_t>();
        const auto* p = static_cast<const uint32_t*>(b->pixels.data);
        return std::vector<uint32_t>(p, p + size_t(b->width) * size_t(b->height));
    };

    std::vector<KitDrawing> drawings;
    std::string error;
    ASSERT_TRUE(ParseKitDrawings(KitSourceText("images.txt"), drawings, error)) << error;
    PackArchive skin;
    uint8_t* header = skin.Open((std::string(kFolder) + "\\skins\\" + kKitSkinName).c_str());
    ASSERT_NE(header, nullptr);
    int colourType = -1;
    for (const KitImageFolder& folder : kKitImageFolders) {
        for (const KitDrawing& drawing : drawings) {
            for (size_t i = 0; i < drawing.ids.size(); ++i) {
                const std::string name =
                    std::string(folder.name) + "\\" + std::to_string(drawing.ids[i]) + ".PNG";
                SCOPED_TRACE(name);
                EXPECT_EQ(decoded(skin, header, name, colourType),
                          DrawKitImage(drawing, i, folder.scale));
            }
        }
    }
    skin.Close(header);

    PackArchive splash;
    header = splash.Open((std::string(kFolder) + "\\" + kKitSplashFile).c_str());
    ASSERT_NE(header, nullptr);
    for (const char* folder : kKitSplashFolders) {
        int32_t width = 0, height = 0;
        ASSERT_EQ(std::sscanf(folder, "PNG%dX%d", &width, &height), 2);
        for (int32_t picture : kKitSplashPictures) {
            const std::string name = std::string(folder) + "\\" + std::to_string(picture) + ".PNG";
            SCOPED_TRACE(name);
            EXPECT_EQ(decoded(splash, header, name, colourType),
                      DrawSplash(picture, width, height));
            EXPECT_EQ(colourType, PNG_COLOR_TYPE_PALETTE);
        }
    }
    splash.Close(header);
}

// The guidance arrow is the map screen's answer to "where next", read at a
// glance: in every layout the arrow button's face (which sets its size, as
// the button takes its face's size) and the arrows are one square that
// fills at least two thirds of the shorter side of the place the layout
// gives the button, without reaching past it, and the drawn arrow itself
// spans most of that square. The same for the manoeuvre screen's large
// arrows.
TEST_F(SkinKitTest, TheGuidanceArrowsFillTheirPlaceOnTheMapAndManoeuvreScreens) {
    SkinManager skin(kFolder);
    skin.ScanSkins();
    ASSERT_TRUE(skin.SelectSkin(kKitSkinName));
    const struct {
        const char* dialog;
        const char* box;
        const char* button;
        int32_t arrow;  // straight on
    } places[] = {{"MainViewDlg", "Arrow", "ArrowBtn", 102},
                  {"MainViewDlg_Navi", "Arrow", "ArrowBtn", 102},
                  {"ManouverDlg", nullptr, "Manouver", 414}};
    for (const KitLayout& layout : kKitLayouts) {
        SCOPED_TRACE(layout.id);
        skin.SetScreenSize(layout.width, layout.height);
        ASSERT_TRUE(LoadLayouts(&skin, layout.width, layout.height, true));
        for (const auto& place : places) {
            SCOPED_TRACE(place.dialog);
            const LayoutGroupNode* group = LoadedLayoutTable.at(place.dialog).get();
            if (place.box)
                group = dynamic_cast<const LayoutGroupNode*>(group->FindChild(place.box));
            ASSERT_NE(group, nullptr);
            const auto* button =
                dynamic_cast<const LayoutButtonNode*>(group->FindChild(place.button));
            ASSERT_NE(button, nullptr);
            // The place the line gives, which the auto-sized button fills
            // with its face.
            const int32_t width = button->width, height = button->height;
            BitmapHandle face;
            BitmapHandle arrow;
            skin.GetImage(face, button->orientation);
            skin.GetImage(arrow, place.arrow);
            ASSERT_FALSE(face.IsEmpty());
            ASSERT_FALSE(arrow.IsEmpty());
            EXPECT_EQ(face.Get()->width, arrow.Get()->width);
            EXPECT_EQ(face.Get()->height, arrow.Get()->height);
            const int32_t side = arrow.Get()->width;
            EXPECT_EQ(arrow.Get()->height, side);
            EXPECT_LE(side, std::min(width, height)) << width << "x" << height;
            EXPECT_GE(side * 3, std::min(width, height) * 2) << width << "x" << height;
            int32_t top = side, bottom = -1;
            for (int32_t y = 0; y < side; ++y) {
                for (int32_t x = 0; x < side; ++x) {
                    if (arrow.Get()->Pixels()[size_t(y) * side + x] >> 24 == 0) continue;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            EXPECT_GE((bottom - top + 1) * 3, side * 2) << "rows " << top << " to " << bottom;
            if (place.box) continue;
            // The manoeuvre page's arrow takes most of its column: between
            // the street line and the distance under it, as wide as the
            // left half.
            const LayoutNode* street = group->FindChild("Street");
            const LayoutNode* distance = group->FindChild("ToTurnVal");
            ASSERT_NE(street, nullptr);
            ASSERT_NE(distance, nullptr);
            const int32_t free = std::min(distance->y - (street->y + street->height),
                                          layout.width / 2);
            EXPECT_GE(side * 5, free * 4) << "an arrow of " << side << " in " << free;
            EXPECT_GE(button->x, 0);
            EXPECT_LE(button->x + width, layout.width / 2);
            EXPECT_GE(button->y, street->y + street->height);
            EXPECT_LE(button->y + height, distance->y);
        }
    }
    FreeLayouts();
}

// The nine pieces of a frame are cut from one rounded rectangle: the outer
// corner pixel of a corner piece is clear, the middle of every piece is not.
// The map screen's buttons, in browsing and in guidance, at every screen of
// the kit: each inside the map, none over another, the toolbar or the
// navigation panel, and the tilt buttons in both layouts.
TEST_F(SkinKitTest, TheMapScreensButtonsLieInsideTheMapAndClearOfEachOther) {
    SkinManager skin(kFolder);
    skin.ScanSkins();
    ASSERT_TRUE(skin.SelectSkin(kKitSkinName));
    struct Box {
        std::string name;
        int32_t x0, y0, x1, y1;
    };
    const auto meets = [](const Box& a, const Box& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    for (const KitLayout& layout : kKitLayouts) {
        SCOPED_TRACE(layout.id);
        skin.SetScreenSize(layout.width, layout.height);
        ASSERT_TRUE(LoadLayouts(&skin, layout.width, layout.height, true));
        for (const char* dialog : {"MainViewDlg", "MainViewDlg_Navi"}) {
            SCOPED_TRACE(dialog);
            const LayoutGroupNode& group = *LoadedLayoutTable.at(dialog);
            const auto* map = dynamic_cast<const LayoutGroupNode*>(group.FindChild("MapView"));
            ASSERT_NE(map, nullptr);
            std::vector<Box> buttons;
            for (const char* name : {"North", "ZoomIn", "ZoomOut", "RotLeft", "RotRight",
                                     "SlopeUp", "SlopeDown"}) {
                const LayoutNode* n = map->FindChild(name);
                ASSERT_NE(n, nullptr) << name;
                const Box b{name, map->x + n->x, map->y + n->y, map->x + n->x + n->width,
                            map->y + n->y + n->height};
                EXPECT_TRUE(b.x0 >= map->x && b.y0 >= map->y && b.x1 <= map->x + map->width &&
                            b.y1 <= map->y + map->height)
                    << name;
                buttons.push_back(b);
            }
            for (const char* name : {"MapToolBar", "NaviPanel", "SpeedLimit"}) {
                if (const LayoutNode* n = group.FindChild(name)) {
                    buttons.push_back({name, n->x, n->y, n->x + n->width, n->y + n->height});
                }
            }
            for (size_t i = 0; i < buttons.size(); ++i) {
                for (size_t j = i + 1; j < buttons.size(); ++j) {
                    EXPECT_FALSE(meets(buttons[i], buttons[j]))
                        << buttons[i].name << " over " << buttons[j].name;
                }
            }
        }
    }
}

TEST(SkinKitDrawing, FramePiecesMakeOneRoundedFrame) {
    KitDrawing frame{"frame", 12, 12, 0x4A6E96, Ids({{1, 9}}), {}, {}};
    for (int32_t scale : {1, 2}) {
        const int32_t side = 12 * scale;
        for (size_t piece = 0; piece < 9; ++piece) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " piece " + std::to_string(piece));
            const std::vector<uint32_t> pixels = DrawKitImage(frame, piece, scale);
            ASSERT_EQ(pixels.size(), size_t(side * side));
            EXPECT_EQ(pixels[size_t(side / 2) * side + side / 2] >> 24, 255u);
            const bool corner = piece % 2 == 0 && piece != 4;
            const int32_t x = piece % 3 == 0 ? 0 : side - 1;
            const int32_t y = piece / 3 == 0 ? 0 : side - 1;
            if (corner) {
                EXPECT_EQ(pixels[size_t(y) * side + x] >> 24, 0u) << "square corner";
            }
        }
    }
}

// The battery images fill up from the lowest level to full in id order; the
// last one, charging, is full and amber. Speed-limit signs carry their limit.
TEST(SkinKitDrawing, BatteryLevelsFillInOrderAndLimitSignsDiffer) {
    const KitDrawing battery{"battery", 32, 16, 0x40A040, Ids({{1, 6}}), {}, {}};
    // Drawn pixels are 0xAABBGGRR.
    auto count = [](const std::vector<uint32_t>& pixels, uint32_t rgb) {
        const uint32_t bgr = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
        return std::count_if(pixels.begin(), pixels.end(),
                             [bgr](uint32_t p) { return (p & 0xFFFFFF) == bgr; });
    };
    long last = 0;
    for (size_t level = 1; level < 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const long green = count(DrawKitImage(battery, level, 2), 0x40A040);
        EXPECT_GT(green, last);
        last = green;
    }
    EXPECT_EQ(count(DrawKitImage(battery, 0, 2), 0x40A040), 0) << "the lowest level is red";
    EXPECT_GT(count(DrawKitImage(battery, 0, 2), 0xD04040), 0);
    EXPECT_GE(count(DrawKitImage(battery, 5, 2), 0xF0B040), last) << "charging is full";

    // A sign shows the limit of its place in the row, not its image number.
    const KitDrawing limit{"limit", 32, 32, 0xD02020, Ids({{906, 917}}), {}, {}};
    const KitDrawing renumbered{"limit", 32, 32, 0xD02020, Ids({{1, 12}}), {}, {}};
    std::set<std::vector<uint32_t>> signs;
    for (size_t i = 0; i < limit.ids.size(); ++i) {
        signs.insert(DrawKitImage(limit, i, 2));
        EXPECT_EQ(DrawKitImage(limit, i, 2), DrawKitImage(renumbered, i, 2)) << i;
    }
    EXPECT_EQ(signs.size(), limit.ids.size());
}

// Every guidance arrow draws something whole, its head not cut by the
// picture's edge (the outermost pixels stay clear at both sizes), and the
// left-hand arrows are the right-hand ones seen in a mirror, so a swapped
// name shows.
TEST(SkinKitDrawing, ManeuverArrowsAreDrawnAndLeftMirrorsRight) {
    std::vector<KitDrawing> drawings;
    std::string error;
    ASSERT_TRUE(ParseKitDrawings("maneuver 48 48 FFFFFF 1=straight 2=left 3=right 4=keepleft "
                                 "5=keepright 6=uturn 7=roundabout 8=exit1 9=exit3 10=flag 11=via "
                                 "12=exit2 13=exit4 14=back",
                                 drawings, error))
        << error;
    const KitDrawing& arrows = drawings.at(0);
    std::vector<std::vector<uint32_t>> pictures;
    for (size_t i = 0; i < arrows.ids.size(); ++i) {
        SCOPED_TRACE(arrows.labels.at(arrows.ids[i]));
        pictures.push_back(DrawKitImage(arrows, i, 2));
        const auto opaque = std::count_if(pictures.back().begin(), pictures.back().end(),
                                          [](uint32_t p) { return p >> 24 != 0; });
        EXPECT_GT(opaque, 96 * 96 / 20);
        for (const int32_t scale : {1, 2}) {
            const int32_t n = 48 * scale;
            const std::vector<uint32_t> p = scale == 2 ? pictures.back() : DrawKitImage(arrows, i, 1);
            int32_t onEdge = 0;
            for (int32_t k = 0; k < n; ++k) {
                for (const size_t at : {size_t(k), size_t((n - 1) * n + k), size_t(k * n),
                                        size_t(k * n + n - 1)}) {
                    if (p[at] >> 24 != 0) ++onEdge;
                }
            }
            EXPECT_EQ(onEdge, 0) << "at scale " << scale;
        }
    }
    auto mirrored = [](const std::vector<uint32_t>& p) {
        std::vector<uint32_t> m(p.size());
        for (size_t y = 0; y < 96; ++y)
            for (size_t x = 0; x < 96; ++x) m[y * 96 + x] = p[y * 96 + 95 - x];
        return m;
    };
    EXPECT_EQ(pictures[1], mirrored(pictures[2])) << "left and right";
    EXPECT_EQ(pictures[3], mirrored(pictures[4])) << "keep left and keep right";
    EXPECT_NE(pictures[7], pictures[8]) << "the exits differ";
}

// A limit sign's figures stand at least 30 % of the sign high and span 40 %
// of it at both sizes, two figures or three, and keep clear of the red
// ring: every dark pixel lies inside the white face.
TEST(SkinKitDrawing, LimitFiguresStandLargeInsideTheWhiteFace) {
    const KitDrawing limit{"limit", 32, 32, 0xD02020, Ids({{906, 917}}), {}, {}};
    for (const int32_t scale : {1, 2}) {
        for (const size_t index : {size_t(0), size_t(6), size_t(11)}) {  // 30, 90, 140
            SCOPED_TRACE(std::to_string(30 + 10 * index) + " at scale " + std::to_string(scale));
            const int32_t side = 32 * scale;
            const std::vector<uint32_t> sign = DrawKitImage(limit, index, scale);
            ASSERT_EQ(sign.size(), size_t(side * side));
            const double face = side / 2.0 - side / 8.0;
            int32_t top = side, bottom = -1, left = side, right = -1;
            for (int32_t y = 0; y < side; ++y) {
                for (int32_t x = 0; x < side; ++x) {
                    if ((sign[size_t(y * side + x)] & 0xFFFFFF) != 0x202020) continue;
                    EXPECT_LE(std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0), face)
                        << x << "," << y;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            EXPECT_GE(10 * (bottom - top + 1), 3 * side) << "high";
            EXPECT_GE(5 * (right - left + 1), 2 * side) << "wide";
        }
    }
}

// Every named symbol is a picture of its own on the plate, and the kit's
// row and thumbnail icons are symbols rather than their numbers; no icon of
// the kit shows its number. The
// pictures are kept side by side as build/kit-shots/symbols.png, the large
// ones above the small.
TEST(SkinKitDrawing, SymbolsAreDistinctPicturesOnTheirPlate) {
    std::vector<KitDrawing> drawings;
    std::string error;
    ASSERT_TRUE(ParseKitDrawings("symbol 16 16 E8ECF0 1=town 2=road 3=place 4=phone 5=poi "
                                 "6=photo 7=nophoto 9=web 10=logpoint 11=date 12=time "
                                 "13=speed 14=altitude 15=course 16=area 17=map "
                                 "18=favourite 19=label 8=",
                                 drawings, error))
        << error;
    const KitDrawing symbols = drawings.at(0);
    // Both sizes: at the small one a picture has only 16 pixels a side.
    // The strip holds the large pictures above the small ones.
    const size_t stride = 32 * symbols.ids.size();
    std::vector<uint32_t> strip(stride * 48);
    for (const int32_t scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const size_t side = size_t(16 * scale), top = scale == 2 ? 0 : 32;
        const std::vector<uint32_t> plate = DrawKitImage(symbols, symbols.ids.size() - 1, scale);
        std::set<std::vector<uint32_t>> pictures;
        for (size_t i = 0; i < symbols.ids.size(); ++i) {
            const std::vector<uint32_t> picture = DrawKitImage(symbols, i, scale);
            ASSERT_EQ(picture.size(), side * side);
            if (i + 1 < symbols.ids.size()) {
                EXPECT_NE(picture, plate) << symbols.labels.at(symbols.ids[i]);
            }
            pictures.insert(picture);
            for (size_t y = 0; y < side; ++y)
                std::copy_n(&picture[y * side], side, &strip[(top + y) * stride + i * 32]);
        }
        EXPECT_EQ(pictures.size(), symbols.ids.size());
    }

    ASSERT_TRUE(ParseKitDrawings(KitSourceText("images.txt"), drawings, error)) << error;
    std::set<int32_t> drawn;
    for (const KitDrawing& d : drawings) {
        if (d.kind == "symbol") drawn.insert(d.ids.begin(), d.ids.end());
        // An icon without a text of its own would show its image number.
        if (d.kind != "icon") continue;
        for (const int32_t id : d.ids) EXPECT_TRUE(d.labels.contains(id)) << "icon " << id;
    }
    for (const int32_t id :
         {121, 122, 127, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 192, 341, 379,
          380, 382, 383, 384, 386}) {
        EXPECT_TRUE(drawn.contains(id)) << id;
    }

    const std::filesystem::path shots = std::filesystem::path(BinaryDir()) / "kit-shots";
    std::filesystem::create_directories(shots);
    const std::vector<uint8_t> png =
        EncodeRgbaPng(strip, int32_t(stride), 48, "kit symbols");
    std::ofstream(shots / "symbols.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The plain arrows point the way their kind names: the tip's column (or
// row) is filled only at the middle, the opposite edge along its whole
// length; left and right, and up and down, are mirrors of each other.
TEST(SkinKitDrawing, PlainArrowsPointTheirWay) {
    std::vector<KitDrawing> drawings;
    std::string error;
    ASSERT_TRUE(ParseKitDrawings("arrow-left 12 12 E8ECF0 1\narrow-right 12 12 E8ECF0 2\n"
                                 "arrow-up 12 12 E8ECF0 3\narrow-down 12 12 E8ECF0 4\n",
                                 drawings, error))
        << error;
    ASSERT_EQ(drawings.size(), 4u);
    constexpr size_t kSide = 24;
    std::vector<std::vector<bool>> shown;
    for (const KitDrawing& d : drawings) {
        const std::vector<uint32_t> p = DrawKitImage(d, 0, 2);
        ASSERT_EQ(p.size(), kSide * kSide);
        shown.emplace_back();
        for (uint32_t pixel : p) shown.back().push_back(pixel >> 24 != 0);
    }
    auto at = [&](size_t arrow, size_t x, size_t y) { return bool(shown[arrow][y * kSide + x]); };
    auto filled = [&](size_t arrow, bool column, size_t line) {
        size_t n = 0;
        for (size_t i = 0; i < kSide; ++i) n += column ? at(arrow, line, i) : at(arrow, i, line);
        return n;
    };
    // Left: the tip in the first column, the base in the last.
    EXPECT_LT(filled(0, true, 1), 5u);
    EXPECT_GT(filled(0, true, kSide - 2), kSide - 5);
    EXPECT_LT(filled(2, false, 1), 5u);
    EXPECT_GT(filled(2, false, kSide - 2), kSide - 5);
    for (size_t y = 0; y < kSide; ++y) {
        for (size_t x = 0; x < kSide; ++x) {
            EXPECT_EQ(at(0, x, y), at(1, kSide - 1 - x, y)) << x << "," << y;
            EXPECT_EQ(at(2, x, y), at(3, x, kSide - 1 - y)) << x << "," << y;
        }
    }
}

TEST(SkinKitSources, MalformedLinesAreRefusedWithTheirLineNumber) {
    const struct {
        const char* name;
        const char* images;
        const char* texts;
        const char* where;
        const char* night = nullptr;  // night colours over the images
    } cases[] = {
        {"unknown kind", "# drawings\nstar 8 8 FFFFFF 1\n", nullptr, "line 2"},
        {"no ids", "face 8 8 FFFFFF\n", nullptr, "line 1"},
        {"bad colour", "face 8 8 white 1\n", nullptr, "line 1"},
        {"backward range", "face 8 8 FFFFFF 9-3\n", nullptr, "line 1"},
        {"frame of eight", "frame 8 8 FFFFFF 1-8\n", nullptr, "line 1"},
        {"text without tab", nullptr, "1\tYes\n2 No\n", "line 2"},
        {"text id twice", nullptr, "1\tYes\n\n1\tNo\n", "line 3"},
        {"empty text", nullptr, "1\t\n", "line 1"},
        // A night colour for no picture would leave the one meant bright.
        {"night colour of no picture", "face 8 8 4A6E96 1\n", nullptr, "line 2",
         "# night\nface 3E5E84 16243A\n"},
        {"night colour of another kind", "face 8 8 4A6E96 1\n", nullptr, "line 1",
         "frame 4A6E96 16243A\n"},
        {"no night colour", "face 8 8 4A6E96 1\n", nullptr, "line 1", "face 4A6E96\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        if (c.night != nullptr) {
            std::vector<KitDrawing> drawings;
            ASSERT_TRUE(ParseKitDrawings(c.images, drawings, error)) << error;
            EXPECT_FALSE(ApplyKitNightColours(c.night, drawings, error));
        } else if (c.images != nullptr) {
            std::vector<KitDrawing> drawings;
            EXPECT_FALSE(ParseKitDrawings(c.images, drawings, error));
        } else {
            std::vector<std::pair<int32_t, std::string>> texts;
            EXPECT_FALSE(ParseKitTexts(c.texts, texts, error));
        }
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
    }
}

}  // namespace

namespace {

// The track lists' pictures show a drive, not their image numbers: the
// kit's images of a log, the shown log and the log being recorded carry a
// white track on plates of three colours, and no dark digits (an icon's
// number is the only dark ink besides the track's end dot).
TEST(SkinKitDrawing, TrackLogPicturesShowADriveNotTheirNumber) {
    std::vector<KitDrawing> drawings;
    std::string error;
    ASSERT_TRUE(ParseKitDrawings(KitSourceText("images.txt"), drawings, error)) << error;
    std::set<uint32_t> plates;
    for (int32_t id : {696, 697, 143}) {
        SCOPED_TRACE(id);
        const KitDrawing* found = nullptr;
        size_t index = 0;
        for (const KitDrawing& d : drawings) {
            for (size_t i = 0; i < d.ids.size(); ++i) {
                if (d.ids[i] == id) found = &d, index = i;
            }
        }
        ASSERT_NE(found, nullptr);
        const std::vector<uint32_t> pixels = DrawKitImage(*found, index, 2);
        const auto white = std::count(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
        EXPECT_GT(white, 40 * 40 / 12) << "a track across the picture";
        const auto dark = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
            return p >> 24 == 255 && (p & 0xFF) < 0x40 && (p >> 8 & 0xFF) < 0x40;
        });
        EXPECT_LT(dark, 40 * 40 / 20) << "no number written over it";
        plates.insert(pixels[size_t(20) * 40 + 36]);
    }
    EXPECT_EQ(plates.size(), 3u);
}

// The attribute plates of a map object's row differ from each other at both
// sizes: the plates under a value have a white face (where the value goes)
// in rims of their own colours, the others a tick over one to four dots;
// the figures count up from 1 in id order and stand whole in their picture.
TEST(SkinKitDrawing, AttributePlatesDifferAndTheirFiguresCountUp) {
    std::vector<KitDrawing> drawings;
    std::string error;
    ASSERT_TRUE(ParseKitDrawings(KitSourceText("images.txt"), drawings, error)) << error;
    const auto picture = [&](int32_t id, int32_t scale) -> std::vector<uint32_t> {
        for (const KitDrawing& d : drawings) {
            for (size_t i = 0; i < d.ids.size(); ++i) {
                if (d.ids[i] == id) return DrawKitImage(d, i, scale);
            }
        }
        ADD_FAILURE() << "no image " << id;
        return {};
    };
    for (const int32_t scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const int32_t side = 32 * scale;
        std::set<std::vector<uint32_t>> plates;
        for (const int32_t id : {2601, 2602, 2603, 2604, 2605, 2606, 2707, 2708}) {
            const std::vector<uint32_t> plate = picture(id, scale);
            ASSERT_EQ(plate.size(), size_t(side * side)) << id;
            const bool valueFace = id <= 2604;
            EXPECT_EQ(plate[size_t(side / 2) * side + side / 4] == 0xFFFFFFFFu, valueFace) << id;
            plates.insert(plate);
        }
        EXPECT_EQ(plates.size(), 8u);
        std::set<std::vector<uint32_t>> figures;
        for (const int32_t id : {2534, 2535, 2544, 2558, 2560, 2579, 2581, 2600}) {
            const std::vector<uint32_t> f = picture(id, scale);
            const int32_t fside = 24 * scale;
            ASSERT_EQ(f.size(), size_t(fside * fside)) << id;
            // No ink on the edges: the figures are whole; and they stand
            // over most of the picture's height.
            int32_t inkRows = 0;
            for (int32_t y = 0; y < fside; ++y) {
                bool ink = false;
                for (int32_t x = 0; x < fside; ++x) ink = ink || f[size_t(y * fside + x)] >> 24;
                inkRows += ink;
            }
            EXPECT_GE(inkRows * 4, fside * 3) << id;
            for (int32_t x = 0; x < fside; ++x) {
                EXPECT_EQ(f[size_t(x)] >> 24, 0u) << id;
                EXPECT_EQ(f[size_t(fside - 1) * fside + x] >> 24, 0u) << id;
            }
            figures.insert(f);
        }
        // 2534, 2560 and 2581 all show "1", 2579 and 2600 "20".
        EXPECT_EQ(figures.size(), 5u);
        EXPECT_EQ(picture(2534, scale), picture(2560, scale));
        EXPECT_EQ(picture(2579, scale), picture(2600, scale));
    }
}

// The pixel font's letters that a small screen showed alike (M, W and K as
// H, N as a lower-case n): each pair differs in at least three glyph
// pixels, drawn at the kit's smallest scale.
TEST(SkinKitDrawing, ThePixelFontsWideLettersReadApart) {
    const auto glyph = [](char c) {
        std::vector<uint32_t> pixels(8 * 5, 0);
        DrawPixelText(pixels, 8, 5, 0, 0, std::string(1, c), 1, 1);
        return pixels;
    };
    const std::string letters = "HMNWK";
    for (size_t i = 0; i < letters.size(); ++i) {
        for (size_t j = i + 1; j < letters.size(); ++j) {
            const std::vector<uint32_t> a = glyph(letters[i]), b = glyph(letters[j]);
            int32_t differ = 0;
            for (size_t k = 0; k < a.size(); ++k) differ += a[k] != b[k];
            EXPECT_GE(differ, 3) << letters[i] << " and " << letters[j];
        }
    }
    EXPECT_EQ(PixelTextWidth("MW", 1), 11);
    EXPECT_EQ(PixelTextWidth("HN", 2), 16);
}

}  // namespace

namespace {

// A text id the program's sources name: the constant, and where.
struct NamedTextId {
    int32_t id;
    std::string where;
};

// The text ids the program's folders declare, by the house's naming: an
// integer constant named kText..., kCaption..., kUiText... or ending in
// Text, Caption or Title, with a plain decimal number. A constant whose
// comment begins with "+" is the base of a numbered run (a month, an area)
// and is left out, as are the names of fonts, gaps, sizes and encodings.
std::vector<NamedTextId> TextIdsOfTheSources() {
    const std::regex declaration(R"(constexpr\s+(?:int|int32_t)\s+([^;]*);\s*(//.*)?$)");
    const std::regex pair(R"((k\w+)\s*=\s*(\d+)\s*(,|$))");
    const std::regex textName(R"(^k(Text|Caption|UiText)[A-Z]\w*$|^k\w*(Text|Caption|Title)$)");
    const std::regex notText(R"(Font|Gap|Origin|Utf|Size)");
    const char* folders[] = {"platform", "base",   "mapdata",    "graphics", "maprender",
                             "ui",       "mapscreen", "gps",     "routing",  "navigation",
                             "search",   "dialogs",  "remote",   "app"};
    std::vector<NamedTextId> ids;
    for (const char* folder : folders) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::string(SourceDir()) + "/" + folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                std::smatch m;
                if (line.find("constexpr") == std::string::npos ||
                    !std::regex_search(line, m, declaration))
                    continue;
                if (m[2].matched && m[2].str().rfind("// +", 0) == 0) continue;
                const std::string names = m[1].str();
                for (auto it = std::sregex_iterator(names.begin(), names.end(), pair);
                     it != std::sregex_iterator(); ++it) {
                    const std::string name = (*it)[1].str();
                    if (!std::regex_search(name, textName) || std::regex_search(name, notText))
                        continue;
                    ids.push_back({std::stoi((*it)[2].str()),
                                   entry.path().filename().string() + ":" + std::to_string(n) +
                                       " " + name});
                }
            }
        }
    }
    return ids;
}

}  // namespace

// Every message and UI text the program names has words in the kit's
// language: a missing one shows an empty box or a bare number.
TEST_F(SkinKitTest, EveryTextTheProgramNamesHasWordsInTheKit) {
    SkinManager skin(kFolder);
    ASSERT_TRUE(skin.ScanLanguages());
    ASSERT_TRUE(skin.SelectSkin(kKitSkinName));
    ASSERT_TRUE(skin.SetLanguage("en_GB"));
    const std::vector<NamedTextId> ids = TextIdsOfTheSources();
    // The scan finds the program's texts at all: the favourites' default
    // name and the damaged-POI notice among them.
    ASSERT_GT(ids.size(), 100u);
    for (int32_t known : {27, 1364, 1377, 1595}) {
        EXPECT_TRUE(std::any_of(ids.begin(), ids.end(),
                                [known](const NamedTextId& t) { return t.id == known; }))
            << known;
    }
    for (const NamedTextId& text : ids) {
        EXPECT_FALSE(skin.GetText(text.id).empty()) << "text " << text.id << " of " << text.where;
    }
}

// The README names the buttons a newcomer taps by the words on the screens:
// each word quoted in its demo section is a text of the kit, but for what is
// typed, ports, NMEA sentences and places.
TEST(SkinKitSources, TheReadmesButtonNamesAreTextsOfTheKit) {
    std::ifstream in(std::string(SourceDir()) + "/README.md");
    ASSERT_TRUE(in);
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t from = readme.find("\n## The demo");
    const size_t to = readme.find("\n## ", from + 1);
    ASSERT_NE(from, std::string::npos);
    std::string demo = readme.substr(from, to - from);
    std::replace(demo.begin(), demo.end(), '\n', ' ');
    std::vector<std::pair<int32_t, std::string>> texts;
    std::string error;
    ASSERT_TRUE(ParseKitTexts(KitSourceText("en_GB.txt"), texts, error)) << error;
    std::set<std::string> words;
    for (const auto& [id, text] : texts) words.insert(text);
    // What is typed on the keyboard, the drive's places and their form.
    const std::set<std::string> notButtons = {"LA CON", "BOULEVARD ALB", "5", "Monaco",
                                              "LON,LAT", "Town, Street Number"};
    const std::regex portOrSentence(R"(:$|^\$)");
    const std::regex quoted("\"([^\"]+)\"");
    int buttons = 0;
    for (auto it = std::sregex_iterator(demo.begin(), demo.end(), quoted);
         it != std::sregex_iterator(); ++it) {
        const std::string word = (*it)[1].str();
        if (notButtons.contains(word) || std::regex_search(word, portOrSentence)) continue;
        ++buttons;
        EXPECT_TRUE(words.contains(word)) << "\"" << word << "\" is no text of the kit";
    }
    EXPECT_GE(buttons, 20);
}
