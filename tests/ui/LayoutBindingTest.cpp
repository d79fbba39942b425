// Layout nodes applied to element trees: placement by kind, the tool bar's
// own values, a dialog's reference across reloads, and a dialog bound to its
// block on a headless window.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "graphics/BitmapHandle.h"
#include "graphics/ByteBuffer.h"
#include "graphics/ImageDecoders.h"
#include "platform/clock.h"
#include "support/Pixels.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutNode.h"
#include "ui/StackPanel.h"
#include "ui/UiElement.h"

namespace {

// Checks the step from parsed layout nodes to live elements. Read fills the global
// LoadedLayoutTable from a text, Node picks a control out of it, and ApplyLayout moves an element
// to it; the dialog tests leave that last step to Dialog itself, which looks up the block by its
// own name. Each reload replaces the nodes, so node pointers must not be kept across a Read, and
// dialogs have to be bound again afterwards. Swatches of plain colour make the result visible in
// pixels as well as in rectangles.
void Read(const std::string& text, int32_t width, int32_t height) {
    ByteBuffer buffer(text.data(), int32_t(text.size()));
    ReadLayoutText(buffer, width, height);
}

// Null when the dialog is not loaded or has no such child. The table owns the node, so the pointer
// is good until the next Read or FreeLayouts.
const LayoutNode* Node(const std::string& dialog, const std::string& name) {
    auto it = LoadedLayoutTable.find(dialog);
    return it == LoadedLayoutTable.end() ? nullptr : it->second->FindChild(name);
}

std::string Rect(const UiElement* e) {
    return std::to_string(e->X()) + "," + std::to_string(e->Y()) + " " +
           std::to_string(e->Width()) + "x" + std::to_string(e->Height());
}

// A visible element of one colour.
struct Swatch : UiElement {
    Swatch(std::string name, UiRect rect, uint32_t colour)
        : UiElement(std::move(name)), colour(colour) {
        SetRect(rect);
        SetVisible(true);
    }
    // Fills exactly the clip it is given, without checking it against the element or the bitmap,
    // so the pixels show what area the window passed down.
    void Paint(Bitmap& target, const UiRect& clip) override {
        for (int y = clip.y; y < clip.y + clip.height; ++y) {
            for (int x = clip.x; x < clip.x + clip.width; ++x) {
                target.Pixels()[y * target.width + x] = colour;
            }
        }
    }
    uint32_t colour;
};

class LayoutBindingTest : public ::testing::Test {
protected:
    // The table is global; without this a test could find dialogs left by the one before.
    ~LayoutBindingTest() override { FreeLayouts(); }
};

// The inner label has the same numbers in each container, so a difference in the results comes
// from the container's kind alone.
constexpr char kKinds[] =
    "DIALOG D\nBEGIN\n"
    "BOX Box,10,20,100,50,0,0\nBEGIN\n  LABEL Inner,1,2,30,40,-1,0\nEND\n"
    "MAPVIEW Map,10,20,100,50,0,0\nBEGIN\n  LABEL Inner,1,2,30,40,0,0\nEND\n"
    "BUTTON Button,10,20,100,50,0,0\nBEGIN\n  LABEL Inner,1,2,30,40,0,0\nEND\n"
    "FRAMELABELBUTTON Frame,10,20,100,50,0,0\nBEGIN\n  LABEL Inner,1,2,30,40,0,0\nEND\n"
    "LABEL Label,5,6,70,80,-1,0\n"
    "LABEL Flat,5,6,0,80,0,0\n"
    "END\n";

TEST_F(LayoutBindingTest, NodesPlaceElementsAndContainersPassTheirChildrenOn) {
    Read(kKinds, 320, 240);
    // Shared by the element and both children: whatever a case leaves alone still reads 3,3 9x9.
    const UiRect before{3, 3, 9, 9};
    const struct {
        const char* name;
        const char* node;  // none: no node
        bool autoSize;
        UiSize maxSize;
        const char* placed;
        const char* inner;  // the child named "Inner"
    } cases[] = {
        {"BOX places its children by name", "Box", false, {}, "10,20 100x50", "1,2 30x40"},
        {"FRAMEBUTTON kind passes children on", "Frame", false, {}, "10,20 100x50", "1,2 30x40"},
        {"MAPVIEW passes nothing on", "Map", false, {}, "10,20 100x50", "3,3 9x9"},
        {"BUTTON passes nothing on", "Button", false, {}, "10,20 100x50", "3,3 9x9"},
        // Under auto-size the element keeps sizing itself to its children.
        {"auto-size moves only", "Label", true, {}, "5,6 12x12", "3,3 9x9"},
        {"width 0 moves only", "Flat", false, {}, "5,6 9x9", "3,3 9x9"},
        {"size clamped to the maximum", "Label", false, {20, 30}, "5,6 20x30", "3,3 9x9"},
        {"no node changes nothing", nullptr, false, {}, "3,3 9x9", "3,3 9x9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiElement element("E");
        element.SetRect(before);
        // Starts at a value other than 0, so that a node resetting the alignment can be told from
        // no node at all.
        element.SetAlignment(UiElement::kAlignRight);
        // The rows with {} pass 0 by 0, which sets no limit: 100x50 comes through whole, while a
        // limit of 20x30 cuts 70x80 down.
        element.SetMaxSize(c.maxSize.width, c.maxSize.height);
        auto* inner = new UiElement("Inner");
        inner->SetRect(before);
        auto* other = new UiElement("Other");
        other->SetRect(before);
        element.AddChild(inner);
        element.AddChild(other);
        // The children end at 3 + 9 = 12 both ways, which gives the 12x12 expected of the
        // auto-sized element in place of the node's 70x80.
        element.SetAutoSize(c.autoSize);
        element.ApplyLayout(c.node ? Node("D", c.node) : nullptr);
        EXPECT_EQ(Rect(&element), c.placed);
        EXPECT_EQ(element.Alignment(), c.node ? 0 : UiElement::kAlignRight) << "-1 reads as none";
        EXPECT_EQ(Rect(inner), c.inner);
        EXPECT_EQ(Rect(other), "3,3 9x9") << "no node of its name";
    }
}

TEST_F(LayoutBindingTest, AToolBarTakesOrientationAndSpacingOnlyFromAToolbarNode) {
    Read(
        "DIALOG D\nBEGIN\n"
        "TOOLBAR Row,0,0,1,1,0,0,1,0,5\n"
        "TOOLBAR Default,0,0,1,1,0,0\n"
        "BOX Box,0,0,1,1,0,0,1,0,5\n"
        "TOOLBAR Huge,0,0,1,1,0,0,1,0,2147483647\n"
        "END\n",
        320, 240);
    const struct {
        const char* node;
        int orientation;
        int spacing;
        // Spacing counts once per child, the last included: in a row 30 + 40 + 2 * 5 = 80 wide and
        // as high as the higher child, 20. In a column the heights add up, 10 + 20 = 30, and the
        // width is the larger, 40.
        UiSize size;
    } cases[] = {
        {"Row", StackPanel::kRow, 5, {80, 20}},
        {"Default", StackPanel::kColumn, 0, {40, 30}},
        {"Box", StackPanel::kRow, 1, {72, 20}},  // another kind: the panel keeps its values
        {"Huge", StackPanel::kRow, 2147483647, {1 << 24, 20}},  // the sum stays bounded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        StackPanel bar("", -1, StackPanel::kRow, "Bar");
        // Differs from both the node's 5 and the default 0, so it shows whether the bar's own
        // spacing was kept.
        bar.SetSpacing(1);
        auto* a = new UiElement("a");
        a->SetRect({0, 0, 30, 10});
        auto* b = new UiElement("b");
        b->SetRect({0, 0, 40, 20});
        bar.AddChild(a);
        bar.AddChild(b);
        bar.ApplyLayout(Node("D", c.node));
        EXPECT_EQ(bar.Orientation(), c.orientation);
        EXPECT_EQ(bar.Spacing(), c.spacing);
        EXPECT_EQ(bar.GetSize(), c.size);
    }
}

TEST_F(LayoutBindingTest, AReferenceKeepsItsNodeUntilTheLayoutsAreReloaded) {
    Read("DIALOG A\nBEGIN\nEND\n", 320, 240);
    DialogLayoutRef ref("A");
    // Naming a block does not look it up; the node is there only after Resolve.
    EXPECT_EQ(ref.Node(), nullptr);
    ASSERT_EQ(ref.Resolve(), 1);
    const LayoutGroupNode* a = LoadedLayoutTable.at("A").get();
    EXPECT_EQ(ref.Node(), a);

    ref.SetName("Missing");
    EXPECT_EQ(ref.Resolve(), 0);
    EXPECT_EQ(ref.Node(), a) << "not found: the node stays";

    Read("DIALOG A\nBEGIN\nEND\n", 320, 240);
    EXPECT_EQ(ref.Node(), nullptr) << "reloaded: the old node is gone";
    // The name is still \"Missing\", and after the reload there is no earlier node left to fall
    // back on.
    EXPECT_EQ(ref.Resolve(), 0);
    EXPECT_EQ(ref.Node(), nullptr);
    ref.SetName("A");
    EXPECT_EQ(ref.Resolve(), 1);
    EXPECT_EQ(ref.Node(), LoadedLayoutTable.at("A").get());
}

class LayoutDialogTest : public LayoutBindingTest {
protected:
    // The order of these members matters: the manual clock is installed before the harness is
    // built and stays until the harness is gone.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui{320, 240};
};

// A dialog with a view box whose elements the code puts at one place; the
// layout moves the ones it names.
struct PlacedDialog : Dialog {
    explicit PlacedDialog(const std::string& name) : Dialog(name, true) {}
    // The children must exist before the layout is applied, because it finds them by name. The
    // positions given here last only for elements the layout does not name.
    int OnCreate() override {
        AddChild(new Swatch("OK", {0, 0, 10, 10}, Rgba(255, 0, 0)));
        AddChild(new Swatch("Back", {0, 200, 40, 40}, Rgba(0, 0, 255)));
        auto* box = new Swatch("Box", {0, 0, 10, 10}, Rgba(0, 255, 0));
        box->AddChild(new Swatch("Inside", {0, 0, 5, 5}, Rgba(0, 0, 0)));
        AddChild(box);
        return 0;
    }
};

TEST_F(LayoutDialogTest, ADialogIsPlacedFromItsBlockWhenItIsPushed) {
    TempDeviceRoot root;
    // Against 320x240, OK lands at 320 - 80 = 240 and 240 - 40 = 200. Box gets 80,60 160x120, and
    // Inside takes its percentages from Box: half of 160 and of 120 is 80,60.
    Read(
        "DIALOG Placed\nBEGIN\n"
        "LABELBUTTON OK,100p-80,100p-40,80,40,0,0\n"
        "BOX Box,25p,25p,50p,50p,0,0\nBEGIN\n  BOX Inside,50p,50p,20,10,0,0\nEND\n"
        "END\n",
        320, 240);
    PlacedDialog dialog("Placed");
    // Queued before Run, so that the dialog is closed from inside its own run.
    ui.Then([](UiHarness& h) { h.TopDialog()->Close(); });
    ui.Run(dialog);
    UiElement* ok = UiHarness::Find(&dialog, "OK");
    UiElement* back = UiHarness::Find(&dialog, "Back");
    UiElement* inside = UiHarness::Find(&dialog, "Box/Inside");
    // Rect reads through these pointers without a check.
    ASSERT_TRUE(ok && back && inside);
    EXPECT_EQ(Rect(ok), "240,200 80x40");
    EXPECT_EQ(Rect(back), "0,200 40x40") << "not named by the layout";
    EXPECT_EQ(Rect(UiHarness::Find(&dialog, "Box")), "80,60 160x120");
    EXPECT_EQ(Rect(inside), "80,60 20x10");

    ui.SaveScene("\\placed.png");
    BitmapHandle saved;
    LoadBitmapFile(saved, "\\placed.png", nullptr);
    ASSERT_FALSE(saved.IsEmpty());
    const uint32_t* pixels = saved.Get()->Pixels();
    // Drops the top byte, so only the three colour channels are compared.
    const auto at = [pixels](int x, int y) { return pixels[y * 320 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(300, 220), Rgba(255, 0, 0) & 0xFFFFFFu) << "OK";
    EXPECT_EQ(at(20, 220), Rgba(0, 0, 255) & 0xFFFFFFu) << "Back";
    EXPECT_EQ(at(100, 70), Rgba(0, 255, 0) & 0xFFFFFFu) << "Box";
    // Inside is relative to its parent: 80 + 80 = 160 and 60 + 60 = 120, so its 20x10 area covers
    // this point.
    EXPECT_EQ(at(165, 125), 0u) << "Inside, at 80,60 in the box";
    EXPECT_EQ(at(5, 5), 0xFFFFFFu) << "nothing left where the code put OK";
}

TEST_F(LayoutDialogTest, EveryDialogOnTheStackIsBoundAgainAfterAReload) {
    Read("DIALOG Placed\nBEGIN\nLABELBUTTON OK,10,10,20,20,0,0\nEND\n", 320, 240);
    PlacedDialog below("Placed");
    Dialog::Push(&below);
    PlacedDialog above("Placed");
    Dialog::Push(&above);
    EXPECT_EQ(Rect(UiHarness::Find(&below, "OK")), "10,10 20x20");

    // The screen is turned as well: half of 240x320 is 120,160 and a tenth is 24x32.
    Read("DIALOG Placed\nBEGIN\nLABELBUTTON OK,50p,50p,10p,10p,0,0\nEND\n", 240, 320);
    // Read only replaces the table; this call carries the new nodes to the dialogs, the covered
    // one included.
    ui.RelayoutAllDialogs();
    EXPECT_EQ(Rect(UiHarness::Find(&below, "OK")), "120,160 24x32");
    EXPECT_EQ(Rect(UiHarness::Find(&above, "OK")), "120,160 24x32");
    // Closed from the top down, before either local dialog is destroyed.
    above.CloseModal();
    below.CloseModal();
}

}  // namespace
