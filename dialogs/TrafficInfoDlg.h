// The traffic settings page: switches for the traffic-jam colours, the
// event symbols, event warnings, avoiding blockades and the online check,
// and a button that downloads the current road-closure data. The online
// check's button also shows the date of the last online data; that line
// and the download button follow the traffic manager's online state every
// 10 s (and at once after a download starts).
//
// Online traffic exists only for maps whose routing graph's map id has
// 0x0008 in its upper 16 bits, at least 1 in its middle byte and at least 2
// in its low byte. For any other map the switches cannot be changed (a tap
// shows why), no download is offered and nothing is stored.
//
// Leaving the page in any way writes the switches that changed to section
// Map and tells the section's observers once. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "base/TimerQueue.h"
#include "ui/PagedDlg.h"

class SettingsStore;
class TrafficInfoManager;

struct TrafficInfoServices {
    SettingsStore* settings = nullptr;  // required
    // Null: nothing is downloaded and the status line stays empty.
    TrafficInfoManager* traffic = nullptr;
    // Null: the status line is refreshed only by hand (tests).
    TimerQueue* timers = nullptr;
    // The routing graph's map id.
    uint32_t graphMapId = 0;
    // Whether the road-closure service answers; none: it never does.
    std::function<bool()> testConnection;
    // The map's traffic-jam colours on or off (the style set reloaded).
    std::function<void(bool)> setTrafficLayer;
};

class TrafficInfoDlg : public PagedDlg, public TimerClient {
public:
    static constexpr int kJamsId = 4;
    static constexpr int kEventsId = 5;
    static constexpr int kWarnId = 6;
    static constexpr int kAvoidId = 7;
    static constexpr int kCheckOnlineId = 8;
    static constexpr int kDownloadId = 9;
    static constexpr int kStatusMs = 10000;
    // UI texts.
    static constexpr int32_t kDownloadText = 1612;
    static constexpr int32_t kDownloadingText = 1614;
    static constexpr int32_t kFailedLineText = 1615;
    static constexpr int32_t kNoServiceText = 1616;
    static constexpr int32_t kCheckOnText = 1618;
    static constexpr int32_t kCheckOffText = 1619;
    static constexpr int32_t kDateLineText = 1620;
    static constexpr int32_t kNotAvailableText = 1621;
    static constexpr int32_t kOkText = 24;

    explicit TrafficInfoDlg(TrafficInfoServices services);
    ~TrafficInfoDlg() override;

    // Whether online traffic exists for a routing graph of that map id.
    static bool OnlineAvailableFor(uint32_t graphMapId);

    int OnCreate() override;
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Writes what changed (only where online traffic exists).
    int OnClose() override;
    // The status refresh.
    void OnTimer() override;

    // Applies finished downloads and shows the online state and date.
    void RefreshStatus();
    void Download();

    bool OnlineAvailable() const { return onlineAvailable_; }
    // The switches' values in the page's order.
    int32_t Value(int index) const { return values_[index]; }
    LabelButton* Switch(int index) const { return switches_[index]; }
    LabelButton* DownloadButton() const { return download_; }
    // The status line under the online check's state text.
    const std::string& StatusLine() const { return line_; }

private:
    TrafficInfoServices services_;
    bool onlineAvailable_;
    int32_t values_[5] = {0, 0, 0, 0, 0};
    LabelButton* switches_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    LabelButton* download_ = nullptr;
    std::string line_;
};
