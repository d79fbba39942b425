/*
 * Builds the main menu and turns button presses, Escape and the codes of the screens it opens into
 * its own end code. A menu button runs its screen through RunSubDialog, and HandleSubDialogResult
 * then saves the settings and maps the code. The menu ends by SetEndCode followed by Close; a code
 * set without Close leaves it open.
 */
#include "mapscreen/StartUpDlg.h"

#include "base/SettingsStore.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/audio.h"
#include "platform/startuptimes.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

namespace {

constexpr int kExitSizeHint = 24;

}  // namespace

StartUpDlg::StartUpDlg(SettingsStore* settings, SubDialogFactory* screens)
    : StdDialog("StartUpDlg"), settings_(settings), screens_(screens) {}

int StartUpDlg::OnCreate() {
    StdDialog::OnCreate();
    platform::NoteStartupPicture("start menu");
    // The first screen that waits for the user: the sound device, held
    // while the program started, opens beside it.
    platform::ReleaseSoundOpeningAfterNextFrame();
    const struct {
        const char* name;
        int id;
        bool multiline;
    } buttons[] = {
        {"GoTo", kGoToId, true},           {"Route", kRouteId, true}, {"Options", kOptionsId, true},
        {"BackBack", kBackToMapId, false}, {"GPS", kGpsId, true},     {"Exit", kExitId, false},
    };
    for (const auto& b : buttons) {
        auto* button = new LabelButton("", b.id, b.name);
        button->SetVisible(true);
        if (b.multiline) button->SetTextMultiline(true);
        button->AddListener(this);
        AddChild(button);
    }
    // These hide the base dialog's own buttons; the menu button named "BackBack" added above is a
    // separate control and stays visible.
    ShowOk(false);
    ShowBack(false);
    ShowBackBack(false);
    return 0;
}

void StartUpDlg::OnKey(uint32_t key) {
    if (key != kEscapeKey) return;
    int answer = 0;
    {
        // The inner block destroys the question before the menu acts on its answer.
        EscapeConfirmDlg confirm;
        answer = confirm.DoModal();
    }
    if (answer != kEndWindowClosed) return;
    // Saved here because this way out does not pass through HandleSubDialogResult.
    SaveSettings();
    SetEndCode(kEndWindowClosed);
    Close();
}

void StartUpDlg::OnBack() {}

void StartUpDlg::OnControlEvent(UiElement* sender, int) {
    if (!sender) return;
    switch (sender->Id()) {
        case kGoToId:
        case kRouteId:
        case kGpsId: {
            const SubDialog which = sender->Id() == kGoToId    ? SubDialog::GoTo
                                    : sender->Id() == kRouteId ? SubDialog::RouteMain
                                                               : SubDialog::GpsInfo;
            const int code = RunSubDialog(screens_, which);
            if (code >= 0) HandleSubDialogResult(code);
            break;
        }
        case kOptionsId: {
            const int code = RunSubDialog(screens_, SubDialog::MainOptions);
            // Must be caught before HandleSubDialogResult, which would close the menu with this
            // code.
            if (code == kEndPassedUp) {
                // The options left the menu behind a system screen: show it again.
                ResumeRedraw();
            } else if (code >= 0) {
                HandleSubDialogResult(code);
            }
            break;
        }
        case kBackToMapId:
            platform::NoteStartupStep("start menu closed");
            SetEndCode(kEndBackToMap);
            Close();
            break;
        case kExitId:
            AskExit();
            break;
        default:
            break;
    }
}

void StartUpDlg::HandleSubDialogResult(int code) {
    // Comes before the code is examined, so that codes which keep the menu open save as well.
    SaveSettings();
    switch (code) {
        case kEndOk:
            SetEndCode(kEndOk);
            break;
        case kEndRouteMenu: {
            // The route menu's code is handled by recursion: if it answers kEndRouteMenu again, it
            // is run once more one level deeper, until another code comes back.
            const int routeCode = RunSubDialog(screens_, SubDialog::RouteMain);
            if (routeCode >= 0) HandleSubDialogResult(routeCode);
            break;
        }
        case kEndBackToMap:
        case kEndWindowClosed:
        case kEndPassedUp:
            SetEndCode(code);
            Close();
            break;
        default:
            break;
    }
}

void StartUpDlg::SaveSettings() {
    if (settings_) settings_->Save(false);
}

void StartUpDlg::AskExit() {
    SuspendRedraw();
    const int answer =
        ShowMessage(kExitText, kYesText, kNoText, nullptr, kExitCaption, kExitSizeHint, true);
    // 0 stands for the first button, Yes. On that path redraw stays suspended while the menu
    // closes; any other answer must resume it, or the menu would remain on screen without being
    // redrawn.
    if (answer == 0) {
        SetEndCode(kEndWindowClosed);
        Close();
    } else {
        ResumeRedraw();
    }
}
