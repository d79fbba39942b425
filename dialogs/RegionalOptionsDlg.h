// The regional page (layout "RegionalOptionsDlg"): one button ("Language")
// whose states are the display names of the skin manager's languages. Back
// and BackBack apply the shown language before ending with 1 and 3: the
// same language changes nothing; another is opened (which stores
// UILanguage), its voices are looked for, and the services follow (the POI
// warning sounds, the destination label). A language without voices is
// applied all the same and UI text 580 says so. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "ui/PagedDlg.h"

class LabelButton;

struct RegionalServices {
    // The voices found for a language code; none: 0.
    std::function<int(const std::string&)> findVoices;
    // After the voices: the services that follow the language.
    std::function<void()> languageChanged;
};

class RegionalOptionsDlg : public PagedDlg {
public:
    static constexpr int kLanguageId = 20;
    static constexpr int32_t kNoVoiceText = 580;
    static constexpr int32_t kNoVoiceCaption = 581;
    static constexpr int32_t kOkText = 24;
    static constexpr int32_t kMessageOption = 18;

    explicit RegionalOptionsDlg(RegionalServices services);

    int OnCreate() override;
    void OnBack() override;
    void OnBackBack() override;

    LabelButton* LanguageButton() const { return language_; }

private:
    void Apply();

    RegionalServices services_;
    LabelButton* language_ = nullptr;
};
