// The picture grid over a temporary "pics" folder and the kit skin: which
// files become cells and where, step-wise decoding with its retry rules,
// selection, and dragging with glide and spring-back on the manual clock
// (each main-loop pass is 20 ms; the grid's timer runs every 25 ms).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "tools/ImageFixtureWriters.h"
#include "ui/Dialog.h"
#include "ui/LayoutNode.h"
#include "ui/Panel.h"
#include "ui/ThumbnailGrid.h"

namespace {

constexpr const char* kPics = "\\SDMMC\\Trovika\\pics";
constexpr int kGridX = 10;
constexpr int kGridY = 20;
constexpr int kBorder = 12;  // the kit's frame pieces

std::string Bytes(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string Pic(const std::string& name) { return std::string(kPics) + "\\" + name; }

struct Pos {
    int x, y;
    bool operator==(const Pos&) const = default;
};
void PrintTo(const Pos& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

class ThumbnailGridTest : public ::testing::Test {
protected:
    // A 320 x 240 picture in the format its name asks for.
    void WritePicture(const std::string& name) {
        const auto pixels = MakeTestPicture(320, 240);
        const std::string ext = name.substr(name.rfind('.') + 1);
        const auto bytes = ext == "bmp"                    ? EncodeBmp24(pixels, 320, 240)
                           : ext == "jpg" || ext == "jpeg" ? EncodeJpeg(pixels, 320, 240)
                                                           : EncodeRgbaPng(pixels, 320, 240);
        kit.Root().WriteFile(Pic(name), Bytes(bytes));
    }
    // A name listed as a file that cannot be opened: a link to nothing yet.
    void WriteDanglingLink(const std::string& name, const std::string& target) {
        kit.Root().MakeDir(kPics);
        std::filesystem::create_symlink(kit.Root().HostPath(Pic(target)),
                                        kit.Root().HostPath(Pic(name)));
    }
    void Lay(int width = 320, int height = 300) {
        LayoutImageListNode node;
        node.kind = LayoutNode::kImageListBox;
        node.name = "ImageListBox";
        node.x = kGridX;
        node.y = kGridY;
        node.width = width;
        node.height = height;
        grid->ApplyLayout(&node);
    }
    std::vector<Pos> Positions() const {
        std::vector<Pos> out;
        for (const ThumbnailCell* c : grid->Cells()) out.push_back({c->X(), c->Y()});
        return out;
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (const ThumbnailCell* c : grid->Cells()) out.push_back(c->GetPath());
        return out;
    }
    // Screen point at (dx, dy) inside cell i.
    Pos OnCell(size_t i, int dx = 30, int dy = 30) const {
        const ThumbnailCell* c = grid->Cells()[i];
        return {kGridX + kBorder + c->X() + dx, kGridY + kBorder + c->Y() + dy};
    }
    void Run() {
        ui.Then([this](UiHarness&) { dialog.Close(); });
        ui.Run(dialog);
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{340, 340};
    Dialog dialog{"d"};
    ThumbnailGrid* grid = [this] {
        auto* g = new ThumbnailGrid("", 1, "ImageListBox");
        g->SetVisible(true);
        dialog.AddChild(g);
        return g;
    }();
};

TEST_F(ThumbnailGridTest, CellsForTheBackgroundAndEachPictureFillRowsOfTwo) {
    Lay();
    EXPECT_EQ(Paths(), std::vector<std::string>{"NULL"}) << "no pics folder";
    kit.Root().MakeDir(kPics);
    Lay();
    EXPECT_EQ(Paths(), std::vector<std::string>{"NULL"});
    EXPECT_EQ(Positions(), (std::vector<Pos>{{25, 10}}));

    for (const char* name : {"a.png", "b.jpg", "c.bmp", "d.jpeg", "e.png"}) WritePicture(name);
    WritePicture("F.PNG");
    WritePicture("g.Jpg");
    kit.Root().WriteFile(Pic("notes.txt"), "x");
    kit.Root().WriteFile(Pic("png"), "a name that is all extension");
    Lay();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"NULL", Pic("a.png"), Pic("b.jpg"), Pic("c.bmp"),
                                                 Pic("d.jpeg"), Pic("e.png"), Pic("png")}));
    EXPECT_EQ(Positions(),
              (std::vector<Pos>{
                  {25, 10}, {170, 10}, {25, 110}, {170, 110}, {25, 210}, {170, 210}, {25, 310}}));
    EXPECT_EQ(grid->Cells()[0]->Id(), 2);
    EXPECT_EQ(grid->Cells()[6]->Id(), 8);
    EXPECT_EQ(grid->Cells()[0]->Width(), 120);
    EXPECT_EQ(grid->Cells()[0]->Height(), 90);
    // The last row that fits into the 300-pixel grid starts at 210.
    EXPECT_EQ((Pos{grid->TopBound().x, grid->TopBound().y}), (Pos{25, 10}));
    EXPECT_EQ((Pos{grid->BottomBound().x, grid->BottomBound().y}), (Pos{170, 210}));

    // A grid lower than one cell keeps the first cell as its bottom bound.
    Lay(320, 50);
    EXPECT_EQ((Pos{grid->BottomBound().x, grid->BottomBound().y}), (Pos{25, 10}));
}

TEST_F(ThumbnailGridTest, ANodeSetsCellSizeColumnsAndGaps) {
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) WritePicture(name);
    LayoutImageListNode node;
    node.kind = LayoutNode::kImageListBox;
    node.width = 320;
    node.height = 200;
    node.values[0] = 60;
    node.values[1] = 40;
    node.values[2] = 3;
    node.values[3] = 5;
    node.values[4] = 4;
    grid->ApplyLayout(&node);
    EXPECT_EQ(Positions(), (std::vector<Pos>{{5, 4}, {70, 4}, {135, 4}, {5, 48}, {70, 48}}));
    EXPECT_EQ(grid->Cells()[0]->Width(), 60);
}

TEST_F(ThumbnailGridTest, PicturesDecodeStepByStepAndOnlyUnreadableOnesAreRetried) {
    for (const char* name : {"a.png", "b.jpg", "c.bmp", "d.jpeg", "g.png"}) WritePicture(name);
    kit.Root().WriteFile(Pic("e.png"), "not a picture at all");
    WriteDanglingLink("f.png", "later.png");
    Lay();
    ASSERT_EQ(grid->Cells().size(), 8u);
    const auto cell = [this](size_t i) { return grid->Cells()[i]; };
    ThumbnailCell* broken = cell(5);
    ThumbnailCell* unreadable = cell(6);
    ThumbnailCell* last = cell(7);
    EXPECT_EQ(broken->Placeholder().Key().id, 122);

    // Until the broken picture fails, each call gets further; the call in
    // which it fails ends there, before the last picture is begun.
    int calls = 0;
    while (!broken->HasFailed() && calls < 20) {
        grid->LoadThumbnails(100);
        ++calls;
    }
    ASSERT_TRUE(broken->HasFailed());
    EXPECT_EQ(broken->Placeholder().Key().id, 121);
    EXPECT_EQ(last->Request().stream, nullptr);
    EXPECT_TRUE(last->Request().result.IsEmpty());

    // The broken file is fixed and the link's target appears: only the
    // unreadable one is tried again.
    kit.Root().WriteFile(Pic("e.png"), Bytes(EncodeRgbaPng(MakeTestPicture(32, 24), 32, 24)));
    for (int i = 0; i < 10; ++i) grid->LoadThumbnails(100);
    EXPECT_TRUE(last->HasThumbnail());
    EXPECT_FALSE(unreadable->HasThumbnail());
    EXPECT_FALSE(unreadable->HasFailed());
    EXPECT_EQ(unreadable->Placeholder().Key().id, 122);
    WritePicture("later.png");
    for (int i = 0; i < 10; ++i) grid->LoadThumbnails(100);
    EXPECT_TRUE(unreadable->HasThumbnail());
    EXPECT_FALSE(broken->HasThumbnail());
    EXPECT_EQ(broken->Placeholder().Key().id, 121);

    // Every good picture, and the skin's background, fits into the cell
    // less the selected look's 12-pixel corner: 108 x 78 holds 104 x 78.
    for (size_t i : {0u, 1u, 2u, 3u, 4u, 6u, 7u}) {
        SCOPED_TRACE(cell(i)->GetPath());
        ASSERT_TRUE(cell(i)->HasThumbnail());
        EXPECT_EQ(cell(i)->Thumbnail().Get()->width, 104);
        EXPECT_EQ(cell(i)->Thumbnail().Get()->height, 78);
    }
    EXPECT_TRUE(cell(1)->Request().result.IsEmpty()) << "the decoded picture is let go";
}

TEST_F(ThumbnailGridTest, TouchingACellSelectsOnlyItAndTheSelectionSurvivesScrolling) {
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"}) {
        WritePicture(name);
    }
    Lay();
    for (int i = 0; i < 5; ++i) grid->LoadThumbnails(100);
    const auto selected = [this] {
        std::vector<int> ids;
        for (const ThumbnailCell* c : grid->Cells())
            if (c->IsSelected()) ids.push_back(c->Id());
        return ids;
    };
    const Pos bg = OnCell(0);
    const Pos a = OnCell(1);
    const Pos b = OnCell(2);
    ui.Tap(bg.x, bg.y).Then([&](UiHarness&) {
        EXPECT_EQ(selected(), std::vector<int>{2});
        EXPECT_EQ(grid->GetSelectedPath(), "NULL");
        int32_t w = 1, h = 1;
        grid->GetSelectedSize(w, h);
        EXPECT_EQ((Pos{w, h}), (Pos{0, 0})) << "the skin's background has no file size";
    });
    ui.Tap(b.x, b.y).Then([&](UiHarness&) {
        EXPECT_EQ(selected(), std::vector<int>{4});
        EXPECT_EQ(grid->GetSelectedPath(), Pic("b.png"));
        int32_t w = 0, h = 0;
        grid->GetSelectedSize(w, h);
        EXPECT_EQ((Pos{w, h}), (Pos{320, 240}));
    });
    ui.Tap(b.x, b.y).Then([&](UiHarness&) { EXPECT_EQ(selected(), std::vector<int>{4}); });
    // A long drag up starting on cell a (which it selects), then a glide.
    ui.Press(a.x, a.y).Drag(a.x, a.y - 60).Drag(a.x, a.y - 120).Release(a.x, a.y - 120).Wait(40);
    ui.Then([&](UiHarness& h) {
        EXPECT_FALSE(h.HasTimer(grid));
        EXPECT_LT(grid->Cells()[0]->Y(), 10) << "scrolled";
        EXPECT_EQ(selected(), std::vector<int>{3});
        EXPECT_EQ(grid->GetSelectedPath(), Pic("a.png"));
    });
    Run();
}

TEST_F(ThumbnailGridTest, AQuickFlickGlidesAtMost250PixelsAndNeverPastTheBottomBound) {
    const struct {
        const char* name;
        int pictures;
        int remaining;  // the glide's distance at the pen-up
        bool reachesBound;
    } cases[] = {
        // 30 pixels in the last 20 ms: 1500 px/s, held to 500, which stops
        // within 0.5 x 500 x (500 x 0.002)^2 = 250 pixels.
        {"a long grid", 30, 250, false},
        // 8 cells, the last at 310 and dragged 50 up to 260: 50 pixels to
        // the bottom bound at 210.
        {"a short grid", 7, 50, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.pictures; ++i) WritePicture("p" + std::to_string(100 + i) + ".png");
        Lay();
        ASSERT_EQ(grid->Cells()[0]->Y(), 10);
        // The drag starts 10 above the pen (the vertical gap comes off the
        // pen-down y), so the pen's 60 pixels up carry the cells 50.
        ui.Press(100, 200).Drag(100, 170).Drag(100, 140).Then([&](UiHarness& h) {
            EXPECT_EQ(grid->Cells()[0]->Y(), -40);
            h.Up(100, 140);
            EXPECT_EQ(grid->Remaining(), c.remaining);
        });
        ui.Wait(60).Then([&](UiHarness& h) {
            EXPECT_FALSE(h.HasTimer(grid));
            const int moved = -40 - grid->Cells()[0]->Y();
            // Each step's whole pixels: a little short of the distance when
            // the speed runs out first.
            EXPECT_LE(moved, c.remaining);
            EXPECT_GE(moved, c.remaining - 20);
            EXPECT_GE(grid->Cells().back()->Y(), grid->BottomBound().y);
            if (c.reachesBound) {
                EXPECT_EQ(grid->Cells().back()->Y(), grid->BottomBound().y);
            }
        });
        Run();
        for (int i = 0; i < c.pictures; ++i) {
            std::filesystem::remove(
                kit.Root().HostPath(Pic("p" + std::to_string(100 + i) + ".png")));
        }
    }
}

TEST_F(ThumbnailGridTest, AGlideStalledForOverASecondStopsInsteadOfRunningBack) {
    for (int i = 0; i < 20; ++i) WritePicture("p" + std::to_string(100 + i) + ".png");
    Lay();
    // 45 then 5 pixels up: 5 in 20 ms is 250 px/s, 0.5 x 500 x 0.5^2 =
    // 62.5 pixels to go. A timer step a second and a half late takes a
    // whole second off at 500 px/s^2, leaving -250 px/s: nothing to move.
    ui.Press(100, 200).Drag(100, 145).Drag(100, 140).Then([&](UiHarness& h) {
        h.Up(100, 140);
        ASSERT_TRUE(h.HasTimer(grid));
        EXPECT_EQ(grid->Remaining(), 62);
        const int y = grid->Cells()[0]->Y();
        clock.Advance(1500);
        grid->OnTimer();
        EXPECT_EQ(grid->Cells()[0]->Y(), y);
        EXPECT_FALSE(h.HasTimer(grid));
    });
    Run();
}

TEST_F(ThumbnailGridTest, ShortDragsSpringBackAndPullsPastTheTopGlideBack) {
    for (int i = 0; i < 9; ++i) WritePicture("p" + std::to_string(i) + ".png");
    Lay();
    const std::vector<Pos> before = Positions();
    // 20 pixels down (30 with the gap): less than half a cell, back at once.
    ui.Press(100, 150).Drag(100, 170).Release(100, 170).Then([&](UiHarness& h) {
        EXPECT_EQ(Positions(), before);
        EXPECT_FALSE(h.HasTimer(grid));
        EXPECT_FALSE(h.Captured());
    });
    // Pulled 80 down past the top: the glide takes it back to the top.
    ui.Press(100, 150).Drag(100, 190).Drag(100, 220).Release(100, 220).Then([&](UiHarness& h) {
        EXPECT_EQ(grid->Cells()[0]->Y(), 90);
        EXPECT_TRUE(h.HasTimer(grid));
    });
    ui.Wait(30).Then([&](UiHarness&) { EXPECT_EQ(Positions(), before); });
    // Dragged out of the grid at its top: the drag ends there, gliding.
    ui.Press(100, 150).Drag(100, 100).Drag(100, 0).Then([&](UiHarness& h) {
        EXPECT_FALSE(grid->IsDragging());
        EXPECT_FALSE(h.Captured());
        EXPECT_TRUE(h.HasTimer(grid));
    });
    Run();
}

// The grid painted into the window: thumbnails centred in their cells, the
// failure picture in a broken one, the selected look (the kit's orange) over
// the selected cell only, and nothing of a cell scrolled above the grid
// outside it.
TEST_F(ThumbnailGridTest, CellsPaintTheirPictureCentredAndTheSelectedLookOnTop) {
    WritePicture("a.png");
    WritePicture("b.jpg");
    kit.Root().WriteFile(Pic("c.png"), "broken");
    Lay();
    for (int i = 0; i < 5; ++i) grid->LoadThumbnails(100);
    const auto orange = [this](size_t cell) {
        const Pos at = OnCell(cell, 0, 0);
        int n = 0;
        for (int y = at.y; y < at.y + 90; ++y) {
            for (int x = at.x; x < at.x + 120; ++x) {
                const uint32_t p = ui.Pixel(x, y);
                const uint32_t red = p & 0xFF, green = (p >> 8) & 0xFF, blue = (p >> 16) & 0xFF;
                n += red >= 0xD0 && green >= 0x90 && green <= 0xC8 && blue <= 0x60 ? 1 : 0;
            }
        }
        return n;
    };
    // The pixel at the middle of cell i, against the middle of its picture.
    const auto middle = [this](size_t i) {
        const Pos at = OnCell(i, 60, 45);
        return ui.Pixel(at.x, at.y);
    };
    const auto pictureMiddle = [](const BitmapHandle& h) {
        const Bitmap* b = h.Get();
        return b->Pixels()[size_t(b->FrameHeight() / 2) * size_t(b->width) + size_t(b->width / 2)];
    };
    const Pos b = OnCell(2);
    ui.Tap(b.x, b.y).Then([&](UiHarness& h) {
        dialog.InvalidateSelf();
        h.Update();
        h.SaveScene("\\thumbnails.png");
        // The picture has some orange of its own.
        EXPECT_GT(orange(2), 120 * 90 * 2 / 3);
        EXPECT_LT(orange(1), 120 * 90 / 10);
        EXPECT_NE(middle(2), pictureMiddle(grid->Cells()[2]->Thumbnail()));
        EXPECT_EQ(middle(1), pictureMiddle(grid->Cells()[1]->Thumbnail()));
        EXPECT_EQ(middle(3), pictureMiddle(grid->Cells()[3]->Placeholder()));
        EXPECT_EQ(grid->Cells()[3]->Placeholder().Key().id, 121);
    });
    // Dragged up until the first row is half out: along the grid's top
    // border the frame shows as before, not the cell.
    const Pos top{kGridX + kBorder + 60, kGridY + 2};
    uint32_t border = 0;
    ui.Then([&](UiHarness& h) {
        border = h.Pixel(top.x, top.y);
        h.Fill(0xFF00FF00u);
    });
    ui.Press(100, 200).Drag(100, 160).Drag(100, 150).Then([&](UiHarness& h) {
        dialog.InvalidateSelf();
        h.Update();
        ASSERT_LT(grid->Cells()[0]->Y(), 0);
        EXPECT_EQ(h.Pixel(top.x, top.y), border);
    });
    Run();
    EXPECT_TRUE(std::filesystem::exists(kit.Root().HostPath("\\thumbnails.png")));
}

TEST_F(ThumbnailGridTest, PenUpOnAGridWithoutCellsOnlyReleasesThePen) {
    Lay();
    grid->Clear();
    EXPECT_TRUE(grid->Cells().empty());
    EXPECT_EQ(grid->OnPointerDown(1, 50, 50), 0);
    dialog.SetCapture(grid);
    ASSERT_TRUE(ui.Captured());
    EXPECT_EQ(grid->OnPointerUp(1, 50, 50), 0);
    EXPECT_FALSE(ui.Captured());
    EXPECT_FALSE(ui.HasTimer(grid));
}

}  // namespace
