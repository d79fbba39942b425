// The about page (layout "AboutDlg"): the program's version (up to its last
// ".") and the map version through UI text 248, under them the map data's
// attribution, licence and date, the maker's address, mail
// and message from the layout, a button that opens the maker's web page in
// the desktop's browser and one that dials the maker's number (UI text
// 1309; nothing where there is no phone). Four taps on the address, each
// within 1.5 s of the one before, show the build information; a pause
// starts the count again. OK is hidden. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/PagedDlg.h"

class ImageButton;
class Label;
class LabelButton;

struct AboutInfo {
    // "7.4.1.8952": shown as 7.4.1; the revision is its last part.
    std::string programVersion;
    std::string mapVersion;
    // Whose the map's data is and when the set was made; shown under the
    // versions when there is one.
    std::string mapNotice;
    std::string oemInfo;
    std::string buildDate;
    std::string buildTime;
    std::string webAddress;
    // Opening the web page and dialling; none: nothing happens.
    std::function<void(const std::string&)> openWeb;
    std::function<void(const std::string&)> dial;
};

class AboutDlg : public PagedDlg {
public:
    static constexpr int kPhoneId = 10;
    static constexpr int kWebId = 13;
    static constexpr int kTapAreaId = 14;
    static constexpr int kTapPauseMs = 1500;
    static constexpr int kTapsForBuildInfo = 4;
    static constexpr int32_t kMainText = 248;
    static constexpr int32_t kPhoneNumberText = 1309;

    explicit AboutDlg(AboutInfo info);

    int OnCreate() override;
    // The tap area lies over the "Address" label.
    void OnLayout() override;
    // "ComMsg" wraps to its box in the layout's page.
    void UpdateBars() override;
    // The pause after the last tap: the count starts again.
    void OnTimer() override;
    void OnControlEvent(UiElement* sender, int code) override;

    // The text of the build information box.
    std::string BuildInformation() const;
    // "7.4.1" of "7.4.1.8952"; the revision "8952".
    static std::string ShownVersion(const std::string& version);
    static std::string Revision(const std::string& version);

    int TapCount() const { return tapCount_; }
    ImageButton* TapArea() const { return tapArea_; }

private:
    AboutInfo info_;
    int tapCount_ = 0;
    ImageButton* tapArea_ = nullptr;
    Label* address_ = nullptr;
    Label* comMsg_ = nullptr;
};
