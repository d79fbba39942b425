/*
 * Shows the program and map versions with contact entries, and hides a build summary behind
 * repeated taps on the address. OnCreate makes the items and a separate tap area, OnLayout lays
 * that area over the address, and UpdateBars gives the message text its wrapping size from the
 * layout. Taps are counted in OnControlEvent and forgotten in OnTimer, while phone and web presses
 * go to the callbacks in info_.
 */
#include "dialogs/AboutDlg.h"

#include <utility>

#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutNode.h"
#include "ui/MessageDlg.h"
#include "ui/SkinManager.h"

namespace {

// Without a current skin the text is empty, and FillFormat then returns it empty, as it finds
// nothing to fill.
std::string SkinText(int32_t id) {
    SkinManager* skin = SkinManager::Current();
    return skin ? skin->GetText(id) : std::string();
}

// The format with its two "%s" filled in order; a missing one is skipped.
std::string FillFormat(std::string format, const std::string& first, const std::string& second) {
    // The search resumes behind the inserted value, so a "%s" inside the first value is not taken
    // for the second placeholder.
    size_t at = 0;
    for (const std::string* value : {&first, &second}) {
        const size_t found = format.find("%s", at);
        if (found == std::string::npos) break;
        format.replace(found, 2, *value);
        at = found + value->size();
    }
    return format;
}

}  // namespace

AboutDlg::AboutDlg(AboutInfo info) : PagedDlg("AboutDlg"), info_(std::move(info)) {}

std::string AboutDlg::ShownVersion(const std::string& version) {
    const size_t dot = version.rfind('.');
    return dot == std::string::npos ? version : version.substr(0, dot);
}

std::string AboutDlg::Revision(const std::string& version) {
    const size_t dot = version.rfind('.');
    return dot == std::string::npos ? std::string() : version.substr(dot + 1);
}

std::string AboutDlg::BuildInformation() const {
    return "REV:  " + Revision(info_.programVersion) + "\r\n" + "Build: Trovika\r\n" + "Oem: *" +
           info_.oemInfo + "*\r\n" + "Pool: Y\n" + info_.buildDate + "\r\n" + info_.buildTime;
}

int AboutDlg::OnCreate() {
    tapArea_ = new ImageButton("", kTapAreaId, Button::kPush, "");
    tapArea_->SetVisible(true);
    tapArea_->AddListener(this);
    AddChild(tapArea_);
    PagedDlg::OnCreate();

    auto* mail = new Label("", "Mail");
    auto* phone = new LabelButton("", kPhoneId, "Phone");
    std::string versions =
        FillFormat(SkinText(kMainText), ShownVersion(info_.programVersion), info_.mapVersion);
    if (!info_.mapNotice.empty()) versions += "\r\n" + info_.mapNotice;
    auto* main = new Label(versions, "Main");
    main->SetMultiline(true);
    address_ = new Label("", "Address");
    auto* web = new LabelButton("", kWebId, "WWW");
    comMsg_ = new Label("", "ComMsg");
    comMsg_->SetMultiline(true);
    phone->AddListener(this);
    web->AddListener(this);
    for (UiElement* item : {static_cast<UiElement*>(mail), static_cast<UiElement*>(phone),
                            static_cast<UiElement*>(main), static_cast<UiElement*>(address_),
                            static_cast<UiElement*>(web), static_cast<UiElement*>(comMsg_)}) {
        item->SetVisible(true);
        AddItem(item, false);
    }
    ShowOk(false);
    tapCount_ = 0;
    return 0;
}

void AboutDlg::OnLayout() {
    PagedDlg::OnLayout();
    if (tapArea_ != nullptr && address_ != nullptr) {
        const UiPoint at = address_->GetAbsolutePos();
        const UiElement* parent = tapArea_->Parent();
        const UiPoint origin = parent ? parent->GetAbsolutePos() : UiPoint{0, 0};
        // SetRect takes a position relative to the parent, so the parent's absolute position is
        // subtracted: an address at 40, 200 in a parent at 10, 50 puts the area at 30, 150.
        tapArea_->SetRect({at.x - origin.x, at.y - origin.y, address_->Width(), address_->Height()});
    }
}

void AboutDlg::UpdateBars() {
    PagedDlg::UpdateBars();
    const LayoutGroupNode* root = LayoutRoot();
    if (root == nullptr || comMsg_ == nullptr) return;
    // Takes the first page that contains a "ComMsg" box and stops there. Nodes that are not groups
    // fail the cast and are passed over; if no page has the box, the wrapping size stays as it
    // was.
    for (const LayoutNode* node : root->InLineOrder()) {
        const auto* page = dynamic_cast<const LayoutGroupNode*>(node);
        if (page == nullptr || node->kind != LayoutNode::kPage) continue;
        if (const LayoutNode* box = page->FindChild("ComMsg")) {
            comMsg_->SetWrapSize(box->width, box->height);
            return;
        }
    }
}

void AboutDlg::OnTimer() {
    tapCount_ = 0;
    KillTimer(this);
}

void AboutDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    const int id = sender->Id();
    if (sender == tapArea_) {
        if (code != 1) return;
        // Every tap sets the timer whose OnTimer clears the count, so taps must follow one another
        // quickly to reach kTapsForBuildInfo.
        SetTimer(kTapPauseMs, this);
        if (++tapCount_ >= kTapsForBuildInfo) {
            // Cleared before the message opens, so showing it again takes a full series of taps.
            tapCount_ = 0;
            ShowMessageText(BuildInformation(), "OK", "");
        }
        return;
    }
    // Both the id and the name must match; any other sender falls through to PagedDlg. The
    // callback may be unset, in which case the press is consumed without effect.
    if (id == kPhoneId && sender->Name() == "Phone") {
        if (code == 1 && info_.dial) info_.dial(SkinText(kPhoneNumberText));
        return;
    }
    if (id == kWebId && sender->Name() == "WWW") {
        if (code == 1 && info_.openWeb) info_.openWeb(info_.webAddress);
        return;
    }
    PagedDlg::OnControlEvent(sender, code);
}
