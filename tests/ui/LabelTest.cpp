// Labels over real text: the Vera font and the kit skin's fonts. Labels are
// painted straight into a bitmap; what is checked is where the ink lands
// compared with a plainer rendering of the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "ui/Label.h"
#include "ui/LayoutNode.h"

namespace {

constexpr uint32_t kGrey = Rgba(128, 128, 128);

struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // inclusive
    int count = 0;
    bool operator==(const Ink&) const = default;
};

void PrintTo(const Ink& i, std::ostream* os) {
    *os << "(" << i.left << "," << i.top << ")-(" << i.right << "," << i.bottom << ") x" << i.count;
}

// Within a few steps of the colour in each channel (a fully covered pixel
// need not reach it exactly).
bool Near(uint32_t p, uint32_t colour) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((p >> shift) & 0xFF);
        const int b = int((colour >> shift) & 0xFF);
        if (std::abs(a - b) > 8) return false;
    }
    return true;
}

class Sheet {
public:
    Sheet() : bitmap_(120, 40) { Clear(); }
    void Clear() { std::fill(bitmap_.Pixels(), bitmap_.Pixels() + 120 * 40, kGrey); }
    Bitmap& Target() { return bitmap_; }
    uint32_t At(int x, int y) const { return bitmap_.Pixels()[y * 120 + x]; }
    // Bounds of the pixels near the colour (or, without one, of those that
    // differ from the background).
    Ink InkOf(bool exact = false, uint32_t colour = 0) const {
        Ink ink;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 120; ++x) {
                const uint32_t p = At(x, y);
                if (exact ? !Near(p, colour) : p == kGrey) continue;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
        }
        return ink;
    }
    std::vector<uint32_t> Column(int x) const {
        std::vector<uint32_t> c;
        for (int y = 0; y < 40; ++y) c.push_back(At(x, y));
        return c;
    }

private:
    Bitmap bitmap_;
};

// 0x00BBGGRR colours of the styles below, and the pixels they give.
constexpr int32_t kRedText = 0x0000FF;
constexpr int32_t kBlueEffect = 0xFF0000;

class LabelTest : public ::testing::Test {
protected:
    // A visible label at (x, y) sized w x h with a plain red style.
    static Label* Make(const std::string& text, UiRect rect,
                       TextStyle style = {kRedText, 0, false, false}) {
        auto* label = new Label(text, "l");
        label->SetRect(rect);
        label->SetVisible(true);
        label->SetFontDesc(style);
        return label;
    }
    void Paint(Label& label, UiRect clip = {0, 0, 120, 40}) {
        canvas.Clear();
        label.Paint(canvas.Target(), clip);
    }

    KitUi kit{320, 240};
    Sheet canvas;
};

TEST_F(LabelTest, EmptyTextPaintsNothingAndKeepsItsMeasurement) {
    std::unique_ptr<Label> label(Make("Maps", {0, 0, 100, 20}));
    const UiSize before = label->GetSize();
    EXPECT_GT(before.width, 3);
    label->SetText("");
    Paint(*label);
    EXPECT_EQ(canvas.InkOf().count, 0);
    EXPECT_EQ((UiSize{label->MeasuredWidth(), label->MeasuredHeight()}), before);
}

TEST_F(LabelTest, AlignmentMovesTheBlockAndANarrowCentredLabelStartsAtItsLeft) {
    const std::string text = "Information and more";
    std::unique_ptr<Label> plain(Make(text, {0, 0, 120, 40}));
    const UiSize block = plain->GetSize();
    ASSERT_GT(block.width, 50);
    Paint(*plain);
    const Ink at0 = canvas.InkOf();

    // In a 50-pixel centred label the block starts at the label's left and
    // is cut by the clip (the label) at its right.
    std::unique_ptr<Label> narrow(Make(text, {10, 5, 50, block.height}));
    narrow->SetTextAlignment(Label::kAlignCenter);
    Paint(*narrow, narrow->Rect());
    const Ink cut = canvas.InkOf();
    EXPECT_EQ(cut.left, at0.left + 10);
    EXPECT_EQ(cut.right, 59);

    // Middle alignment centres the font's line, its descenders included,
    // which this text lacks.
    std::unique_ptr<Label> mg(Make("Mg", {0, 0, 120, 40}));
    const int line = std::max(block.height, mg->GetSize().height);
    ASSERT_GT(line, block.height);

    // Middle-aligned in a label lower than the line: y rounds down below 0.
    std::unique_ptr<Label> low(Make(text, {0, 20, 120, 4}));
    low->SetTextAlignment(Label::kAlignMiddle);
    Paint(*low);
    const int dy = (4 - line - 1) / 2;  // negative and odd-safe: floor
    ASSERT_LT(dy, 0);
    EXPECT_EQ(canvas.InkOf().top, at0.top + 20 + dy);

    const struct {
        const char* name;
        int flags;
        int dx, dy;
    } cases[] = {
        {"none", 0, 0, 0},
        {"right bottom", Label::kAlignRight | Label::kAlignBottom, 120 - block.width,
         40 - block.height},
        {"centre middle", Label::kAlignCenter | Label::kAlignMiddle, (120 - block.width) / 2,
         (40 - line) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plain->SetTextAlignment(c.flags);
        Paint(*plain);
        const Ink ink = canvas.InkOf();
        EXPECT_EQ(ink.left, at0.left + c.dx);
        EXPECT_EQ(ink.top, at0.top + c.dy);
    }
}

// The captions of a bottom bar, middle-aligned in boxes of one height: the
// tops of their capitals (and so their baselines) are on one line whether
// or not a caption has letters below the baseline.
TEST_F(LabelTest, MiddleAlignedCaptionsShareTheirBaseline) {
    std::vector<int> tops;
    for (const char* caption : {"Back", "Map", "OK", "Lang", "Bg"}) {
        std::unique_ptr<Label> label(Make(caption, {0, 8, 120, 24}));
        label->SetTextAlignment(Label::kAlignCenter | Label::kAlignMiddle);
        Paint(*label);
        tops.push_back(canvas.InkOf().top);
    }
    EXPECT_EQ(tops, std::vector<int>(tops.size(), tops[0]));
}

TEST_F(LabelTest, ShadowAndHaloGrowTheBlockAndDrawTheirCopies) {
    std::unique_ptr<Label> label(Make("GPS", {20, 10, 60, 20}));
    const UiSize plainSize = label->GetSize();
    Paint(*label);
    const Ink plain = canvas.InkOf();

    label->SetFontDesc({kRedText, kBlueEffect, true, false});
    EXPECT_EQ(label->GetSize(), (UiSize{plainSize.width + 1, plainSize.height + 1}));
    Paint(*label);
    EXPECT_EQ(canvas.InkOf(true, Rgba(255, 0, 0)), [&] {
        label->SetFontDesc({kRedText, kBlueEffect, false, false});
        Paint(*label);
        return canvas.InkOf(true, Rgba(255, 0, 0));
    }()) << "the text itself does not move with a shadow";
    label->SetFontDesc({kRedText, kBlueEffect, true, false});
    Paint(*label);
    Ink shadow = canvas.InkOf();
    EXPECT_EQ(shadow.left, plain.left - 1);
    EXPECT_EQ(shadow.top, plain.top - 1);
    EXPECT_EQ(shadow.right, plain.right);
    EXPECT_EQ(shadow.bottom, plain.bottom);

    // The halo moves the block one pixel right and down and adds copies at
    // the four diagonals: the ink spans one more pixel on every side.
    label->SetFontDesc({kRedText, kBlueEffect, false, true});
    EXPECT_EQ(label->GetSize(), (UiSize{plainSize.width + 2, plainSize.height + 2}));
    Paint(*label);
    const Ink halo = canvas.InkOf();
    EXPECT_EQ(halo.left, plain.left);
    EXPECT_EQ(halo.top, plain.top);
    EXPECT_EQ(halo.right, plain.right + 2);
    EXPECT_EQ(halo.bottom, plain.bottom + 2);
    EXPECT_GT(canvas.InkOf(true, Rgba(0, 0, 255)).count, 0);
}

TEST_F(LabelTest, ADisabledLabelShowsTheDisabledSkinFontUnlessItKeepsItsStyle) {
    // Skin font 2026 is white on a black shadow, 16 pixels (whole pixels of
    // ink), 2023 yellow.
    std::unique_ptr<Label> label(new Label("Maps", "l"));
    label->SetFontId(2026);
    label->SetRect({0, 0, 100, 30});
    const uint32_t white = Rgba(255, 255, 255);
    const uint32_t yellow = Rgba(255, 255, 0);
    const struct {
        const char* name;
        bool enabled, keep;
        uint32_t seen, unseen;
    } steps[] = {
        {"enabled", true, false, white, yellow},
        {"disabled", false, false, yellow, white},
        {"enabled again", true, false, white, yellow},
        {"disabled, kept", false, true, white, yellow},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        label->SetKeepStyle(s.keep);
        label->SetEnabled(s.enabled);
        Paint(*label);
        EXPECT_GT(canvas.InkOf(true, s.seen).count, 0);
        EXPECT_EQ(canvas.InkOf(true, s.unseen).count, 0);
    }
}

TEST_F(LabelTest, AnEndAnchoredEntryShowsTheEndOfItsText) {
    const std::string text = "GPS Maps Information";
    std::unique_ptr<Label> full(Make(text, {0, 0, 120, 20}));
    const int w = full->GetSize().width;
    Paint(*full);
    std::vector<std::vector<uint32_t>> tail;
    for (int x = w - 30; x < w; ++x) tail.push_back(canvas.Column(x));

    std::unique_ptr<Label> entry(Make(text, {0, 0, 30, 20}));
    entry->SetEndAnchored(true);
    Paint(*entry);
    // Whole letters scroll away: the end is drawn from the left edge, as
    // wide as the letters left, and the rest of the box stays blank.
    const int drawn = entry->GetSize().width;
    ASSERT_GT(drawn, 0);
    ASSERT_LE(drawn, 30);
    for (int x = 0; x < drawn; ++x) {
        EXPECT_EQ(canvas.Column(x), tail[size_t(30 - drawn + x)]) << "column " << x;
    }
    const std::vector<uint32_t> blank = canvas.Column(119);
    for (int x = drawn; x < 30; ++x) EXPECT_EQ(canvas.Column(x), blank) << "column " << x;
    // Dropping the mask (same wrap box again) keeps the end in view.
    entry->SetWrapSize(30, 20);
    Paint(*entry);
    EXPECT_EQ(canvas.Column(drawn - 1), tail.back());
}

// A text of two lines (a point's two coordinates) is as wide as its wider
// line: a box that holds each line shows both whole, and only a line too
// wide for the box is shortened, the other kept.
TEST_F(LabelTest, AnEllipsisShortensOnlyTheLinesTooWideForTheBox) {
    const std::string first = "X: 7.42";
    struct Case {
        std::string second;
        bool secondCut;
    };
    for (const Case& c : {Case{"Y: 43.74", false}, Case{"Y: 43.74026 N of the harbour", true}}) {
        SCOPED_TRACE(c.second);
        std::unique_ptr<Label> alone(Make(first + "\n" + c.second, {0, 0, 120, 40}));
        const int32_t top = alone->GetSize().height / 2;
        std::unique_ptr<Label> wide(Make(first, {0, 0, 120, 40}));
        std::unique_ptr<Label> second(Make(c.second, {0, 0, 120, 40}));
        const int32_t room = std::max(wide->GetSize().width, 48);
        ASSERT_LT(room, wide->GetSize().width + second->GetSize().width)
            << "the two lines side by side must not fit";
        Paint(*alone);
        const Ink whole = canvas.InkOf();
        std::vector<std::vector<uint32_t>> rows;
        for (int x = 0; x < room; ++x) rows.push_back(canvas.Column(x));

        std::unique_ptr<Label> boxed(Make(first + "\n" + c.second, {0, 0, 120, 40}));
        boxed->SetEllipsis(true);
        boxed->SetWrapSize(room, 40);
        Paint(*boxed);
        const Ink shown = canvas.InkOf();
        EXPECT_LE(shown.right, room - 1);
        if (!c.secondCut) {
            EXPECT_EQ(shown, whole);
            continue;
        }
        // The first line's rows are as drawn alone; the second ends inside.
        for (int x = 0; x < room; ++x) {
            const std::vector<uint32_t> column = canvas.Column(x);
            EXPECT_TRUE(std::equal(column.begin(), column.begin() + top, rows[size_t(x)].begin()))
                << "column " << x;
        }
        EXPECT_LT(shown.count, whole.count);
    }
}

TEST_F(LabelTest, ASelectionIsDrawnInvertedUnlessItStartsAtZero) {
    std::unique_ptr<Label> label(Make("Maps", {0, 0, 100, 30}));
    Paint(*label);
    const int plain = canvas.InkOf(true, Rgba(255, 0, 0)).count;
    const struct {
        const char* name;
        int start, end;
        bool inverted;
    } cases[] = {
        {"1 to 3", 1, 3, true},
        {"1 to beyond the end", 1, 40, true},
        {"end before start", 3, 1, false},
        {"starting at 0", 0, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        label->SetSelection(0, 0);
        label->SetSelection(c.start, c.end);
        Paint(*label);
        const int red = canvas.InkOf(true, Rgba(255, 0, 0)).count;
        if (c.inverted) {
            EXPECT_GT(red, plain + 50);
        } else {
            EXPECT_EQ(red, plain);
        }
    }
}

TEST_F(LabelTest, RepaintsReuseTheMaskUntilTheTextChanges) {
    std::unique_ptr<Label> label(Make("Maps", {0, 0, 100, 30}));
    Paint(*label);
    const uint8_t* mask = label->Mask();
    ASSERT_NE(mask, nullptr);
    label->SetPos(5, 5);
    Paint(*label);
    EXPECT_EQ(label->Mask(), mask);
    label->SetText("GPS");
    EXPECT_EQ(label->Mask(), nullptr);
    Paint(*label);
    EXPECT_NE(label->Mask(), nullptr);
}

TEST_F(LabelTest, ALabelNodeSetsFontAlignmentAndText) {
    LayoutTextNode node;
    node.kind = LayoutNode::kLabel;
    node.x = 4;
    node.y = 6;
    node.width = 80;
    node.height = 20;
    node.extra = 2026;
    node.textAlignment = Label::kAlignRight | Label::kAlignMiddle;
    node.textId = 3;
    Label label("old", "l");
    label.ApplyLayout(&node);
    EXPECT_EQ(label.X(), 4);
    EXPECT_EQ(label.Y(), 6);
    EXPECT_EQ(label.Width(), 80);
    EXPECT_EQ(label.SkinFontId(), 2026);
    EXPECT_EQ(label.GetFont().Key().size, 16);
    EXPECT_EQ(label.TextAlignment(), Label::kAlignRight | Label::kAlignMiddle);
    EXPECT_EQ(label.Text(), "Maps");

    // -1 keeps font and text and gives alignment 0.
    node.extra = -1;
    node.textAlignment = -1;
    node.textId = -1;
    label.ApplyLayout(&node);
    EXPECT_EQ(label.SkinFontId(), 2026);
    EXPECT_EQ(label.TextAlignment(), 0);
    EXPECT_EQ(label.Text(), "Maps");
}

}  // namespace
