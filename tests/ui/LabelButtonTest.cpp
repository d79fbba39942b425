// Label buttons through the headless window: state texts cycled by taps,
// the press machine's codes, stray releases, the nine-piece frame layout and
// what is painted in each state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutNode.h"
#include "ui/NinePieces.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = Rgba(255, 0, 0);
constexpr uint32_t kBlue = Rgba(0, 0, 255);
constexpr uint32_t kBlack = Rgba(0, 0, 0);

BitmapHandle Solid(int width, int height, uint32_t colour) {
    auto* b = new Bitmap(width, height);
    std::fill(b->Pixels(), b->Pixels() + size_t(width) * height, colour);
    return BitmapHandle(b, true);
}

// Nine solid pieces: edges `border` thick, the centre in its own colour.
void SetFrame(NinePieceImages& frame, int border, uint32_t edge, uint32_t centre) {
    for (size_t i = 0; i < 9; ++i) {
        frame[i].Release();
        frame[i] = Solid(border, border, i == 4 ? centre : edge);
    }
}

class LabelButtonTest : public UiHarnessTest {
protected:
    // A visible button at (5, 5) sized 30 x 20 in the dialog.
    LabelButton* Add(Dialog& d, const std::string& text = "") {
        auto* button = new LabelButton(text, 1, "b");
        button->SetRect({5, 5, 30, 20});
        button->SetVisible(true);
        d.AddChild(button);
        button->AddListener(&log_);
        return button;
    }
    CodeLog log_;
};

TEST_F(LabelButtonTest, TapsCycleTheStateTextsAndEachOneClicks) {
    Dialog d("d");
    LabelButton* button = Add(d);
    button->AddStateText("first");
    button->AddStateText("second");
    button->AddStateText("third");
    std::vector<std::string> shown{button->TextLabel()->Text()};
    auto note = [&](UiHarness&) { shown.push_back(button->TextLabel()->Text()); };
    for (int i = 0; i < 3; ++i) ui.Tap(10, 10).Then(note);
    ui.Then([&](UiHarness&) {
        button->SetState(3);  // the count: ignored
        note(ui);
        button->SelectStateText("third");
        note(ui);
        button->SelectStateText("none");
        note(ui);
        d.Close();
    });
    ui.Run(d);
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", "third", "first", "first",
                                               "third", "third"}));
    EXPECT_EQ(log_.codes, "1 1 1");
    EXPECT_EQ(button->GetStateText(), "third");
}

TEST_F(LabelButtonTest, OnlyAReleaseThatCompletesAPressMovesTheStateOn) {
    const struct {
        const char* name;
        const char* script;  // d: down on it, u: up on it, o: down outside, m: move onto it
        int state;
        const char* codes;
    } cases[] = {
        {"a tap", "du", 1, "1"},
        {"a stray release (pressed down elsewhere)", "u", 0, ""},
        {"a drag ending over it", "omu", 0, ""},
        {"no states: clicks, nothing cycles", "du", -1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d("d");
        LabelButton* button = Add(d, "own");
        if (c.state != -1) {
            button->AddStateText("Snd on");
            button->AddStateText("Snd off");
        }
        log_.codes.clear();
        for (const char* s = c.script; *s; ++s) {
            if (*s == 'd') ui.Press(10, 10);
            if (*s == 'u') ui.Release(10, 10);
            if (*s == 'o') ui.Press(38, 28);
            if (*s == 'm') ui.Drag(10, 10);
        }
        ui.Then([&](UiHarness&) { d.Close(); });
        ui.Run(d);
        EXPECT_EQ(button->CurrentState(), std::max(c.state, 0));
        // The own text stays until a state is chosen.
        EXPECT_EQ(button->TextLabel()->Text(), c.state == 1 ? "Snd off" : "own");
        EXPECT_EQ(log_.codes, c.codes);
    }
}

TEST_F(LabelButtonTest, LongPressSendsTheButtonCodesAndTheReleaseStillCycles) {
    Dialog d("d");
    LabelButton* button = Add(d);
    button->AddStateText("a");
    button->AddStateText("b");
    button->SetLongPress(true);
    ui.Press(10, 10).Wait(49).Release(10, 10).Then([&](UiHarness&) { d.Close(); });
    ui.Run(d);
    EXPECT_EQ(log_.codes, "3 2 4 1");
    EXPECT_EQ(button->GetStateText(), "b");
    EXPECT_FALSE(ui.Captured());
}

TEST_F(LabelButtonTest, FramePiecesFollowTheBordersAndAnIncompleteFrameKeepsThem) {
    LabelButton button("", 1, "b");
    SetFrame(button.NormalImages(), 10, kBlack, kWhite);
    button.SetRect({0, 0, 100, 40});
    EXPECT_EQ(button.GetBorderSize(), (UiSize{20, 20}));
    const UiRect centre = button.PieceRects()[4];
    EXPECT_EQ(centre.x, 10);
    EXPECT_EQ(centre.y, 10);
    EXPECT_EQ(centre.width, 80);
    EXPECT_EQ(centre.height, 20);
    EXPECT_EQ(button.PieceRects()[8].x, 90);

    button.NormalImages()[1].Release();  // no top piece
    button.SetRect({0, 0, 60, 30});
    EXPECT_EQ(button.GetBorderSize(), (UiSize{0, 0}));
    EXPECT_EQ(button.PieceRects()[4].width, 80) << "the old rectangles stay";
}

TEST_F(LabelButtonTest, EachStatePaintsItsFrameAndStateImageWithoutFallback) {
    Dialog d("d");
    LabelButton* button = Add(d);
    SetFrame(button->NormalImages(), 4, kBlack, kWhite);
    button->LoadPressedImages(-1);  // no skin: empty pieces
    BitmapHandle normal = Solid(6, 6, kRed);
    BitmapHandle disabled = Solid(6, 6, kBlue);
    BitmapHandle pressed;  // none
    button->AddStateImages(normal, disabled, pressed);
    button->SetStateImagePlacement(1 | 8);  // image at (0, 0) of the button
    button->SetRect({5, 5, 30, 20});
    std::vector<uint32_t> seen;
    auto probe = [&](UiHarness& h) {
        d.InvalidateSelf();
        h.Update();
        seen.push_back(h.Pixel(6, 6));    // the state image
        seen.push_back(h.Pixel(20, 24));  // the bottom edge
        seen.push_back(h.Pixel(20, 15));  // the centre
    };
    ui.Then(probe).Press(20, 15).Then(probe).Release(20, 15).Then([&](UiHarness& h) {
        button->SetEnabled(false);
        probe(h);
        d.Close();
    });
    ui.Run(d);
    EXPECT_EQ(seen, (std::vector<uint32_t>{kRed, kBlack, kWhite,      // normal
                                           kWhite, kWhite, kWhite,    // pressed: nothing
                                           kBlue, kWhite, kWhite}));  // disabled, no frame
    EXPECT_EQ(log_.codes, "1");
}

TEST_F(LabelButtonTest, ADisabledButtonIgnoresTapsAndDoesNotCycle) {
    Dialog d("d");
    LabelButton* button = Add(d);
    button->AddStateText("a");
    button->AddStateText("b");
    button->SetEnabled(false);
    ui.Tap(10, 10).Then([&](UiHarness&) { d.Close(); });
    ui.Run(d);
    EXPECT_EQ(log_.codes, "");
    EXPECT_EQ(button->GetStateText(), "a");
}

// The grey over a disabled button without a greyed frame of its own lies
// where its frame does: a clear pixel of a corner piece (the outside of a
// rounded corner) keeps the ground, as does what the clip leaves out; a
// frame missing a piece is greyed over its whole box.
TEST(DisabledVeilTest, TheVeilFollowsTheFramesPiecesInsideTheClip) {
    constexpr uint32_t kGround = Rgba(0, 128, 0);
    NinePieceImages frame;
    SetFrame(frame, 4, kRed, kBlue);
    auto* corner = new Bitmap(4, 4);
    std::fill(corner->Pixels(), corner->Pixels() + 16, kRed);
    corner->Pixels()[0] = 0;
    frame[0].Release();
    frame[0] = BitmapHandle(corner, true);
    const NinePieceRects rects = LayOutPieces(BordersOf(frame), 12, 12);
    Bitmap target(16, 16);
    const auto veil = [&](const UiRect& clip) {
        std::fill(target.Pixels(), target.Pixels() + 16 * 16, kGround);
        VeilDisabledFrame(target, frame, rects, {2, 2}, {12, 12}, clip);
    };
    const auto at = [&](int x, int y) { return target.Pixels()[y * 16 + x]; };

    veil({0, 0, 16, 16});
    EXPECT_EQ(at(2, 2), kGround) << "the clear corner pixel";
    for (const auto& [x, y] : {std::pair{3, 2}, {2, 3}, {8, 8}, {13, 13}, {13, 2}})
        EXPECT_NE(at(x, y), kGround) << x << "," << y;
    EXPECT_EQ(at(1, 1), kGround) << "outside the box";
    EXPECT_EQ(at(14, 14), kGround) << "outside the box";

    veil({0, 0, 8, 16});
    EXPECT_NE(at(5, 8), kGround);
    EXPECT_EQ(at(10, 8), kGround) << "outside the clip";

    frame[4].Release();
    veil({0, 0, 16, 16});
    EXPECT_NE(at(2, 2), kGround) << "a frame without its centre veils the whole box";
    EXPECT_NE(at(8, 8), kGround);
}

class LabelButtonKitTest : public UiHarnessTest {
protected:
    KitUi kit{320, 240};
};

TEST_F(LabelButtonKitTest, AFrameButtonNodeGivesFramesCaptionTextsAndStateImages) {
    LayoutFrameButtonNode node;
    node.kind = LayoutNode::kFrameButton;
    node.width = 100;
    node.height = 40;
    node.orientation = 226;  // normal frame 226-234 (12-pixel pieces)
    node.value = 244;
    node.spacing = 235;
    node.values[0] = 2022;      // caption font
    node.values[1] = 7;         // caption "Information"
    node.values[2] = -4;        // text offset x (counts as 0)
    node.values[3] = 2;         // text offset y
    node.values[4] = 2 | 0x10;  // text alignment
    node.values[5] = 2026;      // text font
    node.values[6] = 4;         // state image on the right
    node.listA = {3, -1, 12};   // "Maps", "GPS"
    node.listB = {548, 549, 550, 551, 549, 550};
    LabelButton button("", 1, "b");
    button.SetVisible(true);
    button.ApplyLayout(&node);
    EXPECT_EQ(button.GetBorderSize(), (UiSize{24, 24}));
    EXPECT_EQ(button.Caption()->Text(), "Information");
    EXPECT_EQ(button.Caption()->SkinFontId(), 2022);
    EXPECT_EQ(button.StateCount(), 2);
    EXPECT_EQ(button.TextLabel()->Text(), "Maps");
    EXPECT_EQ(button.TextLabel()->SkinFontId(), 2026);
    EXPECT_EQ(button.TextLabel()->TextAlignment(), 2 | 0x10);
    EXPECT_EQ(button.StateImageOffset().x, 100 - 16);
    // The caption takes the top line narrowed by the image, the text the rest.
    const int captionHeight = button.Caption()->Height();
    EXPECT_EQ(button.Caption()->Width(), 100 - 16);
    EXPECT_EQ(button.TextLabel()->Rect().y, 2 + captionHeight);
    EXPECT_EQ(button.TextLabel()->Width(), 100 - 16);
    button.SetState(1);
    EXPECT_EQ(button.TextLabel()->Text(), "GPS");
}

}  // namespace
