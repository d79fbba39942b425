// Paged dialogs over the kit's "PagesDemoDlg" layout (PAGE groups Main,
// Extras, Spare and About, in that order) in the headless window: which
// pages are built from the registered controls, the page buttons and label,
// and dragging the pages sideways on a 240-pixel-wide screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/ByteBuffer.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/PagedDlg.h"
#include "ui/Panel.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 320;

const std::vector<std::string> kAllItems = {"Route", "Places",  "Tracks",
                                            "Voice", "Display", "Version"};

// Registers one text button per name.
class PagesDemo : public PagedDlg {
public:
    explicit PagesDemo(std::vector<std::string> names)
        : PagedDlg("PagesDemoDlg"), names_(std::move(names)) {}
    int OnCreate() override {
        PagedDlg::OnCreate();
        for (const std::string& name : names_) {
            auto* button = new LabelButton(name, -1, name);
            button->SetVisible(true);
            AddItem(button, false);
            items[name] = button;
        }
        return 0;
    }

    std::map<std::string, UiElement*> items;

private:
    std::vector<std::string> names_;
};

struct ClickCounter : ControlListener {
    void OnControlEvent(UiElement*, int code) override { clicks += code == 1; }
    int clicks = 0;
};

UiPoint Centre(const UiElement* e) {
    const UiPoint p = e->GetAbsolutePos();
    return {p.x + e->Width() / 2, p.y + e->Height() / 2};
}

// "id name[child child] ..." for every page, "*" after the one shown.
std::string Pages(const PagedDlg& d) {
    std::string out;
    for (int i = 0; i < d.PageCount(); ++i) {
        const Panel* page = d.Page(i);
        if (!out.empty()) out += ' ';
        out += std::to_string(page->Id()) + ' ' + page->Name() + '[';
        for (const UiElement* child : page->Children()) {
            if (out.back() != '[') out += ' ';
            out += child->Name();
        }
        out += ']';
        if (page->IsVisible()) out += '*';
    }
    return out;
}

class PagedDlgTest : public ::testing::Test {
protected:
    PagedDlgTest() {
        LoadLayouts(&kit.Skin(), kWidth, kHeight, true);
        ui.SetDoubleBuffered(true);
    }
    ~PagedDlgTest() override {
        Dialog::SetSettings(nullptr);
        FreeLayouts();
    }

    // Taps the Back button: the end of each run.
    static void TapBack(UiHarness& h, PagedDlg& d) {
        const UiPoint at = Centre(d.BackButton());
        h.Down(at.x, at.y);
        h.Up(at.x, at.y);
    }
    static void TapElement(UiHarness& h, const UiElement* e) {
        const UiPoint at = Centre(e);
        h.Down(at.x, at.y);
        h.Up(at.x, at.y);
    }
    // Queues a step that runs once the dialog's slide and animation are over
    // (it waits a pass at a time).
    void WhenSettled(PagedDlg& d, UiHarness::Step then) {
        // A step that queues a copy of itself until the dialog is still (a
        // value, so no step keeps itself alive).
        struct Poll {
            PagedDlg* dialog;
            UiHarness::Step then;
            void operator()(UiHarness& h) const {
                if (dialog->DragState() != PagedDlg::kIdle || dialog->SwapAnimationKind() != 0) {
                    h.Then(*this);
                } else {
                    then(h);
                }
            }
        };
        ui.Then(Poll{&d, std::move(then)});
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{kWidth, kHeight};
    UiHarness ui{kWidth, kHeight};
};

TEST_F(PagedDlgTest, PagesFollowTheLayoutOrderAndEmptyGroupsAreDropped) {
    const struct {
        const char* name;
        std::vector<std::string> items;
        std::string pages;
        std::string label;
        bool pageControls;
    } cases[] = {
        // Spare (1003) names no registered control.
        {"three pages", kAllItems,
         "1001 Main[Route Places Tracks]* 1002 Extras[Voice Display] 1004 About[Version]", "1 / 3",
         true},
        {"registration order does not order the pages",
         {"Version", "Voice"},
         "1002 Extras[Voice]* 1004 About[Version]",
         "1 / 2",
         true},
        {"one page", {"Places"}, "1001 Main[Places]*", "1 / 1", false},
        {"no group names the control", {"Nowhere"}, "", "", false},
        {"nothing registered", {}, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PagesDemo d(c.items);
        ui.PushDialog(&d);
        EXPECT_EQ(Pages(d), c.pages);
        EXPECT_EQ(d.PageLabel()->Text(), c.label);
        EXPECT_EQ(d.NextButton()->IsVisible(), c.pageControls);
        EXPECT_EQ(d.PrevButton()->IsVisible(), c.pageControls);
        EXPECT_EQ(d.PageLabel()->IsVisible(), c.pageControls);
        EXPECT_FALSE(d.OkButton()->IsVisible());
        for (const std::string& name : c.items) {
            // Controls that no page holds stay outside the dialog.
            const bool onPage = c.pages.find(name) != std::string::npos;
            EXPECT_EQ(d.items.at(name)->GetHost() == &d, onPage) << name;
        }
        ui.PopDialog(&d);
    }
}

TEST_F(PagedDlgTest, RebindingKeepsThePageAndLimitsItToTheNewCount) {
    PagesDemo d(kAllItems);
    ui.PushDialog(&d);
    d.GoToPage(2);
    const UiElement* version = d.Page(2)->Children().at(0);
    ui.RelayoutAllDialogs();
    ui.RelayoutAllDialogs();
    EXPECT_EQ(Pages(d),
              "1001 Main[Route Places Tracks] 1002 Extras[Voice Display] 1004 About[Version]*");
    EXPECT_EQ(d.Page(2)->Children().at(0), version) << "the same control, moved";
    EXPECT_EQ(d.PageLabel()->Text(), "3 / 3");
    ui.PopDialog(&d);

    // A smaller layout (no About group) brings the last page back in range.
    const std::string text =
        "DIALOG PagesDemoDlg\nBEGIN\n PAGE Main,0,0,100p,100p,0,0\n BEGIN\n"
        "  FRAMELABELBUTTON Route,4,28,100,30,0,2010,18,-1\n END\n"
        " PAGE Extras,0,0,100p,100p,0,0\n BEGIN\n"
        "  FRAMELABELBUTTON Voice,4,28,100,30,0,2010,18,-1\n END\nEND\n";
    PagesDemo e(kAllItems);
    ui.PushDialog(&e);
    e.GoToPage(2);
    ByteBuffer buffer(text.data(), int32_t(text.size()));
    ReadLayoutText(buffer, kWidth, kHeight);
    e.BindLayout();
    EXPECT_EQ(Pages(e), "1001 Main[Route] 1002 Extras[Voice]*");
    EXPECT_EQ(e.PageLabel()->Text(), "2 / 2");
    ui.PopDialog(&e);
}

TEST_F(PagedDlgTest, PageButtonsTurnOnePageAndStopAtTheEnds) {
    SettingsStore settings("\\trovika.opt", "\\default.opt");
    Dialog::SetSettings(&settings);
    for (const bool swap : {true, false}) {
        SCOPED_TRACE(swap ? "animated" : "DlgSwap off");
        settings.SetInt(SettingSection::SoundVideo, SettingKey::DlgSwap, swap ? 1 : 0);
        PagesDemo d(kAllItems);
        // The label and the animation kind just after each tap.
        std::vector<std::string> seen;
        for (const bool next : {false, true, true, true, false}) {
            ui.Then([&d, next](UiHarness& h) {
                TapElement(h, next ? static_cast<UiElement*>(d.NextButton()) : d.PrevButton());
            });
            ui.Then([&d, &seen](UiHarness&) {
                seen.push_back(d.PageLabel()->Text() + " kind " +
                               std::to_string(d.SwapAnimationKind()));
            });
            WhenSettled(d, [](UiHarness&) {});
        }
        ui.Then([&d](UiHarness& h) { TapBack(h, d); });
        EXPECT_EQ(ui.Run(d), Dialog::kEndBack);
        auto at = [swap](const char* label, int kind) {
            return std::string(label) + " kind " + std::to_string(swap ? kind : 0);
        };
        EXPECT_EQ(seen, (std::vector<std::string>{at("1 / 3", 0), at("2 / 3", 3), at("3 / 3", 3),
                                                  at("3 / 3", 0), at("2 / 3", 2)}));
    }
}

TEST_F(PagedDlgTest, DragsTurnOrSpringBackPastTheThreshold) {
    // On 240 pixels the threshold is 20 and an eighth of the screen 30: the
    // offset is the distance beyond the threshold. Negative moves (to the
    // left) go towards the next page.
    const struct {
        const char* name;
        int startPage;
        std::vector<int> xs;  // press, moves, release
        int endPage;
        std::vector<int> kinds;  // the animation kinds, in order
        int clicks;              // of the button under the pen
    } cases[] = {
        {"30 pixels past the threshold completes", 0, {200, 190, 150, 150}, 1, {9}, 0},
        {"29 pixels springs back", 0, {200, 190, 151, 151}, 0, {9}, 0},
        {"within the threshold is a tap", 0, {200, 181, 181}, 0, {}, 1},
        {"back towards the first page", 1, {40, 100, 100}, 0, {8}, 0},
        {"nothing before the first page", 0, {40, 200, 200}, 0, {}, 0},
        {"nothing after the last page", 2, {200, 60, 60}, 2, {}, 0},
        {"turning round mid-drag turns the other way", 1, {120, 60, 200, 200}, 0, {9, 8}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PagesDemo d(kAllItems);
        std::vector<int> kinds;
        const UiHarness::Step noteKind = [&d, &kinds](UiHarness&) {
            const int kind = d.SwapAnimationKind();
            if (kind != 0 && (kinds.empty() || kinds.back() != kind)) kinds.push_back(kind);
        };
        ClickCounter counter;
        ui.Then([&](UiHarness&) {
            d.SelectPage(c.startPage);
            for (const auto& [name, item] : d.items) item->AddListener(&counter);
        });
        ui.Press(c.xs.front(), 160);
        for (size_t i = 1; i + 1 < c.xs.size(); ++i) ui.Drag(c.xs[i], 160).Then(noteKind);
        ui.Release(c.xs.back(), 160).Then(noteKind);
        WhenSettled(d, [&](UiHarness& h) {
            EXPECT_EQ(d.CurrentPage(), c.endPage);
            EXPECT_TRUE(d.Page(c.endPage)->IsVisible());
            EXPECT_EQ(d.PageLabel()->Text(), std::to_string(c.endPage + 1) + " / 3");
            EXPECT_TRUE(d.IsEnabled());
            EXPECT_EQ(d.CaptureElement(), nullptr);
            for (const auto& [name, item] : d.items) {
                EXPECT_FALSE(static_cast<LabelButton*>(item)->IsPressed()) << name;
            }
            TapBack(h, d);
        });
        EXPECT_EQ(ui.Run(d), Dialog::kEndBack);
        EXPECT_EQ(kinds, c.kinds);
        // A drag takes the press away from the control under the pen.
        EXPECT_EQ(counter.clicks, c.clicks);
    }
}

TEST_F(PagedDlgTest, ReleasedPageSlidesAtMostTenScreensASecond) {
    // Past the threshold at x 120 (offset -60), the pen moves 40 pixels in
    // the next 2 ms pass (20000 px/s) and lets go at offset -100: the last
    // 140 pixels take at least 140 / 2400 s = 58 ms.
    PagesDemo d(kAllItems);
    uint32_t released = 0, settled = 0;
    std::vector<float> progress;
    ui.Press(200, 160).Drag(180, 160).Drag(120, 160).Then([&](UiHarness& h) {
        h.Move(1, 80, 160);
        h.Up(80, 160);
        released = clock.TickMs();
        h.ClearSwapFrames();
    });
    WhenSettled(d, [&](UiHarness& h) {
        settled = clock.TickMs();
        for (const UiHarness::SwapFrame& f : h.SwapFrames()) progress.push_back(f.progress);
        TapBack(h, d);
    });
    EXPECT_EQ(ui.Run(d), Dialog::kEndBack);
    EXPECT_EQ(d.CurrentPage(), 1);
    EXPECT_GE(settled - released, 58u);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
}

TEST_F(PagedDlgTest, WithoutTheSettingOrASecondPageThePenDragsNothing) {
    SettingsStore settings("\\trovika.opt", "\\default.opt");
    Dialog::SetSettings(&settings);
    const struct {
        const char* name;
        int swap;
        std::vector<std::string> items;
    } cases[] = {
        {"DlgSwap off", 0, kAllItems},
        {"one page", 1, {"Route", "Places"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SetInt(SettingSection::SoundVideo, SettingKey::DlgSwap, c.swap);
        ui.ClearSwapFrames();
        PagesDemo d(c.items);
        std::vector<int> states;
        const UiHarness::Step noteState = [&](UiHarness&) { states.push_back(d.DragState()); };
        ui.Press(200, 160).Then(noteState).Drag(100, 160).Then(noteState);
        ui.Release(100, 160).Then([&](UiHarness& h) { TapBack(h, d); });
        EXPECT_EQ(ui.Run(d), Dialog::kEndBack);
        EXPECT_EQ(states, (std::vector<int>{PagedDlg::kIdle, PagedDlg::kIdle}));
        EXPECT_EQ(d.CurrentPage(), 0);
        EXPECT_TRUE(ui.SwapFrames().empty());
    }
}

}  // namespace
