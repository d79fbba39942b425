// The track dialogs over the kit skin at 320x240: a logs folder in the
// device root, a GPS logger recording track logs into it, logs made by
// the track-log writer, a settings observer noting each announced key and
// section, and steps that tap a row's icon and wait for a dialog's
// background work. Builds on the destination dialogs' steps.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsObserver.h"
#include "base/SettingsStore.h"
#include "dialogs/FileListBox.h"
#include "dialogs/SavedTraceDlg.h"
#include "gps/GpsLogger.h"
#include "mapdata/GpsLogRecord.h"
#include "tests/dialogs/DestinationFixture.h"
#include "tools/GpsLogWriter.h"

struct SettingsLog : SettingsObserver {
    void OnKeyChanged(SettingsStore&, int32_t section, int32_t key) override {
        keys.push_back(std::to_string(section) + "/" + std::to_string(key));
    }
    void OnSectionChanged(SettingsStore&, int32_t section) override { sections.push_back(section); }
    std::vector<std::string> keys;
    std::vector<int32_t> sections;
};

class TrackDialogTest : public DestinationTest {
public:
    static constexpr const char* kLogs = "\\SDMMC\\Trovika\\LOGS";

    TrackDialogTest() {
        kit.Root().MakeDir(kLogs);
        logger.SetLogsFolder(kLogs);
        logger.SetOptions(GpsLogger::kTrackLog, 10);
        settings.AddObserver(&observed);
    }
    ~TrackDialogTest() override { logger.Stop(); }

    static std::string LogPath(const std::string& name) { return std::string(kLogs) + "\\" + name; }
    // Three records along the harbour (x, y in millionths).
    static std::vector<GpsLogRecord> Harbour() {
        std::vector<GpsLogRecord> records(3);
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].x = 7420000 + int32_t(i) * 1000;
            records[i].y = 43730000 + int32_t(i) * 500;
            records[i].speed = 30;
            records[i].year = 2026;
            records[i].month = 12;
            records[i].day = 13;
            records[i].hours = 10;
            records[i].minutes = uint8_t(i);
        }
        return records;
    }
    void WriteLog(const std::string& name, const std::vector<GpsLogRecord>& records = Harbour()) {
        const std::vector<uint8_t> bytes = BuildGpsLog(records);
        kit.Root().WriteFile(LogPath(name), std::string(bytes.begin(), bytes.end()));
    }
    bool Exists(const std::string& name) const { return kit.Root().Exists(LogPath(name)); }
    const std::string& ShownLog() {
        return settings.GetString(SettingSection::GPSLogger, SettingKey::LogPath);
    }
    void ShowLog(const std::string& path) {
        settings.SetString(SettingSection::GPSLogger, SettingKey::LogPath, path);
    }
    static std::string LogPathKey() {
        return std::to_string(SettingSection::GPSLogger) + "/" +
               std::to_string(SettingKey::LogPath);
    }
    TrackServices Services() {
        TrackServices s;
        s.logger = &logger;
        s.settings = &settings;
        s.gpsPortOpen = [this] { return portOpen; };
        s.freeSpace = [this](const std::string&) { return freeBytes; };
        return s;
    }

    TrackDialogTest& TapIcon(int row) {
        ui.Then([row](UiHarness& h) {
            auto* list = dynamic_cast<FileListBox*>(FindNamed(h.TopDialog(), "List"));
            ASSERT_NE(list, nullptr);
            FileRow* r = list->FileRowAt(row);
            ASSERT_NE(r, nullptr);
            TapOn(h, r->Icon());
        });
        return *this;
    }
    // Waits (5 s at most) until the top dialog's background work has ended
    // as workEnded tells, then moves the clock to its next poll.
    TrackDialogTest& AwaitWork(std::function<bool()> workEnded) {
        ui.Then([this, workEnded](UiHarness&) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!workEnded() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(workEnded()) << "the background work did not end";
            clock.Advance(100);
        });
        return *this;
    }
    static std::vector<std::string> RowTexts(FileLoaderDlg& d) {
        std::vector<std::string> texts;
        for (ListRow* row : d.List()->Rows()) {
            auto* r = static_cast<FileRow*>(row);
            texts.push_back(r->Number()->Text() + " " + r->Name()->Text());
        }
        return texts;
    }
    static std::vector<int32_t> RowIcons(FileLoaderDlg& d) {
        std::vector<int32_t> icons;
        for (ListRow* row : d.List()->Rows())
            icons.push_back(static_cast<FileRow*>(row)->IconImage());
        return icons;
    }

    GpsLogger logger{nullptr};
    SettingsLog observed;
    bool portOpen = true;
    uint64_t freeBytes = uint64_t(1) << 30;
};
