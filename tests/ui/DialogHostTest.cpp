// The toolkit against a recording host: elements and dialogs reach the window
// they draw in only through the current DialogHost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "ui/Dialog.h"
#include "ui/DialogHost.h"
#include "ui/UiElement.h"

namespace {

using Log = std::vector<std::string>;

// Logs each call as text; a modal dialog closes on its third main-loop step.
class RecordingHost : public DialogHost {
public:
    // Each logging override appends one entry, so a test can compare the whole log and thereby
    // check both which calls came and in what order.
    Log log;
    // Not owned. A test sets it while its dialog lives and nulls it before that dialog is
    // destroyed.
    Dialog* top = nullptr;
    // Counts over the whole life of the host and is not reset with the log. Only the step that
    // makes it exactly 3 closes a dialog, so a second modal run on the same host would not be
    // ended here.
    int idles = 0;

    void PushDialog(Dialog*) override { log.push_back("push"); }
    void PopDialog(Dialog*) override { log.push_back("pop"); }
    void RemoveDialog(Dialog*) override { log.push_back("remove"); }
    Dialog* TopDialog() const override { return top; }
    void KillDialogTimer(UiElement*) override { log.push_back("kill timer"); }
    void DropPostedMessages(UiElement*) override { log.push_back("drop posted"); }
    void SetCapture(bool on) override { log.push_back(on ? "capture on" : "capture off"); }
    void SetDialogTimer(int, UiElement*, int) override { log.push_back("set timer"); }
    // The true returned here is what the test later sees as 1 from PostMessage; with no host
    // current the same call gives 0.
    bool PostToElement(UiElement*, int code) override {
        log.push_back("post " + std::to_string(code));
        return true;
    }
    void RelayoutAllDialogs() override { log.push_back("relayout all"); }
    void InvalidateTop(const UiRect& r) override {
        log.push_back("invalidate top " + std::to_string(r.width) + "x" + std::to_string(r.height));
    }
    void Invalidate(const UiRect&) override { log.push_back("invalidate"); }
    void Update() override { log.push_back("update"); }
    void Idle() override {
        log.push_back("idle");
        // The counter goes up even when no dialog is on top. The end code is set before Close so
        // that DoModal has 2 to return.
        if (++idles == 3 && top) {
            top->SetEndCode(2);
            top->Close();
        }
    }
    // The overrides from here down log nothing, so calls to them cannot be noticed through the
    // log.
    bool IsDoubleBuffered() const override { return false; }
    void SnapshotForAnimation(Dialog*, int) override {}
    void RenderToAnimationBuffer(Dialog*) override {}
    void ComposeSwapAnimation(Dialog*, int, float) override {}
    uint32_t FrameDelta() const override { return 0; }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
};

class DialogHostTest : public ::testing::Test {
protected:
    // Declared before the ScopedClock that refers to it, so it is built first and destroyed last.
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    RecordingHost host;

    // The host is current only between SetUp and TearDown, so no pointer to this fixture's host
    // remains once the fixture is destroyed.
    void SetUp() override { DialogHost::SetCurrent(&host); }
    void TearDown() override { DialogHost::SetCurrent(nullptr); }
};

TEST_F(DialogHostTest, ModalLoopRunsTheHostsMainLoopStepsUntilClosed) {
    {
        // The inner scope makes the dialog's destructor run while the host is still current, so
        // that its calls can be read from the log afterwards.
        Dialog d;
        host.top = &d;
        EXPECT_EQ(d.DoModal(), 2);
        EXPECT_EQ(host.log, (Log{"push", "idle", "idle", "idle", "pop"}));
        // Emptied here so that the entries checked after the scope come from the destructor alone.
        host.log.clear();
        host.top = nullptr;
    }
    // The dialog that goes away takes itself off the stack.
    EXPECT_EQ(host.log, (Log{"remove", "kill timer", "drop posted"}));
}

TEST_F(DialogHostTest, ElementsReachTheHostThroughTheirDialogAndReleaseWhatTheyHold) {
    {
        Dialog d;
        host.top = &d;
        auto* e = new UiElement("e");
        d.AddChild(e);
        d.BindLayout();
        e->SetRect({0, 0, 30, 20});
        // Whatever adding, binding and sizing the element logged is dropped; the expected list
        // starts with the invalidation.
        host.log.clear();
        e->InvalidateSelf();
        EXPECT_EQ(e->SetCapture(e), nullptr);
        EXPECT_EQ(e->PostMessage(7, e), 1);
        // The element still holds the capture when it is removed. After the removal the test owns
        // it and deletes it, and by then the capture, the timer and the posted messages must all
        // have been given up.
        d.RemoveChild(e);
        delete e;
        EXPECT_EQ(d.CaptureElement(), nullptr);
        // The size 30x20 is the element's own rectangle, passed on as an invalidation of the top
        // dialog.
        EXPECT_EQ(host.log, (Log{"invalidate top 30x20", "capture on", "post 7", "capture off",
                                 "kill timer", "drop posted"}));
        host.top = nullptr;
    }

    // Without a host there is nothing to reach.
    DialogHost::SetCurrent(nullptr);
    host.log.clear();
    {
        Dialog d;
        auto* e = new UiElement("e");
        d.AddChild(e);
        d.BindLayout();
        e->SetCapture(e);
        e->InvalidateSelf();
        EXPECT_EQ(e->PostMessage(1, e), 0);
        // With no host to run steps the modal call comes back at once with kEndOk instead of
        // waiting for a Close.
        EXPECT_EQ(d.DoModal(), Dialog::kEndOk);
    }
    // Checked after the scope so that the destructors of the dialog and its child are covered too.
    EXPECT_TRUE(host.log.empty());
}

}  // namespace
