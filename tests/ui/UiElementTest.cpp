// The element tree: placement, sizes, routing with the hover element,
// painting order, invalidation, name tables and listeners, run in a
// headless window where a dialog is needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/StackPanel.h"
#include "ui/UiElement.h"

namespace {

using Log = std::vector<std::string>;

// An element that fills its clip with one colour and notes the pointer
// events it gets; it takes them when `takes` is set.
struct Block : UiElement {
    Block(Log& log, std::string name, UiRect rect, uint32_t colour = 0, bool takes = true)
        : UiElement(std::move(name)), log(log), colour(colour), takes(takes) {
        SetRect(rect);
        SetVisible(true);
    }
    ~Block() override { log.push_back(Name() + " gone"); }
    int OnPointerDown(int, int x, int y) override { return Note("down", x, y); }
    int OnPointerUp(int, int x, int y) override { return Note("up", x, y); }
    int OnPointerMove(int, int, int) override { return takes ? 1 : 0; }
    int OnPointerEnter(int) override { return Note("enter"); }
    int OnPointerLeave(int) override { return Note("leave"); }
    void OnPostedMessage(int code) override {
        log.push_back(Name() + " posted " + std::to_string(code));
    }
    void Paint(Bitmap& target, const UiRect& clip) override {
        for (int y = clip.y; y < clip.y + clip.height; ++y) {
            for (int x = clip.x; x < clip.x + clip.width; ++x) {
                target.Pixels()[y * target.width + x] = colour;
            }
        }
    }
    int Note(const std::string& what, int x = -1, int y = -1) {
        log.push_back(Name() + " " + what +
                      (x < 0 ? "" : " " + std::to_string(x) + "," + std::to_string(y)));
        return takes ? 1 : 0;
    }
    Log& log;
    uint32_t colour;
    bool takes;
};

struct Recorder : ControlListener {
    explicit Recorder(Log& log, std::string name) : log(log), name(std::move(name)) {}
    void OnControlEvent(UiElement* sender, int code) override {
        log.push_back(name + " <- " + sender->Name() + " " + std::to_string(code));
    }
    Log& log;
    std::string name;
};

TEST(UiElementTest, AlignmentPlacesChildrenByTheFirstFlagOfEachAxis) {
    struct Case {
        const char* name;
        int flags;
        int x, y;
    };
    const Case cases[] = {
        {"right bottom", 4 | 32, 200, 300},
        {"centre middle", 2 | 16, 100, 150},
        {"left top", 1 | 8, 0, 0},
        {"none keeps the position", 0, 7, 9},
        {"left beats right and centre", 1 | 2 | 4, 0, 9},
        {"right beats centre", 2 | 4, 200, 9},
        {"top beats bottom", 8 | 32, 7, 0},
        {"bottom beats middle", 16 | 32, 7, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiElement parent("p");
        auto* child = new UiElement("c");
        child->SetRect({7, 9, 40, 20});
        child->SetAlignment(c.flags);
        parent.AddChild(child);
        parent.SetSize(240, 320);
        EXPECT_EQ(child->X(), c.x);
        EXPECT_EQ(child->Y(), c.y);
    }
    // Centring truncates toward zero, also for a child wider than its parent.
    UiElement parent("p");
    auto* child = new UiElement("c");
    child->SetRect({0, 0, 15, 15});
    child->SetAlignment(2 | 16);
    parent.AddChild(child);
    parent.SetSize(10, 20);
    EXPECT_EQ(child->X(), -2);
    EXPECT_EQ(child->Y(), 2);
}

TEST(UiElementTest, SizesAreClampedAndRefusedAsDocumented) {
    UiElement e("e");
    e.SetSize(30, 40);
    e.SetSize(0, 10);
    e.SetSize(10, -1);
    EXPECT_EQ(e.GetSize(), (UiSize{30, 40}));

    e.SetMinSize(50, 0);
    e.SetMaxSize(30, 0);
    EXPECT_EQ(e.ClampSize({10, 10}).width, 30);  // the maximum is applied last
    EXPECT_EQ(e.ClampSize({40, 10}).width, 30);
    e.SetMaxSize(0, 0);
    EXPECT_EQ(e.ClampSize({10, 10}).width, 50);
    e.SetMinSize(-1, 5);  // ignored
    EXPECT_EQ(e.ClampSize({10, 1}), (UiSize{50, 1}));
    e.SetSize(20, 20);
    EXPECT_EQ(e.Width(), 50);

    UiElement a("a");
    a.SetAutoSize(true);
    a.SetSize(30, 30);
    EXPECT_EQ(a.Width(), 0);
    EXPECT_EQ(a.GetSize(), (UiSize{0, 0}));
}

TEST(UiElementTest, AutoSizeCountsAlignedChildrenFromTheParentsEdge) {
    struct Case {
        const char* name;
        int flags;
        int width;
    };
    const Case cases[] = {{"aligned right", 4, 20}, {"placed by hand", 0, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiElement parent("p");
        auto* child = new UiElement("c");
        child->SetRect({100, 5, 20, 10});
        child->SetAlignment(c.flags);
        parent.AddChild(child);  // hidden children count too
        parent.SetAutoSize(true);
        EXPECT_EQ(parent.Width(), c.width);
        EXPECT_EQ(parent.Height(), 15);
    }
}

TEST(UiElementTest, StackPanelLaysChildrenOutWithSpacingAfterEach) {
    struct Case {
        const char* name;
        int orientation;
        UiSize size;
        int lastX, lastY;
    };
    const Case cases[] = {{"row", StackPanel::kRow, {135, 12}, 80, 0},
                          {"column", StackPanel::kColumn, {50, 41}, 0, 29},
                          {"other values stack in a column", -1, {50, 41}, 0, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StackPanel panel("", -1, c.orientation, "bar");
        panel.SetSpacing(5);
        UiElement* last = nullptr;
        for (int w : {30, 40, 50}) {
            last = new UiElement("");
            last->SetSize(w, w == 40 ? 12 : 7);
            panel.AddChild(last);
        }
        EXPECT_EQ(panel.Width(), c.size.width);
        EXPECT_EQ(panel.Height(), c.size.height);
        EXPECT_EQ(last->X(), c.lastX);
        EXPECT_EQ(last->Y(), c.lastY);
    }
}

class UiTreeTest : public UiHarnessTest {};

TEST_F(UiTreeTest, TheLaterOfOverlappingChildrenPaintsOnTopAndTakesTheTap) {
    Dialog d;
    auto* first = new Block(log, "first", {0, 0, 20, 20}, Rgba(255, 0, 0));
    auto* second = new Block(log, "second", {10, 10, 20, 20}, Rgba(0, 0, 255));
    d.AddChild(first);
    d.AddChild(second);
    ui.Tap(15, 15).Then([](UiHarness& h) { h.TopDialog()->Close(); });
    ui.Run(d);
    EXPECT_EQ(log, (Log{"second down 15,15", "second up 15,15"}));
    EXPECT_EQ(ui.Pixel(15, 15), Rgba(0, 0, 255));
    EXPECT_EQ(ui.Pixel(5, 5), Rgba(255, 0, 0));
    EXPECT_EQ(ui.Pixel(35, 5), Rgba(255, 255, 255));  // the dialog's white
}

TEST_F(UiTreeTest, HandlersGetTheirParentsCoordinatesAndUnhandledEventsBubble) {
    Dialog d;
    auto* outer = new Block(log, "outer", {10, 10, 20, 20});
    auto* inner = new Block(log, "inner", {5, 5, 10, 10}, 0, false);
    outer->AddChild(inner);
    d.AddChild(outer);
    ui.Tap(20, 20).Tap(12, 12).Then([](UiHarness& h) { h.TopDialog()->Close(); });
    ui.Run(d);
    EXPECT_EQ(log, (Log{"inner down 10,10", "outer down 20,20", "inner up 10,10", "outer up 20,20",
                        "outer down 12,12", "outer up 12,12"}));
}

TEST_F(UiTreeTest, AHeldPointerEntersAndLeavesAndAFreeMoveForgetsTheHover) {
    Dialog d;
    auto* a = new Block(log, "a", {0, 0, 10, 10});
    auto* b = new Block(log, "b", {20, 0, 10, 10});
    d.AddChild(a);
    d.AddChild(b);
    Dialog::Push(&d);
    ui.Down(5, 5);
    ui.Move(1, 6, 6);
    ui.Move(1, 7, 7);  // still over a: no new enter
    ui.Move(1, 25, 5);
    EXPECT_EQ(UiElement::HoverElement(), b);
    ui.Move(0, 5, 5);
    EXPECT_EQ(UiElement::HoverElement(), nullptr);
    EXPECT_EQ(log, (Log{"a down 5,5", "a enter", "a leave", "b enter"}));
    ui.Move(1, 25, 5);
    d.RemoveChild(b);
    delete b;  // the hover element goes away with it
    EXPECT_EQ(UiElement::HoverElement(), nullptr);
}

TEST_F(UiTreeTest, InvalidationRepaintsTheElementsScreenRectangleOnly) {
    Dialog d;
    auto* outer = new Block(log, "outer", {10, 10, 20, 15}, Rgba(0, 255, 0));
    auto* inner = new Block(log, "inner", {5, 5, 4, 4}, Rgba(0, 0, 255));
    outer->AddChild(inner);
    d.AddChild(outer);
    Dialog::Push(&d);
    ui.Update();
    ui.Fill(0);
    inner->InvalidateSelf();
    ui.Update();
    EXPECT_EQ(ui.Pixel(15, 15), Rgba(0, 0, 255));
    EXPECT_EQ(ui.Pixel(18, 18), Rgba(0, 0, 255));
    EXPECT_EQ(ui.Pixel(14, 14), 0u);
    EXPECT_EQ(ui.Pixel(19, 19), 0u);

    // A detached tree invalidates nothing; a part outside the element is cut.
    d.Detach(true);
    inner->InvalidateSelf();
    d.Attach(true);
    inner->Invalidate({3, 3, 100, 100});
    ui.Update();
    EXPECT_EQ(ui.Pixel(15, 15), Rgba(0, 0, 255));
    EXPECT_EQ(ui.Pixel(13, 13), 0u);
}

// Texts told again unchanged (the guidance tells its panels theirs at every
// position update) paint nothing; a changed text paints its element.
TEST_F(UiTreeTest, OnlyAChangedTextPaintsItsElementAgain) {
    // Laid out again at a new text, as a label is.
    struct TextBlock : Block {
        using Block::Block;
        void OnTextChanged() override { Relayout(false); }
    };
    Dialog d;
    auto* block = new TextBlock(log, "block", {10, 10, 20, 15}, Rgba(0, 255, 0));
    block->SetText("12 km");
    d.AddChild(block);
    Dialog::Push(&d);
    ui.Update();
    struct Case {
        const char* text;
        bool painted;
    };
    for (const Case& c : {Case{"12 km", false}, Case{"11 km", true}, Case{"11 km", false},
                          Case{"", true}, Case{"", false}}) {
        ui.Fill(0);
        block->SetText(c.text);
        ui.Update();
        EXPECT_EQ(block->Text(), c.text);
        EXPECT_EQ(ui.Pixel(15, 15), c.painted ? Rgba(0, 255, 0) : 0u) << '"' << c.text << '"';
    }
}

TEST_F(UiTreeTest, NameTablesFindHandedOnChildrenWhileTheyLive) {
    UiElement parent("parent");
    UiElement other("other");
    auto* child = new Block(log, "child", {0, 0, 1, 1});
    Recorder heard(log, "listener");
    child->AddListener(&heard);
    ASSERT_EQ(parent.AddChild(child), 1);
    ASSERT_EQ(other.AddChild(child), 1);  // handed on
    EXPECT_EQ(parent.FindChild("child"), child);
    EXPECT_EQ(other.FindChild("child"), child);
    EXPECT_TRUE(parent.Children().empty());
    EXPECT_EQ(child->Parent(), &other);
    EXPECT_EQ(parent.RemoveChild(child), 0);  // not a child any more
    EXPECT_EQ(parent.FindChild(""), nullptr);
    EXPECT_EQ(parent.FindChild("nobody"), nullptr);

    // Removing neither deletes nor notifies.
    ASSERT_EQ(other.RemoveChild(child), 1);
    EXPECT_EQ(log, Log{});
    other.AddChild(child);
    delete child;  // its owner deletes it without unlinking first
    EXPECT_EQ(log, Log{"child gone"});
    EXPECT_EQ(parent.FindChild("child"), nullptr);
    EXPECT_EQ(other.FindChild("child"), nullptr);
}

TEST_F(UiTreeTest, ALaterChildOfTheSameNameTakesTheEntryAndOwnersDeleteTheirChildren) {
    auto* parent = new UiElement("parent");
    UiElement keeper("keeper");
    auto* a = new Block(log, "x", {0, 0, 1, 1});
    auto* b = new Block(log, "x", {0, 0, 1, 1});
    parent->AddChild(a);
    parent->AddChild(b);
    EXPECT_EQ(parent->FindChild("x"), b);
    keeper.AddChild(a);
    delete parent;  // deletes b; a lives on in keeper
    EXPECT_EQ(log, Log{"x gone"});
    EXPECT_EQ(keeper.FindChild("x"), a);
    EXPECT_EQ(a->Parent(), &keeper);
    EXPECT_EQ(keeper.AddChild(nullptr), 0);
}

TEST_F(UiTreeTest, BringToFrontPaintsAndHitsLast) {
    UiElement parent("p");
    auto* a = new UiElement("a");
    auto* b = new UiElement("b");
    parent.AddChild(a);
    parent.AddChild(b);
    a->BringToFront();
    EXPECT_EQ(parent.Children(), (std::vector<UiElement*>{b, a}));
    EXPECT_EQ(parent.FindChild("a"), a);
}

TEST_F(UiTreeTest, ListenersHearEventsInOrderOncePerRegistration) {
    UiElement e("button");
    Recorder one(log, "one"), two(log, "two");
    e.AddListener(&one);
    e.AddListener(&two);
    e.AddListener(&one);
    e.AddListener(nullptr);
    e.NotifyListeners(&e, 1);
    e.RemoveListener(&one);
    e.NotifyListeners(&e, 2);
    EXPECT_EQ(log, (Log{"one <- button 1", "two <- button 1", "one <- button 1", "two <- button 2",
                        "one <- button 2"}));
}

TEST_F(UiTreeTest, MessagesPostedToAnElementGoWithIt) {
    Dialog d;
    auto* parent = new Block(log, "parent", {0, 0, 10, 10});
    auto* kept = new Block(log, "kept", {0, 0, 5, 5});
    auto* doomed = new Block(log, "doomed", {0, 0, 5, 5});
    parent->AddChild(kept);
    parent->AddChild(doomed);
    d.AddChild(parent);
    ui.Then([&](UiHarness&) {
          EXPECT_EQ(doomed->PostMessage(1, doomed), 1);
          EXPECT_EQ(kept->PostMessage(100, kept), 1);
          EXPECT_EQ(kept->PostMessage(0, kept), 0);
          EXPECT_EQ(kept->PostMessage(101, kept), 0);
          parent->RemoveChild(doomed);
          delete doomed;
      })
        .Wait(1)
        .Then([&](UiHarness&) { d.Close(); });
    ui.Run(d);
    EXPECT_EQ(log, (Log{"doomed gone", "kept posted 100"}));
}

}  // namespace
