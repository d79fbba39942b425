// The message boxes over the kit skin at 320x240 in the headless window:
// their end codes, the argument cut, the text fitting, the icon and caption
// rules, dragging a long text, the exit question and the storage wait.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Frame.h"
#include "ui/ImageButton.h"
#include "ui/KeyBindingTable.h"
#include "ui/KeyBindings.h"
#include "ui/Label.h"
#include "ui/MessageDlg.h"
#include "ui/Panel.h"

namespace {

// Ids of texts in the skin, as ShowMessage and ShowScrollMessage take them for buttons, caption
// and text. A -1 in the second button's place means that the box has no second button.
constexpr int kOk = 24;
constexpr int kYes = 13;
constexpr int kNo = 14;
constexpr int kMapsCaption = 3;
constexpr int kNoMapText = 2;

// Middle of an element in screen coordinates, which is what Down and Up take; X() and Y() alone
// would be relative to the parent. An element at (10, 20), 30 wide and 10 high, gives (25, 25).
// The element must exist: a button the box was built without is a null pointer here.
UiPoint Centre(const UiElement* e) {
    const UiPoint p = e->GetAbsolutePos();
    return {p.x + e->Width() / 2, p.y + e->Height() / 2};
}

// Key actions that only count; the volume stays where it is.
class NoVoice : public KeyActions {
public:
    int GetVoiceVolume() override { return 50; }
    void SetVoiceVolume(int, bool) override {}
    void PlayTestPrompt() override {}
    void ToggleGpsLog(Dialog&) override {}
};

// The members are built in the order they stand and destroyed in reverse, after the destructor
// body has run. So the clock is in place before the kit skin and the harness are made, and
// outlives both.
class MessageDlgTest : public ::testing::Test {
protected:
    // The two box modes and the key table live outside the fixture, so what one test sets would
    // still hold in the next. Resetting them here rather than at the end of a test also covers a
    // test that an ASSERT leaves early.
    ~MessageDlgTest() override {
        SetMessageBoxesSilent(false);
        SetMessageBoxesPrinted(false);
        KeyBindingTable.clear();
    }

    // The top dialog, which must be a MessageDlg.
    static MessageDlg& Box(UiHarness& h) {
        auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
        EXPECT_NE(box, nullptr);
        return *box;
    }

    // Must stay ahead of the ScopedClock, which is handed this object. Time begins at 1000 ms and
    // is not the wall clock.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
};

// ShowMessage returns only when its box has ended, so the step that ends the box has to be queued
// beforehand. The codes are 0 for button 1, 1 for button 2 or the back key, 3 for back to map and
// 4 for a closed window.
TEST_F(MessageDlgTest, ShowMessageAnswersTheWayTheBoxEnded) {
    NoVoice voice;
    // Starts from an empty table, so that the two keys bound next are the only ones HandleKey can
    // find.
    KeyBindingTable.clear();
    BindKey(200, kKeyBackToMap);
    BindKey(201, kKeyBack);
    const struct {
        const char* name;
        int button2;
        UiHarness::Step end;
        int code;
    } cases[] = {
        {"button 1", kNo,
         [](UiHarness& h) {
             // Box(h) is looked up when the step runs: the box is made inside ShowMessage and does
             // not exist yet while the table is filled.
             const UiPoint p = Centre(Box(h).Button1());
             h.Down(p.x, p.y);
             h.Up(p.x, p.y);
         },
         0},
        {"button 2", kNo,
         [](UiHarness& h) {
             const UiPoint p = Centre(Box(h).Button2());
             h.Down(p.x, p.y);
             h.Up(p.x, p.y);
         },
         1},
        {"back-to-map key", -1,
         [&voice](UiHarness& h) { HandleKey(200, h.TopDialog(), voice, nullptr); }, 3},
        {"back key", -1, [&voice](UiHarness& h) { HandleKey(201, h.TopDialog(), voice, nullptr); },
         1},
        {"window closed", -1, [](UiHarness& h) { h.TopDialog()->OnWindowClose(); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wait(1) lets one pass of the box's loop go by before the step acts on it.
        ui.Wait(1).Then(c.end);
        const int code = ShowMessage(kNoMapText, kYes, c.button2, nullptr, kMapsCaption, 24, true);
        EXPECT_EQ(code, c.code);
        // The box has to be off the dialog stack by the time its code is returned, or the next
        // case would open on top of it.
        EXPECT_EQ(ui.DialogCount(), 0u);
    }
}

// Silent mode skips the boxes of the program's own texts; a box of ready
// texts or a long text answers a choice a person asked for, and shows.
TEST_F(MessageDlgTest, SilentModeSkipsOnlyTheBoxesOfTextIds) {
    SetMessageBoxesSilent(true);
    // -1 lies outside the end codes a shown box gives, so a caller can tell a skipped box from an
    // answered one. The pass count of 0 shows that no modal loop was entered at all.
    EXPECT_EQ(ShowMessage(kNoMapText, kOk, -1, nullptr, kMapsCaption, 24, true), -1);
    EXPECT_EQ(ui.Passes(), 0);
    const UiHarness::Step closeWithBack = [](UiHarness& h) { h.TopDialog()->OnBack(); };
    ui.Wait(1).Then(closeWithBack);
    EXPECT_EQ(ShowMessageText("text", "OK", "Cancel"), 1);
    ui.Wait(1).Then(closeWithBack);
    // This call also takes text ids, yet the box opens in silent mode because it is the scrolling
    // kind. Without the queued back step it would have nothing to close it.
    EXPECT_NE(ShowScrollMessage(kNoMapText, kOk, -1, kMapsCaption, 12), -1);
    EXPECT_GT(ui.Passes(), 0);
    EXPECT_EQ(ui.DialogCount(), 0u);
}

// A run nobody watches: every box is a line on standard error answered at
// once with its default, button 1 when it is the only one, else as the back
// key answers. Silent mode still goes first.
TEST_F(MessageDlgTest, PrintedModeWritesEachBoxAndAnswersItsDefault) {
    SetMessageBoxesPrinted(true);
    // An empty string stands for a missing button. "OK" alone answers 0; "Yes" with "No" answers
    // 1, the same as the back key; with button 1 missing the answer is 1 whether or not there is a
    // button 2.
    const struct {
        const char* button1;
        const char* button2;
        int code;
    } cases[] = {{"OK", "", 0}, {"Yes", "No", 1}, {"", "Back", 1}, {"", "", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button1) + "/" + c.button2);
        // Google Test allows one stderr capture at a time, so each capture is fetched before the
        // next one starts.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ShowMessageText("Sure?", c.button1, c.button2), c.code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sure?\n");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessage(kNoMapText, kOk, -1, nullptr, kMapsCaption, 24, true), 0);
    // Same text and caption as the call above but other buttons and the scrolling kind. The two
    // printed lines must still be equal, so neither the buttons nor the kind of box may show up in
    // them.
    EXPECT_EQ(ShowScrollMessage(kNoMapText, kYes, kNo, kMapsCaption, 12), 1);
    const std::string lines = testing::internal::GetCapturedStderr();
    const size_t first = lines.find('\n');
    // Has to stop the test: without a newline, first + 1 wraps round to 0 and the two substr calls
    // below would no longer split the output into lines.
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(lines.substr(first + 1), lines.substr(0, first + 1)) << "the same box twice";
    EXPECT_NE(lines.find(": "), std::string::npos) << "caption first: " << lines;
    // Still no pass after all the calls above: in printed mode the answer comes without opening a
    // dialog.
    EXPECT_EQ(ui.Passes(), 0);

    // Silent mode quiets the program's own messages, not a ready text.
    SetMessageBoxesSilent(true);
    testing::internal::CaptureStderr();
    // Printed mode is still on here, so this checks which mode wins. The box of text ids gives -1
    // and writes nothing, which is why the captured output holds the ready text alone.
    EXPECT_EQ(ShowMessage(kNoMapText, kOk, -1, nullptr, kMapsCaption, 24, true), -1);
    EXPECT_EQ(ShowMessageText("Sure?", "OK", ""), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sure?\n");
}

// The limit counts bytes, not characters, and a "~" marks a cut. 70 bytes become 64 and the mark,
// while exactly 64 stay as they are. 63 letters and a two-byte character make 65 bytes; a cut at
// 64 would split that character, so it is dropped whole and 63 letters and the mark remain.
TEST_F(MessageDlgTest, ArgumentIsCutAtSixtyFourBytesOnACharacterBoundary) {
    const std::string a64(64, 'a');
    const struct {
        const char* name;
        std::string text, argument, result;
    } cases[] = {
        {"short argument", "File %s lost.", "x.gpx", "File x.gpx lost."},
        {"70 bytes", "<%s>", std::string(70, 'b'), "<" + std::string(64, 'b') + "~>"},
        {"exactly 64 bytes", "%s", a64, a64},
        {"two-byte character across the cut", "%s", std::string(63, 'c') + "\xC3\xA9",
         std::string(63, 'c') + "~"},
        {"only the first %s", "%s and %s", "x", "x and %s"},
        {"no %s", "No placeholder.", "ignored", "No placeholder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InsertMessageArgument(c.text, c.argument), c.result);
    }
}

// The fitting is tested at both ends of its range and once in between. The sentence has 43
// characters, so the middle text has 258 and the huge one 2580.
TEST_F(MessageDlgTest, TextSizeDropsFromTwentyThreeToNine) {
    const UiSize area{262, 150};
    const std::string sentence = "Waiting for the storage card to come back. ";
    std::string longer;
    for (int i = 0; i < 6; ++i) longer += sentence;
    std::string huge;
    for (int i = 0; i < 60; ++i) huge += sentence;
    EXPECT_EQ(FitMessageFontSize(area, "OK?"), 23);
    const int32_t mid = FitMessageFontSize(area, longer);
    // The size must lie strictly between the limits for the probe below to mean anything: at 23
    // there would be no larger size to try, and at 9 the text might not fit at all.
    EXPECT_LT(mid, 23);
    EXPECT_GT(mid, 9);
    // The chosen size fits and one step larger does not.
    Label probe(longer, "");
    // Set to wrap at the area's width and to size itself, so that the label's height follows from
    // the text and the font and can be held against the area's height.
    probe.SetWrapSize(area.width, area.height);
    probe.SetMultiline(true);
    probe.SetAutoSize(true);
    for (int32_t size : {mid, mid + 1}) {
        // Loads the same skin font entry that the box uses for its text and changes nothing but
        // the size; another font would wrap differently and make the comparison worthless.
        FontDesc desc = FontDesc::LoadFromSkin(MessageDlg::kTextFontDesc);
        desc.size = size;
        FontHandle font;
        FontCache::Current()->GetFontForDesc(font, desc);
        probe.SetFont(font);
        // One line for both rounds: the height must be within the area when size is mid, and must
        // exceed it when size is mid + 1.
        EXPECT_EQ(probe.GetSize().height <= area.height, size == mid) << size;
    }
    // 9 is the floor: sixty sentences do not push the size any lower.
    EXPECT_EQ(FitMessageFontSize(area, huge), 9);

    // The box fits its own text the same way.
    int32_t chosen = 0;
    // The box exists only while ShowMessageText runs, so the step copies the size out to a local
    // and then closes the box to let the call return.
    ui.Then([&](UiHarness& h) {
        chosen = Box(h).TextFontSize();
        h.TopDialog()->OnWindowClose();
    });
    ShowMessageText(huge, "OK", "");
    EXPECT_EQ(chosen, 9);
}

TEST_F(MessageDlgTest, IconCaptionAndButtonsFollowTheTexts) {
    const std::string shortText = "Text of the box.";
    const std::string longText =
        "The route could not be calculated. Calculate it again without the avoided roads?";
    // The caption's visibility follows the icon flag and not the caption text: with the icon off a
    // given caption is hidden, and with it on an empty caption still counts as visible. The icon
    // image depends on whether there are two buttons.
    const struct {
        const char* name;
        std::string text, b1, b2, caption;
        bool icon;
        bool captionShown;
        int32_t iconImage;  // 0: none shown
    } cases[] = {
        {"two buttons", shortText, "Yes", "No", "Maps", true, true, MessageDlg::kTwoButtonIcon},
        {"one button", shortText, "OK", "", "Maps", true, true, MessageDlg::kIcon},
        {"icon off hides the caption", shortText, "OK", "", "Maps", false, false, 0},
        {"no buttons", shortText, "", "", "", true, true, MessageDlg::kIcon},
        {"long text wrapped inside the screen", longText, "Yes", "No", "Route", true, true,
         MessageDlg::kTwoButtonIcon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageDlg box(c.text, c.b1, c.b2, c.caption, c.icon);
        // The step looks at the box from inside its own modal loop. It captures box and c by
        // reference, which holds because Run below finishes within the same round.
        ui.Then([&](UiHarness&) {
            // An empty button text means that the button is not created, so the pointer itself is
            // null rather than the button hidden.
            EXPECT_EQ(box.Button1() != nullptr, !c.b1.empty());
            EXPECT_EQ(box.Button2() != nullptr, !c.b2.empty());
            EXPECT_EQ(box.CaptionLabel()->IsVisible(), c.captionShown);
            EXPECT_EQ(box.Icon()->IsVisible(), c.iconImage != 0);
            if (c.iconImage != 0) {
                // The expected width is read from the skin image instead of being written down, so
                // it follows the kit skin if that image changes.
                BitmapHandle expected;
                Button::SkinImage(expected, c.iconImage);
                EXPECT_EQ(box.Icon()->Width(), expected.Get()->width);
            }
            const Label* text = box.TextLabel();
            if (box.Button1() && box.Button2()) {
                // Both under the text, button 2 to the right of button 1.
                EXPECT_EQ(box.Button1()->Y(), text->Y() + text->Height() + 3);
                EXPECT_EQ(box.Button2()->Y(), box.Button1()->Y());
                EXPECT_GE(box.Button2()->X(), box.Button1()->X() + box.Button1()->Width());
            }
            // The frame lies centred on the screen.
            const Frame* frame = box.BoxFrame();
            const UiPoint at = frame->GetAbsolutePos();
            EXPECT_GE(at.x, 0);
            EXPECT_LE(frame->Width(), 320);
            // Half of 320 is 160 and half of 240 is 120. The tolerance of 1 takes up the halving
            // of an odd frame size in whole numbers.
            EXPECT_NEAR(at.x + frame->Width() / 2, 160, 1);
            EXPECT_NEAR(at.y + frame->Height() / 2, 120, 1);
            box.OnWindowClose();
        });
        EXPECT_EQ(ui.Run(box), Dialog::kEndWindowClosed);
    }
}

// The text and the buttons keep clear of the box's rounded border, and
// button 2 is placed by its own width: a wider second button neither
// overlaps button 1 nor hangs over the box's corner. Both kinds of box.
TEST_F(MessageDlgTest, TextAndButtonsStayInsideTheBoxBorder) {
    const std::string text = "Calculate the route again without the avoided roads?";
    const struct {
        const char* name;
        std::string b1, b2;
        bool scroll;
    } cases[] = {
        {"equal buttons", "Yes", "No", false},
        {"wide second button", "OK", "Calculate again later", false},
        {"second button alone", "", "Cancel", false},
        {"scrolled text, wide second button", "OK", "Calculate again later", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both kinds are built in each round, but only the one the case asks for is run. The cast
        // below lets the conditional yield a Dialog reference for either.
        MessageDlg plain(text, c.b1, c.b2, "Route", true);
        ScrollMessageDlg scrolled(text, c.b1, c.b2, "Route", 14);
        Dialog& box = c.scroll ? static_cast<Dialog&>(scrolled) : plain;
        ui.Then([&](UiHarness&) {
            const Frame* frame = c.scroll ? scrolled.BoxFrame() : plain.BoxFrame();
            // The limits are the inner edges of the border plus 4 pixels of clearance. With a
            // frame at x 20, 280 wide and with borders of 6, left is 20 + 6 + 4 = 30 and right is
            // 20 + 280 - 6 - 4 = 290.
            const int left = frame->GetAbsolutePos().x + frame->Borders().left + 4;
            const int right =
                frame->GetAbsolutePos().x + frame->Width() - frame->Borders().right - 4;
            const Label* label = c.scroll ? scrolled.TextLabel() : plain.TextLabel();
            const ImageButton* b1 = c.scroll ? scrolled.Button1() : plain.Button1();
            const ImageButton* b2 = c.scroll ? scrolled.Button2() : plain.Button2();
            // The casts give the list one element type. A button the case leaves out is null and
            // is skipped, so "second button alone" checks the label and button 2.
            for (const UiElement* e : {static_cast<const UiElement*>(label),
                                       static_cast<const UiElement*>(b1),
                                       static_cast<const UiElement*>(b2)}) {
                if (!e) continue;
                SCOPED_TRACE(e->Text());
                EXPECT_GE(e->GetAbsolutePos().x, left);
                EXPECT_LE(e->GetAbsolutePos().x + e->Width(), right);
            }
            if (b1 && b2) {
                EXPECT_GE(b2->X(), b1->X() + b1->Width());
            }
            box.OnWindowClose();
        });
        EXPECT_EQ(ui.Run(box), Dialog::kEndWindowClosed);
    }
}

// The exit question has no button 1 and no icon. Its one button sits in the place of button 2, so
// pressing it gives the back code 1, while Escape, key code 27, counts as closing the window and
// gives 4.
TEST_F(MessageDlgTest, EscapeConfirmEndsWithFourOnEscapeAndOneOnItsButton) {
    {
        EscapeConfirmDlg box;
        ui.Key('a').Key(27).Wait(1);
        EXPECT_EQ(ui.Run(box), Dialog::kEndWindowClosed);
        // The box is a local of this block, so its parts can still be read after Run has returned.
        EXPECT_EQ(box.TextLabel()->Text(), kit.Skin().GetText(11443));
        EXPECT_EQ(box.Button1(), nullptr);
        EXPECT_FALSE(box.Icon()->IsVisible());
    }
    {
        EscapeConfirmDlg box;
        ui.Then([&](UiHarness& h) {
            const UiPoint p = Centre(box.Button2());
            h.Down(p.x, p.y);
            h.Up(p.x, p.y);
        });
        EXPECT_EQ(ui.Run(box), Dialog::kEndBack);
    }
}

TEST_F(MessageDlgTest, StorageWaitClosesOnceTheDataIsBackOrOnResume) {
    bool suspended = true;
    // The dialog gets a function to poll, not a value. The lambda refers to the local flag, so the
    // step below can change the answer while the dialog runs.
    StorageWaitDlg box([&] { return suspended; });
    int passesWhenResumed = 0;
    // A pass takes 20 ms, so 60 of them span 1200 ms, time for two polls 500 ms apart. The dialog
    // must still be open after both.
    ui.Wait(60).Then([&](UiHarness& h) {
        EXPECT_TRUE(box.IsRunning());  // 1.2 s of polls while suspended
        suspended = false;
        passesWhenResumed = h.Passes();
    });
    EXPECT_EQ(ui.Run(box), Dialog::kEndBack);
    // The next poll, at most 500 ms (25 passes) later, closes it.
    EXPECT_LE(ui.Passes() - passesWhenResumed, 26);
    EXPECT_EQ(box.CaptionLabel()->Text(), kit.Skin().GetText(391));

    // This answer never changes, so polling cannot close the dialog, and the back code can come
    // only from ResumeClose.
    StorageWaitDlg resumed([] { return true; });
    ui.Wait(3).Then([&](UiHarness&) { resumed.ResumeClose(); });
    EXPECT_EQ(ui.Run(resumed), Dialog::kEndBack);
}

TEST_F(MessageDlgTest, ScrollMessageDragsBetweenCaptionTopAndTextBottom) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "A line of the about text that wraps. ";
    ScrollMessageDlg box(text, "OK", "", "About", 14);
    // The start values of captionTop and codeAfterTap differ from what is expected at the end, so
    // a step that never ran cannot pass for a good result.
    int captionTop = 1, textBottom = 0, panel = 0;
    int codeAfterTap = -1;
    ui.Then([&](UiHarness& h) {
          panel = box.Content()->Height();
          // A failed ASSERT in a lambda leaves only that step. The next step still presses the
          // button, so the dialog closes all the same.
          ASSERT_GT(box.TextLabel()->Height(), panel);  // longer than the view
          // Downwards first: stops with the caption at the top.
          h.Down(20, 20);
          h.Move(1, 20, 120);
          h.Up(20, 120);
          captionTop = box.CaptionLabel()->Y();
          // Upwards in strokes: stops with the text's bottom at the panel's
          // bottom.
          for (int i = 0; i < 6; ++i) {
              h.Down(20, 230);
              h.Move(1, 20, 5);
              h.Up(20, 5);
          }
          textBottom = box.TextLabel()->Y() + box.TextLabel()->Height();
      }).Then([&](UiHarness& h) {
        // Read before the button is pressed: releasing the pointer after a drag must not count as
        // a tap that ends the box.
        codeAfterTap = box.IsRunning() ? 1 : 0;
        const UiPoint p = Centre(box.Button1());
        h.Down(p.x, p.y);
        h.Up(p.x, p.y);
    });
    EXPECT_EQ(ui.Run(box), Dialog::kEndOk);
    EXPECT_EQ(captionTop, 0);
    EXPECT_EQ(textBottom, panel);
    EXPECT_EQ(codeAfterTap, 1);
}

// 3 and 4 close the dialog with that code. 0 is stored as the end code but leaves the dialog open,
// and 1 and 2 leave it open too.
TEST_F(MessageDlgTest, EndWithCodeClosesOnlyForThreeAndFour) {
    const struct {
        int code;
        bool closes;
        int endCode;
    } cases[] = {{0, false, 0}, {1, false, 7}, {2, false, 7}, {3, true, 3}, {4, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Dialog d;
        // A value that EndWithCode is not called with, so the 0, 3 and 4 expected later cannot be
        // left over from here.
        d.SetEndCode(7);
        ui.Then([&](UiHarness&) {
            d.EndWithCode(c.code);
            EXPECT_EQ(d.IsRunning(), !c.closes);
            if (!c.closes) {
                if (c.code == 0) {
                    EXPECT_EQ(d.EndCode(), 0);
                }
                // A dialog that stayed open has to be closed by the step, or Run would go on to
                // its pass limit. For 1 and 2 the final 7 is therefore set here, and what the case
                // tests is that the dialog kept running.
                d.SetEndCode(c.endCode);
                d.Close();
            }
        });
        EXPECT_EQ(ui.Run(d), c.endCode);
    }
}

}  // namespace
