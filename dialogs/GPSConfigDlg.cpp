/*
 * Edits the receiver's port, speed and use, and follows the receiver's port search while the page
 * is open. OnCreate fills the choices from the receiver and preselects the stored ones; Save
 * carries them back to the settings and the receiver when the page is left. The use switch acts at
 * once instead of waiting for Save. Search results arrive through OnGpsPortSearch, which locks the
 * page at the start of a search and unlocks it at each kind of end.
 */
#include "dialogs/GPSConfigDlg.h"

#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "ui/SkinTexts.h"
#include "gps/GpsLogger.h"
#include "gps/GpsReceiver.h"
#include "gps/NaviListener.h"
#include "ui/Clepsydra.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutNode.h"

namespace {

// The node of that name anywhere in the group (pages hold their own).
const LayoutNode* FindNode(const LayoutGroupNode* group, const std::string& name) {
    // The null test also ends the recursion: the cast below gives null for a child that is not a
    // group. A direct child of that name is found before one deeper down.
    if (group == nullptr) return nullptr;
    if (const LayoutNode* node = group->FindChild(name)) return node;
    for (const auto& [childName, child] : group->Children()) {
        if (const LayoutNode* node =
                FindNode(dynamic_cast<const LayoutGroupNode*>(child.get()), name))
            return node;
    }
    return nullptr;
}

}  // namespace

GPSConfigDlg::GPSConfigDlg(GpsReceiver& receiver, SettingsStore& settings, GpsLogger* logger,
                           Navigator* navigator)
    : PagedDlg("GPSConfigDlg"),
      receiver_(receiver),
      settings_(settings),
      logger_(logger),
      navigator_(navigator) {}

// OnClose normally stops the listening; the destructor covers a page destroyed without it, so that
// the receiver keeps no pointer to a dead listener.
GPSConfigDlg::~GPSConfigDlg() { StopListening(); }

int GPSConfigDlg::OnCreate() {
    PagedDlg::OnCreate();
    receiver_.AddPortSearchListener(this);
    listening_ = true;
    const bool used = settings_.GetBool(SettingSection::Gps, SettingKey::GpsUsed);

    info_ = new Label("", "info");
    info_->SetMultiline(true);
    port_ = new LabelButton("", -1, "Port");
    speed_ = new LabelButton("", -1, "Speed");
    search_ = new LabelButton(SkinText(kSearchText), kSearchId, "Search");
    search_->AddListener(this);
    status_ = new Label("", "Status");
    status_->SetAutoSize(true);
    hourglass_ = new Clepsydra("", -1);
    useGps_ = new LabelButton("", kUseGpsId, "UseGPS");
    // The setting, not the press, decides the state the switch shows.
    useGps_->SetCycleStates(false);
    // Two empty texts give the switch its states 0 (off) and 1 (on), which UpdateBars and
    // ToggleGpsUse set.
    useGps_->AddStateText("");
    useGps_->AddStateText("");
    useGps_->AddListener(this);
    infoGps_ = new Label(SkinText(used ? kGpsOnText : kGpsOffText), "InfoGPS");
    infoGps_->SetMultiline(true);
    infoGps_->SetTextAlignment(UiElement::kAlignLeft | UiElement::kAlignTop);
    for (UiElement* e : std::vector<UiElement*>{info_, port_, speed_, search_, status_, useGps_,
                                                infoGps_})
        e->SetVisible(true);
    hourglass_->SetVisible(false);
    // The hourglass is a direct child and not a page item, so it belongs to no single page;
    // OnLayout places it by hand.
    AddChild(hourglass_);
    for (UiElement* e : std::vector<UiElement*>{search_, info_, port_, speed_, status_, useGps_,
                                                infoGps_})
        AddItem(e, false);

    // The text for no port goes in first, ahead of the receiver's names; ChosenPort later
    // recognises it by its wording.
    port_->AddStateText(SkinText(kNoPortText));
    for (const std::string& name : receiver_.PortChoices()) port_->AddStateText(name);
    port_->SelectStateText(settings_.GetString(SettingSection::Gps, SettingKey::GpsPort));
    const int32_t stored = settings_.GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed);
    const std::vector<int32_t>& rates = receiver_.BaudRates();
    for (size_t i = 0; i < rates.size(); ++i) {
        speed_->AddStateText(std::to_string(rates[i]));
        // The state number of a speed is its index in BaudRates, which Save relies on to turn the
        // state back into a rate. A stored speed that is not in the list selects nothing here.
        if (rates[i] == stored) speed_->SetState(int32_t(i));
    }
    ShowOk(false);
    EnableChoices(used);
    return 0;
}

void GPSConfigDlg::OnLayout() {
    StdDialog::OnLayout();
    // The hourglass may not exist yet when a layout comes before the end of OnCreate. In a page
    // 480 wide, one 40 wide is put at 240 - 20 = 220.
    if (hourglass_)
        hourglass_->SetPos(Width() / 2 - hourglass_->Width() / 2,
                           Height() / 2 - hourglass_->Height() / 2);
}

void GPSConfigDlg::UpdateBars() {
    PagedDlg::UpdateBars();
    if (const LayoutNode* node = FindNode(LayoutRoot(), "info"); node && info_)
        info_->SetWrapSize(node->width, node->height);
    if (useGps_)
        useGps_->SetState(settings_.GetBool(SettingSection::Gps, SettingKey::GpsUsed) ? 1 : 0);
}

int GPSConfigDlg::OnClose() {
    StopListening();
    return 1;
}

void GPSConfigDlg::StopListening() {
    // The flag makes a second call harmless, as OnClose and the destructor both come here.
    if (!listening_) return;
    listening_ = false;
    receiver_.RemovePortSearchListener(this);
}

void GPSConfigDlg::OnOk() {
    Save();
    PagedDlg::OnOk();
}

// Leaving backwards stores the choices just as OK does; there is no way to discard them through
// these buttons.
void GPSConfigDlg::OnBack() {
    Save();
    PagedDlg::OnBack();
}

void GPSConfigDlg::OnBackBack() {
    Save();
    PagedDlg::OnBackBack();
}

void GPSConfigDlg::EnableChoices(bool enable) {
    port_->SetEnabled(enable);
    speed_->SetEnabled(enable);
    search_->SetEnabled(enable);
}

std::string GPSConfigDlg::ChosenPort() const {
    const std::string text = port_->GetStateText();
    // No port is kept as an empty string in the settings and the receiver, never as the translated
    // caption, which would change with the language.
    return text == SkinText(kNoPortText) ? std::string() : text;
}

void GPSConfigDlg::Save() {
    // The port is closed before its name and speed change and is opened again at the end only
    // while GPS use is on, so the receiver restarts with the new values.
    receiver_.Close();
    const std::string port = ChosenPort();
    const std::vector<int32_t>& rates = receiver_.BaudRates();
    const int32_t state = speed_->CurrentState();
    // A state outside the list gives speed 0. With rates 4800 and 9600, state 1 stores 9600 and
    // state 2 would store 0.
    const int32_t rate = state >= 0 && size_t(state) < rates.size() ? rates[size_t(state)] : 0;
    settings_.SetString(SettingSection::Gps, SettingKey::GpsPort, port);
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsPortSpeed, rate);
    receiver_.SetPortName(port);
    receiver_.SetPortSpeed(rate);
    settings_.Save(false);
    if (settings_.GetBool(SettingSection::Gps, SettingKey::GpsUsed)) receiver_.Open();
}

// The old setting is read once and decides every step, so the switch, the setting, the choices and
// the info text change together. The new value is only set here; writing the settings out is left
// to Save.
void GPSConfigDlg::ToggleGpsUse() {
    const bool wasUsed = settings_.GetBool(SettingSection::Gps, SettingKey::GpsUsed);
    useGps_->SetState(wasUsed ? 0 : 1);
    receiver_.Close();
    settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, wasUsed ? 0 : 1);
    if (wasUsed) {
        if (logger_ != nullptr && logger_->IsRecording()) {
            logger_->Stop();
            // Observers of the logger's section are told only when a recording was really stopped.
            settings_.NotifySectionChanged(SettingSection::GPSLogger);
        }
    } else {
        // A simulated drive is ended before the real port is opened; without a navigator this step
        // is skipped.
        if (receiver_.IsSimulating() && navigator_ != nullptr) navigator_->StopNavigation(true, true);
        receiver_.Open();
    }
    EnableChoices(!wasUsed);
    infoGps_->SetText(SkinText(wasUsed ? kGpsOffText : kGpsOnText));
}

void GPSConfigDlg::OnControlEvent(UiElement* sender, int code) {
    const int id = sender ? sender->Id() : -1;
    if (code == 1 && id == kSearchId && sender == search_) {
        // The caption is the button's state: OnGpsPortSearch sets it to the cancel text when a
        // search starts and back when it ends, so both places must use the same texts.
        if (search_->Text() == SkinText(kCancelText)) {
            receiver_.CancelPortSearch();
        } else {
            receiver_.StartPortSearch();
        }
        return;
    }
    if (code == 1 && id == kUseGpsId && sender == useGps_) {
        ToggleGpsUse();
        return;
    }
    PagedDlg::OnControlEvent(sender, code);
}

void GPSConfigDlg::OnGpsPortSearch(GpsReceiver& receiver, PortSearchCode code) {
    switch (code) {
        case PortSearchCode::Started:
            EnableOk(false);
            EnableBack(false);
            EnableBackBack(false);
            speed_->SetEnabled(false);
            // The search button itself stays enabled, since it is now the way to cancel.
            port_->SetEnabled(false);
            search_->SetText(SkinText(kCancelText));
            hourglass_->SetVisible(true);
            hourglass_->BringToFront();
            status_->SetText(SkinText(kSearchingText));
            UpdateNow();
            return;
        case PortSearchCode::PortFound:
            status_->SetText(SkinFormat(kFoundFormat, receiver.GetPortName()));
            speed_->SelectStateText(std::to_string(receiver.GetPortSpeed()));
            break;
        case PortSearchCode::NoPortFound:
            status_->SetText(SkinText(kNotFoundText));
            break;
        case PortSearchCode::Cancelled:
            status_->SetText("");
            break;
        default:
            // Other codes leave the page as it is; the three ends of a search break out and share
            // the unlocking below.
            return;
    }
    search_->SetText(SkinText(kSearchText));
    // The port is taken from the receiver after every end, found or not, so the button shows what
    // the receiver now holds; an empty name selects the text for no port.
    const std::string& name = receiver.GetPortName();
    port_->SelectStateText(name.empty() ? SkinText(kNoPortText) : name);
    EnableOk(true);
    EnableBack(true);
    EnableBackBack(true);
    speed_->SetEnabled(true);
    port_->SetEnabled(true);
    hourglass_->SetVisible(false);
    UpdateNow();
}
