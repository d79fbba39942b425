#include "dialogs/RegionalOptionsDlg.h"

#include <utility>

#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/SkinManager.h"

RegionalOptionsDlg::RegionalOptionsDlg(RegionalServices services)
    : PagedDlg("RegionalOptionsDlg"), services_(std::move(services)) {}

int RegionalOptionsDlg::OnCreate() {
    PagedDlg::OnCreate();
    language_ = new LabelButton("", kLanguageId, "Language");
    language_->SetVisible(true);
    language_->AddListener(this);
    if (SkinManager* skin = SkinManager::Current()) {
        const std::vector<std::string>& codes = skin->GetLanguages();
        for (size_t i = 0; i < codes.size(); ++i) {
            language_->AddStateText(skin->GetLanguageInfo(codes[i]).name);
        }
        for (size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == skin->GetCurrentLanguage()) language_->SetState(int32_t(i));
        }
    }
    AddItem(language_, false);
    return 0;
}

void RegionalOptionsDlg::Apply() {
    SkinManager* skin = SkinManager::Current();
    if (skin == nullptr || language_ == nullptr) return;
    const std::vector<std::string>& codes = skin->GetLanguages();
    const size_t at = size_t(language_->CurrentState());
    if (at >= codes.size()) return;
    const std::string code = codes[at];
    if (code == skin->GetCurrentLanguage()) return;
    SuspendRedraw();
    skin->SetLanguage(code);
    const int voices = services_.findVoices ? services_.findVoices(code) : 0;
    if (services_.languageChanged) services_.languageChanged();
    ResumeRedraw();
    if (voices == 0) {
        ShowMessage(kNoVoiceText, kOkText, -1, nullptr, kNoVoiceCaption, kMessageOption, true);
    }
}

void RegionalOptionsDlg::OnBack() {
    Apply();
    PagedDlg::OnBack();
}

void RegionalOptionsDlg::OnBackBack() {
    Apply();
    PagedDlg::OnBackBack();
}
