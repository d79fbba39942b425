// List rows and the list box over the kit skin: rows added after the layout,
// pages, taps, drags with their glide and spring-back, long presses and
// selection, driven through the headless window on the manual clock (each
// main-loop pass is 20 ms, and so is the list's motion timer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/LayoutNode.h"
#include "ui/ListBox.h"
#include "ui/ListRow.h"
#include "ui/ScrollBar.h"

namespace {

constexpr uint32_t kListBoxWhite = 0xFFFFFFFFu;

class TestRow : public ListRow {
public:
    TestRow(int id, bool locked) : ListRow("", id, locked) {}
    void SetData(const ListEntry& entry) override { text = entry.empty() ? "" : entry[0]; }
    int32_t AdvanceState() override {
        ++advances;
        return ListRow::AdvanceState();
    }
    std::string text;
    int advances = 0;
};

class TestList : public ListBox {
public:
    TestList() : ListBox("", 9, "list") {}
    ListRow* CreateRow(const std::string&, int id) override {
        return new TestRow(id, std::find(locked.begin(), locked.end(), id) != locked.end());
    }
    TestRow* Row(int i) const { return static_cast<TestRow*>(Rows()[size_t(i)]); }
    std::vector<int> locked;
};

std::vector<int> Box(const UiRect& r) { return {r.x, r.y, r.width, r.height}; }

BitmapHandle ListBoxSolid(int width, int height, uint32_t colour) {
    auto* b = new Bitmap(width, height);
    std::fill(b->Pixels(), b->Pixels() + size_t(width) * height, colour);
    return BitmapHandle(b, true);
}

// --- Rows -----------------------------------------------------------------

TEST(ListRowTest, StateCounterOperationsAnswerAndStepAsTabled) {
    const struct {
        const char* name;
        int32_t start;
        int32_t (ListRow::*op)();
        int32_t answer, after;
    } cases[] = {
        {"next answers the following state", 4, &ListRow::NextState, 5, 4},
        {"advance answers the state before", 4, &ListRow::AdvanceState, 4, 5},
        {"retreat answers the state before", 0, &ListRow::RetreatState, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRow row(2, false);
        row.SetState(c.start);
        EXPECT_EQ((row.*c.op)(), c.answer);
        EXPECT_EQ(row.State(), c.after);
    }
}

TEST(ListRowTest, LockedRowsStaySelectedAsTheyWereAndDisabledRowsIgnoreThePen) {
    TestRow locked(2, true);
    CodeLog log;
    locked.AddListener(&log);
    locked.SetSelected(true);
    EXPECT_FALSE(locked.IsSelected());
    EXPECT_EQ(locked.OnPointerDown(1, 5, 7), 1);
    EXPECT_EQ(locked.TapPoint().x, 5);
    EXPECT_EQ(locked.TapPoint().y, 7);
    EXPECT_EQ(log.codes, "1");

    locked.SetEnabled(false);
    EXPECT_EQ(locked.OnPointerDown(1, 9, 9), 0);
    EXPECT_EQ(locked.TapPoint().x, 5);
    EXPECT_EQ(locked.TapPoint().y, 7);
    EXPECT_EQ(log.codes, "1");
    EXPECT_EQ(locked.OnPointerUp(1, 5, 7), 0);
    EXPECT_EQ(locked.OnPointerMove(1, 5, 7), 0);
}

TEST(ListRowTest, SelectedRowsDrawTheSelectedPiecesWhichArePlaceholdersUntilGiven) {
    TestRow row(2, false);
    NinePieceImages normal;
    for (BitmapHandle& h : normal) h = ListBoxSolid(4, 4, Rgba(255, 0, 0));
    row.SetImages(normal);
    row.SetRect({0, 0, 20, 12});
    Bitmap screen(20, 12);
    const auto paint = [&] {
        std::fill(screen.Pixels(), screen.Pixels() + 240, kListBoxWhite);
        row.Paint(screen, {0, 0, 20, 12});
        return std::vector<uint32_t>{screen.Pixels()[0], screen.Pixels()[6 * 20 + 10]};
    };
    EXPECT_EQ(paint(), (std::vector<uint32_t>{Rgba(255, 0, 0), Rgba(255, 0, 0)}));
    // The transparent 1 x 1 placeholder shows nothing over the background.
    row.SetSelected(true);
    EXPECT_EQ(paint(), (std::vector<uint32_t>{kListBoxWhite, kListBoxWhite}));
    NinePieceImages selected;
    for (BitmapHandle& h : selected) h = ListBoxSolid(4, 4, Rgba(0, 255, 0));
    row.SetSelectedImages(selected);
    EXPECT_EQ(paint(), (std::vector<uint32_t>{Rgba(0, 255, 0), Rgba(0, 255, 0)}));
    row.SetSelected(false);
    EXPECT_EQ(paint(), (std::vector<uint32_t>{Rgba(255, 0, 0), Rgba(255, 0, 0)}));
}

// --- The list -------------------------------------------------------------

// A list at (10, 20), 200 x 300 with the given rows per page, on a 240 x 340
// window, over the kit skin at 320x240 (its scroll bar strip is 12 wide).
class ListBoxTest : public ::testing::Test {
protected:
    static constexpr int kX = 10;
    static constexpr int kY = 20;

    void Lay(int32_t rowsPerPage, bool left = false, int32_t barTop = 0) {
        LayoutListNode node;
        node.kind = LayoutNode::kListBox;
        node.name = "list";
        node.x = kX;
        node.y = kY;
        node.width = 200;
        node.height = 300;
        node.firstFlag = left ? 1 : 0;
        node.firstValue = rowsPerPage;
        node.secondValue = barTop;
        list->ApplyLayout(&node);
    }
    void Fill(int rows) {
        list->Clear();
        for (int i = 0; i < rows; ++i) list->AddRow({"row " + std::to_string(i)});
        list->Relayout(false);
    }
    std::vector<int> RowYs() const {
        std::vector<int> ys;
        for (ListRow* r : list->Rows()) ys.push_back(r->Y());
        return ys;
    }
    int FirstY() const { return list->Rows().front()->Y(); }
    int LastBottom() const { return list->Rows().back()->Y() + list->Rows().back()->Height(); }
    // Runs the queued script, then closes.
    void Run() {
        ui.Then([this](UiHarness&) { dialog.Close(); });
        ui.Run(dialog);
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{240, 340};
    Dialog dialog{"d"};
    TestList* list = [this] {
        auto* l = new TestList;
        l->SetVisible(true);
        dialog.AddChild(l);
        return l;
    }();
    CodeLog log;
};

TEST_F(ListBoxTest, RowsArePlacedByTheLayoutAndPagedByTheScrollBar) {
    list->AddRow({"before the layout"});
    EXPECT_TRUE(list->Rows().empty());
    Lay(-1);  // a line without rows per page
    list->AddRow({"still nothing"});
    EXPECT_TRUE(list->Rows().empty());

    Lay(5);
    Fill(8);
    ASSERT_EQ(list->Rows().size(), 8u);
    EXPECT_EQ(list->ScrollBarWidth(), 12);
    EXPECT_EQ(Box(list->Rows()[3]->Rect()), (std::vector<int>{0, 180, 188, 60}));
    EXPECT_EQ(list->Row(3)->text, "row 3");
    EXPECT_EQ(list->Row(3)->Id(), 5);
    EXPECT_EQ(list->DragThreshold(), 20);
    EXPECT_EQ(list->BottomLimit(), 300);
    const std::vector<std::pair<int32_t, int32_t>> pages{{0, 60}, {0, 120}, {0, 180}};
    EXPECT_EQ(list->PageOffsets(), pages);
    ScrollBar* bar = list->GetScrollBar();
    EXPECT_EQ(bar->Max(), 3);
    EXPECT_TRUE(bar->IsEnabled());
    EXPECT_EQ(Box(bar->Rect()), (std::vector<int>{188, 0, 12, 300}));
    EXPECT_FALSE(list->Rows()[6]->IsAttached()) << "below the list";

    // Down arrow at the bar's foot: each click pages by one offset.
    ui.Tap(kX + 194, kY + 295).Tap(kX + 194, kY + 295);
    Run();
    EXPECT_EQ(bar->GetValue(), 2);
    EXPECT_EQ(FirstY(), -120);
    EXPECT_TRUE(list->Rows()[6]->IsAttached());
    EXPECT_FALSE(list->Rows()[0]->IsAttached()) << "scrolled out above";

    // The kit's arrows are 12 high and its thumb 24: 252 pixels of travel,
    // the thumb at 12 + 2 x 252 / 3 = 180. Dragged 100 lower it stops on
    // the down arrow at 264, the last page.
    EXPECT_EQ(bar->Thumb()->Y(), 180);
    ui.Press(kX + 194, kY + 185).Drag(kX + 194, kY + 285).Release(kX + 194, kY + 285);
    Run();
    EXPECT_EQ(bar->Thumb()->Y(), 264);
    EXPECT_EQ(bar->GetValue(), 3);
    EXPECT_EQ(FirstY(), -180);

    Fill(3);
    EXPECT_EQ(bar->Max(), 0);
    EXPECT_FALSE(bar->IsEnabled());
    EXPECT_TRUE(list->PageOffsets().empty());
    EXPECT_EQ(list->CurrentRow(), -1);
    EXPECT_EQ(list->CurrentEntry(), nullptr);
}

// 300 pixels do not divide into 7 or 8 rows: a page's rows still fill the
// list, and the next page's first row starts below it, out of sight.
TEST_F(ListBoxTest, APagesRowsFillTheListAndShowNoSliverOfTheNext) {
    for (int32_t perPage : {5, 7, 8}) {
        SCOPED_TRACE(perPage);
        Lay(perPage);
        Fill(2 * perPage + 1);
        int32_t y = 0;
        for (int32_t i = 0; i < 2 * perPage; ++i) {
            const ListRow* row = list->Rows()[size_t(i)];
            EXPECT_EQ(row->Y(), y) << i;
            EXPECT_LE(std::abs(row->Height() - 300 / perPage), 1) << i;
            y += row->Height();
            if (i + 1 == perPage) {
                EXPECT_EQ(y, 300);
            }
        }
        EXPECT_EQ(list->BottomLimit(), 300);
        EXPECT_FALSE(list->Rows()[size_t(perPage)]->IsAttached());
    }
}

TEST_F(ListBoxTest, TheKitsScrollBarTrackIsOneGrooveBetweenTheArrows) {
    Lay(5);
    Fill(3);
    std::vector<int> seams;
    uint32_t groove = 0, beside = 0;
    ui.Then([&](UiHarness& h) {
        dialog.InvalidateSelf();
        h.Update();
        // The bar at x 188 to 200 of the list, arrows 12 high at both ends,
        // its groove in the middle half: every row of the groove alike
        // between the arrows, with no seam where the picture repeats.
        const int left = kX + 188 + 3, top = kY + 12, bottom = kY + 288;
        auto row = [&](int y) {
            std::vector<uint32_t> pixels;
            for (int x = left; x < left + 6; ++x) pixels.push_back(h.Pixel(x, y));
            return pixels;
        };
        for (int y = top + 1; y < bottom; ++y)
            if (row(y) != row(top)) seams.push_back(y - kY);
        groove = h.Pixel(left + 3, top);
        beside = h.Pixel(kX + 186, top);
        dialog.Close();
    });
    ui.Run(dialog);
    EXPECT_TRUE(seams.empty()) << ::testing::PrintToString(seams);
    EXPECT_NE(groove, beside) << "no groove to see";
}

TEST_F(ListBoxTest, InvalidIndicesSelectNothing) {
    Lay(5);
    Fill(3);
    for (int index : {-1, 3, 99}) {
        SCOPED_TRACE(index);
        list->SelectRow(index);
        EXPECT_EQ(list->CurrentRow(), -1);
        EXPECT_EQ(list->CurrentEntry(), nullptr);
        list->SetRowState(index, 4);
    }
    list->SelectRow(1);
    ASSERT_NE(list->CurrentEntry(), nullptr);
    EXPECT_EQ(*list->CurrentEntry(), ListEntry{"row 1"});
    EXPECT_TRUE(list->Rows()[1]->IsSelected());
    list->SelectRow(2);
    EXPECT_FALSE(list->Rows()[1]->IsSelected());
}

// Pen scripts in list coordinates at x 50: "down y", "move y" and "up y"
// take a pass each, "wait n" lets n passes go by.
void Script(UiHarness& ui, int x0, int y0, const std::string& script) {
    std::istringstream in(script);
    std::string word;
    int value = 0;
    while (in >> word >> value) {
        if (word == "down") ui.Press(x0 + 50, y0 + value);
        if (word == "move") ui.Drag(x0 + 50, y0 + value);
        if (word == "up") ui.Release(x0 + 50, y0 + value);
        if (word == "wait") ui.Wait(value);
    }
}

TEST_F(ListBoxTest, TapsSelectAndDragsGlideOrSpringBack) {
    const struct {
        const char* name;
        int rows;
        int lockedId;
        const char* script;
        const char* codes;
        int firstY;
        int selected;  // the selected row, -1 none
    } cases[] = {
        {"a tap selects and tells 1", 8, -1, "down 90 up 90", "1", 0, 1},
        {"within 20 pixels is still a tap; rows in range stay", 8, -1,
         "down 90 move 75 up 75 wait 5", "1", -15, 1},
        {"a tap on rows pulled down 15 puts them back at once", 8, -1, "down 90 move 105 up 105",
         "1", 0, 1},
        {"a locked row is current but stays unselected", 8, 3, "down 90 up 90", "1", 0, -1},
        // 20 pixels in the last 20 ms: capped at 200 px/s, 100 pixels further.
        {"a quick drag of 40 is no tap: it glides on", 8, -1,
         "down 90 move 70 move 50 up 50 wait 60", "", -140, -1},
        // 3 rows fit: pulled down or pushed up 50, they spring back within
        // 200 ms (at twice the list height a second).
        {"fitting rows pulled down spring back", 3, -1, "down 90 move 110 move 140 up 140 wait 10",
         "", 0, -1},
        {"fitting rows pushed up spring back", 3, -1, "down 90 move 70 move 40 up 40 wait 10", "",
         0, -1},
        {"the top row pulled down springs back", 8, -1, "down 90 move 110 move 140 up 140 wait 10",
         "", 0, -1},
        // Pressed 10 pixels above the list's foot and slid out below it:
        // selected without a tap, the release outside changes nothing.
        {"the pen leaving the list ends the press without a tap", 8, -1,
         "down 290 move 305 up 305 wait 3", "", 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->locked = {c.lockedId};
        Lay(5);
        Fill(c.rows);
        log.codes.clear();
        list->AddListener(&log);
        Script(ui, kX, kY, c.script);
        Run();
        list->RemoveListener(&log);
        EXPECT_EQ(log.codes, c.codes);
        EXPECT_EQ(list->CurrentRow(), c.selected == 4 ? 4 : 1);
        EXPECT_EQ(FirstY(), c.firstY);
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(list->Rows()[size_t(i)]->IsSelected(), i == c.selected) << i;
        EXPECT_FALSE(ui.Captured());
        EXPECT_FALSE(list->IsMoving());
    }
}

TEST_F(ListBoxTest, AQuickFlickGlidesAtTheCappedSpeedAndStopsAtTheBottomLimit) {
    Lay(5);
    Fill(8);
    // One move of 30 pixels up, released a pass later: far above 200 px/s,
    // so it glides at 200 px/s, slowing by 200 px/s^2: 100 pixels in 1 s.
    ui.Press(kX + 50, kY + 200).Drag(kX + 50, kY + 170).Release(kX + 50, kY + 170);
    ui.Then([this](UiHarness&) {
        // One 20 ms step: 200 x 0.02 - 100 x 0.02^2 = 3.96.
        EXPECT_EQ(FirstY(), -33);
        EXPECT_TRUE(list->IsMoving());
    });
    ui.Wait(45).Then([this](UiHarness&) {
        // 47 steps, 0.94 s: 200 x 0.94 - 100 x 0.94^2 = 99.64, not yet stopped.
        EXPECT_TRUE(list->IsMoving());
        EXPECT_EQ(FirstY(), -30 - 99);
    });
    ui.Wait(10);
    Run();
    EXPECT_FALSE(list->IsMoving());
    EXPECT_EQ(FirstY(), -130);
    EXPECT_EQ(list->GetScrollBar()->GetValue(), 2);
    EXPECT_EQ(log.codes, "");

    // Near the end the glide stops with the last row on the bottom limit:
    // dragged up 20 at a time to -180 + 50, then flicked.
    list->Relayout(false);  // back to the top
    ui.Press(kX + 50, kY + 280);
    for (int y = 260; y >= 140; y -= 20) ui.Drag(kX + 50, kY + y);
    ui.Release(kX + 50, kY + 140);
    for (int i = 0; i < 60; ++i) {
        ui.Then([this](UiHarness&) { EXPECT_GE(LastBottom(), list->BottomLimit()); });
    }
    Run();
    EXPECT_EQ(LastBottom(), 300);
    EXPECT_EQ(FirstY(), -180);
    EXPECT_EQ(list->GetScrollBar()->GetValue(), 3);
}

TEST_F(ListBoxTest, HoldingARowStillFor2SecondsIsALongPress) {
    Lay(5);
    Fill(8);
    list->AddListener(&log);
    ui.Press(kX + 50, kY + 130).Wait(98).Then([this](UiHarness& h) {
        EXPECT_EQ(log.codes, "") << "1980 ms held";
        EXPECT_TRUE(h.Captured());
    });
    ui.Wait(8).Then([this](UiHarness& h) {
        EXPECT_EQ(log.codes, "2");
        EXPECT_FALSE(list->IsTracking());
        EXPECT_FALSE(h.Captured());
    });
    Run();
    EXPECT_EQ(list->CurrentRow(), 2);
    EXPECT_TRUE(list->Rows()[2]->IsSelected());

    // Moved beyond the threshold, then held: no long press.
    log.codes.clear();
    ui.Press(kX + 50, kY + 130).Drag(kX + 50, kY + 100).Wait(150);
    ui.Then([this](UiHarness&) { EXPECT_EQ(log.codes, ""); });
    ui.Release(kX + 50, kY + 100).Wait(5);
    Run();
    EXPECT_EQ(log.codes, "");
}

TEST_F(ListBoxTest, HidingTheListEndsThePress) {
    Lay(5);
    Fill(8);
    list->AddListener(&log);
    ui.Press(kX + 50, kY + 130).Then([this](UiHarness& h) {
        EXPECT_TRUE(list->IsTracking());
        list->SetVisible(false);
        EXPECT_FALSE(list->IsTracking());
        EXPECT_FALSE(h.Captured());
    });
    Run();
    EXPECT_EQ(log.codes, "");
}

TEST_F(ListBoxTest, WithoutSingleSelectionATapTogglesAndAdvancesTheRow) {
    Lay(5);
    Fill(4);
    list->SetSingleSelection(false);
    list->AddListener(&log);
    ui.Tap(kX + 50, kY + 10).Then([this](UiHarness&) {
        EXPECT_TRUE(list->Rows()[0]->IsToggled());
    });
    ui.Tap(kX + 50, kY + 10);
    Run();
    EXPECT_EQ(log.codes, "1 1");
    EXPECT_FALSE(list->Rows()[0]->IsToggled());
    EXPECT_EQ(list->Row(0)->advances, 2);
    EXPECT_EQ(list->Row(0)->State(), 2);
    EXPECT_FALSE(list->Rows()[0]->IsSelected());
}

TEST_F(ListBoxTest, ARowsSecondaryActionSelectsItAndIsPassedOn) {
    Lay(5);
    Fill(4);
    list->AddListener(&log);
    list->Rows()[2]->NotifyListeners(list->Rows()[2], ListBox::kRowAction);
    EXPECT_EQ(log.codes, "18");
    EXPECT_EQ(list->CurrentRow(), 2);
    EXPECT_TRUE(list->Rows()[2]->IsSelected());
    EXPECT_FALSE(list->IsTracking());
}

TEST_F(ListBoxTest, AScrollBarOnTheLeftKeepsTheRowsBesideItInEveryScroll) {
    Lay(5, true, 30);
    Fill(8);
    ScrollBar* bar = list->GetScrollBar();
    EXPECT_EQ(Box(bar->Rect()), (std::vector<int>{0, 30, 12, 270}));
    const auto allAt12 = [this] {
        for (ListRow* r : list->Rows()) {
            if (r->X() != 12 || r->Width() != 188) return false;
        }
        return true;
    };
    EXPECT_TRUE(allAt12());
    // The list's own frame leaves the strip: its left column starts at 12.
    EXPECT_EQ(list->FrameRects()[0].x, 12);
    EXPECT_EQ(list->FrameRects()[8].x + list->FrameRects()[8].width, 200);
    EXPECT_EQ(list->FrameRects()[1].x, 12 + list->FrameRects()[0].width);
    ui.Tap(kX + 6, kY + 295);  // down arrow
    ui.Then([&](UiHarness&) { EXPECT_TRUE(allAt12()); });
    ui.Press(kX + 100, kY + 200).Drag(kX + 100, kY + 170).Release(kX + 100, kY + 170).Wait(60);
    Run();
    EXPECT_TRUE(allAt12());
    EXPECT_EQ(FirstY(), -180);
}

TEST_F(ListBoxTest, TheSelectedRowIsDrawnWithTheSkinsSelectedLook) {
    Lay(5);
    Fill(8);
    ui.Tap(kX + 100, kY + 90).Then([](UiHarness& h) { h.Update(); });
    Run();
    // The kit draws rows in E8ECF0 and the selected look in F0B040; the
    // scroll bar's track is C8D0D8 beside them.
    EXPECT_EQ(ui.Pixel(kX + 100, kY + 90) & 0xFFFFFFu, Rgba(0xF0, 0xB0, 0x40) & 0xFFFFFFu);
    EXPECT_EQ(ui.Pixel(kX + 100, kY + 150) & 0xFFFFFFu, Rgba(0xE8, 0xEC, 0xF0) & 0xFFFFFFu);
}

// A 12-row list at 320x240 over the kit skin, its selected first row pulled
// down 40 pixels and released: the window's frame, repainted only where the
// list said it changed, shows the gap above the row mid-drag and the row
// back at the top after the spring-back (both scenes saved as PNG).
TEST(ListBoxSceneTest, APulledListIsRepaintedMidDragAndAfterTheSpringBack) {
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    Dialog dialog{"d"};
    auto* list = new TestList;
    list->SetVisible(true);
    dialog.AddChild(list);
    LayoutListNode node;
    node.kind = LayoutNode::kListBox;
    node.x = 10;
    node.y = 20;
    node.width = 240;
    node.height = 200;
    node.firstValue = 5;
    node.secondValue = 0;
    list->ApplyLayout(&node);
    for (int i = 0; i < 12; ++i) list->AddRow({"row " + std::to_string(i)});
    list->Relayout(false);
    list->SelectRow(0);
    // Orange pixels (the kit's shaded selected look: strong red, little
    // blue; the normal look and the window are pale) along the line 20
    // pixels into the list, across the rows' width.
    const auto orange = [&ui] {
        int n = 0;
        for (int x = 20; x < 220; ++x) {
            const uint32_t p = ui.Pixel(x, 40);
            const uint32_t red = p & 0xFFu;
            const uint32_t blue = (p >> 16) & 0xFFu;
            n += red >= 0xC0 && blue <= 0x90 ? 1 : 0;
        }
        return n;
    };
    ui.Then([&](UiHarness& h) {
        dialog.InvalidateSelf();
        h.Update();
        EXPECT_GT(orange(), 150);
    });
    ui.Press(60, 60).Drag(60, 80).Drag(60, 100).Then([&](UiHarness& h) {
        EXPECT_EQ(list->Rows()[0]->Y(), 40);
        EXPECT_EQ(orange(), 0) << "the list's own frame shows above the row";
        h.SaveScene("\\list-drag.png");
    });
    ui.Release(60, 100).Wait(20).Then([&](UiHarness& h) {
        EXPECT_FALSE(list->IsMoving());
        EXPECT_EQ(list->Rows()[0]->Y(), 0);
        EXPECT_GT(orange(), 150);
        h.SaveScene("\\list-sprung.png");
        dialog.Close();
    });
    ui.Run(dialog);
    for (const char* scene : {"list-drag.png", "list-sprung.png"}) {
        EXPECT_TRUE(std::filesystem::exists(kit.Root().HostPath(std::string("\\") + scene)))
            << scene;
    }
}

}  // namespace
