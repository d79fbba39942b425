// The track pages as the program's own start-up sets them up on the demo
// device: the user's own GPX file (with the times another program wrote) is
// imported as a track log through the options menu, and its track exported
// again as GPX and as KML. Both files of the user's are there under the
// export's names: the export asks before it replaces either; "No" keeps the
// GPX byte for byte with the export dialog still on top, "Yes" lets the KML
// export take the KML's place; "Yes" with a disk that fills during the
// export keeps the GPX as it was and tells the failure. The question and the
// failure box are kept in build/app-shots.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "dialogs/ExportTraceDlg.h"
#include "dialogs/FileListBox.h"
#include "dialogs/ImportTraceDlg.h"
#include "dialogs/MainOptionsDlg.h"
#include "dialogs/SavedTraceDlg.h"
#include "gps/GpsLogger.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/clock.h"
#include "support/FileSizeLimit.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/PagedDlg.h"
#include "ui/Panel.h"
#include "ui/SkinManager.h"
#include "ui/StdDialog.h"

namespace {

using namespace dialog_script;

// A walk recorded by another program: its times are what an export of the
// imported log (whose records hold none) would lose.
constexpr const char* kWalkGpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"Hiking diary 3.2\" "
    "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<trk><name>Harbour walk</name><trkseg>\n"
    "<trkpt lat=\"43.735000\" lon=\"7.421000\"><ele>3</ele>"
    "<time>2024-05-04T09:00:00Z</time></trkpt>\n"
    "<trkpt lat=\"43.736000\" lon=\"7.422500\"><ele>4</ele>"
    "<time>2024-05-04T09:02:10Z</time></trkpt>\n"
    "<trkpt lat=\"43.737200\" lon=\"7.423800\"><ele>5</ele>"
    "<time>2024-05-04T09:04:30Z</time></trkpt>\n"
    "</trkseg></trk></gpx>\n";
constexpr const char* kWalkKml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><name>Harbour walk</name>"
    "<LineString><coordinates>7.421,43.735,3 7.4225,43.736,4</coordinates></LineString>"
    "</Placemark></kml>\n";

// The row of the chooser on top whose file is `file`; null when none.
ListRow* RowOfFile(Dialog* d, const std::string& file) {
    auto* chooser = static_cast<FileLoaderDlg*>(d);
    const std::vector<std::string>& files = chooser->Files();
    const std::vector<ListRow*>& rows = chooser->List()->Rows();
    for (size_t i = 0; i < files.size() && i < rows.size(); ++i)
        if (files[i] == file) return rows[i];
    return nullptr;
}

// Steps from the options menu to the export dialog of the track imported
// from the user's walk.gpx: the track page of the menu, the import of
// walk.gpx, then the new log chosen and its export asked for.
void AddStepsToTheWalksExport(Script& script) {
    auto turned = std::make_shared<uint32_t>(0);
    // The track button's page of the menu, then the button once the page
    // has slid in.
    script.Add(Is<MainOptionsDlg>(), [turned](Dialog* d) {
        auto* menu = static_cast<PagedDlg*>(d);
        for (int p = 0; p < menu->PageCount(); ++p)
            if (Named(menu->Page(p), "SavedTraceOpt")) menu->SelectPage(p);
        *turned = GetTickCountMs();
    });
    script.Add(
        [turned](Dialog* d) {
            return dynamic_cast<MainOptionsDlg*>(d) && GetTickCountMs() - *turned > 500;
        },
        [](Dialog* d) { TapOn(Shown(d, "SavedTraceOpt")); });
    script.Add(Is<SavedTraceDlg>(),
               [](Dialog* d) { TapOn(static_cast<SavedTraceDlg*>(d)->ImportButton()); });
    script.Add(Is<ImportTraceDlg>(), [](Dialog* d) {
        auto* chooser = static_cast<ImportTraceDlg*>(d);
        TapListRow(chooser->List(), RowOfFile(d, "walk.gpx"));
        TapOn(chooser->OkButton());
    });
    // The import ends on its own; the new log is listed.
    script.Add(
        [](Dialog* d) {
            return dynamic_cast<SavedTraceDlg*>(d) && RowOfFile(d, "walk.glog") != nullptr;
        },
        [](Dialog* d) {
            auto* page = static_cast<SavedTraceDlg*>(d);
            TapListRow(page->List(), RowOfFile(d, "walk.glog"));
            TapOn(page->ExportButton());
        });
}

class TrackExportStartupTest : public DemoDeviceRun {
protected:
    // Runs the program with the user's files (name and text) in its logs
    // folder and, from its options menu, the steps to the export of the
    // track imported from walk.gpx, then those `addSteps` adds, then Back
    // on the menu; logs_ is the logs folder.
    void RunTheWalksExport(const std::vector<std::pair<std::string, std::string>>& files,
                           const std::function<void(Script&)>& addSteps) {
        auto* program = new ScriptedProgram;
        size_t stepsDone = 0, steps = 0;
        program->onMapScreen = [&](MainViewDlg&) {
            logs_ = program->GetGpsLogger()->GetLogsFolder();
            for (const auto& [name, text] : files) root_->WriteFile(logs_ + "\\" + name, text);
            Script script;
            AddStepsToTheWalksExport(script);
            addSteps(script);
            script.Add(Is<MainOptionsDlg>(),
                       [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
            script.Start();
            RunSubDialog(program->GetSubDialogs(), SubDialog::MainOptions);
            stepsDone = script.Done();
            steps = script.Size();
        };
        Run(program);
        EXPECT_EQ(stepsDone, steps) << "the script stopped there";
        ASSERT_FALSE(logs_.empty());
    }

    std::string logs_;
};

TEST_F(TrackExportStartupTest, AnExportReplacesTheUsersOwnFileOnlyWhenTheUserSaysSo) {
    std::vector<std::string> questions;
    std::string replaceText;
    bool exportOnTopAfterNo = false;
    const auto steps = [&](Script& script) {
        replaceText = SkinManager::Current()->GetText(ExportTraceDlg::kReplaceText);
        // GPX: the user's walk.gpx is there.
        script.Add(Is<ExportTraceDlg>(), [](Dialog* d) {
            auto* dialog = static_cast<ExportTraceDlg*>(d);
            TapOn(dialog->FormatButton());
            TapOn(dialog->OkButton());
        });
        script.Add(Is<MessageDlg>(), [&](Dialog* d) {
            auto* box = static_cast<MessageDlg*>(d);
            questions.push_back(box->TextLabel()->Text());
            KeepFrame(*d, "track-export-replace-question");
            TapOn(box->Button2());
        });
        // No: nothing written, the export dialog still on top; then KML,
        // whose file is there too.
        script.Add(Is<ExportTraceDlg>(), [&](Dialog* d) {
            auto* dialog = static_cast<ExportTraceDlg*>(d);
            exportOnTopAfterNo =
                !dialog->Exporting() && dialog->FormatButton()->CurrentState() == 1;
            TapOn(dialog->FormatButton());
            TapOn(dialog->OkButton());
        });
        script.Add(Is<MessageDlg>(), [&](Dialog* d) {
            auto* box = static_cast<MessageDlg*>(d);
            questions.push_back(box->TextLabel()->Text());
            TapOn(box->Button1());
        });
        // The export ends the dialog by itself.
        script.Add(Is<SavedTraceDlg>(), [](Dialog* d) {
            KeepFrame(*d, "track-export-done");
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
    };
    ASSERT_NO_FATAL_FAILURE(
        RunTheWalksExport({{"walk.gpx", kWalkGpx}, {"walk.kml", kWalkKml}}, steps));
    const std::string gpx = root_->ReadFile(logs_ + "\\walk.gpx");
    const std::string kml = root_->ReadFile(logs_ + "\\walk.kml");
    const bool imported = std::filesystem::exists(root_->HostPath(logs_ + "\\walk.glog"));
    for (const char* file : {"walk.gpx", "walk.kml", "walk.glog"})
        std::filesystem::remove(root_->HostPath(logs_ + "\\" + file));

    EXPECT_TRUE(imported);
    EXPECT_FALSE(replaceText.empty());
    EXPECT_EQ(questions, (std::vector<std::string>{replaceText, replaceText}));
    EXPECT_TRUE(exportOnTopAfterNo);
    EXPECT_EQ(gpx, kWalkGpx) << "the user's own GPX was replaced without being asked";
    // Agreed: the KML is the program's export of the imported track.
    EXPECT_NE(kml, kWalkKml);
    EXPECT_NE(kml.find("<name>walk</name>"), std::string::npos) << kml;
    EXPECT_NE(kml.find("<coordinates>7.42"), std::string::npos) << kml;
}

// The user agrees to replace their walk.gpx, then the disk fills during the
// export: walk.gpx stays byte for byte with no temporary file beside it,
// and the failure box is on top.
TEST_F(TrackExportStartupTest, AnAgreedExportThatCannotBeWrittenWholeKeepsTheUsersFile) {
    std::vector<std::string> boxes;
    std::string replaceText, failedText;
    std::vector<std::string> before, after;
    std::unique_ptr<ScopedFileSizeLimit> full;
    const auto steps = [&](Script& script) {
        replaceText = SkinManager::Current()->GetText(ExportTraceDlg::kReplaceText);
        failedText = SkinManager::Current()->GetText(ExportTraceDlg::kFailedText);
        script.Add(Is<ExportTraceDlg>(), [&](Dialog* d) {
            auto* dialog = static_cast<ExportTraceDlg*>(d);
            TapOn(dialog->FormatButton());
            before = root_->Names(logs_);
            TapOn(dialog->OkButton());
        });
        // Yes, and the disk is full from now on.
        script.Add(Is<MessageDlg>(), [&](Dialog* d) {
            auto* box = static_cast<MessageDlg*>(d);
            boxes.push_back(box->TextLabel()->Text());
            full = std::make_unique<ScopedFileSizeLimit>(64);
            TapOn(box->Button1());
        });
        script.Add(
            [&](Dialog* d) {
                auto* box = dynamic_cast<MessageDlg*>(d);
                return box && box->TextLabel()->Text() != replaceText;
            },
            [&](Dialog* d) {
                full.reset();
                auto* box = static_cast<MessageDlg*>(d);
                boxes.push_back(box->TextLabel()->Text());
                after = root_->Names(logs_);
                KeepFrame(*d, "track-export-cut-short");
                TapOn(box->Button1());
            });
        script.Add(Is<SavedTraceDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
    };
    ASSERT_NO_FATAL_FAILURE(RunTheWalksExport({{"walk.gpx", kWalkGpx}}, steps));
    full.reset();
    const std::string gpx = root_->ReadFile(logs_ + "\\walk.gpx");
    for (const char* file : {"walk.gpx", "walk.glog"})
        std::filesystem::remove(root_->HostPath(logs_ + "\\" + file));

    EXPECT_EQ(boxes, (std::vector<std::string>{replaceText, failedText}));
    EXPECT_EQ(gpx, kWalkGpx) << "the user's own GPX was lost to an export that failed";
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before);
}

}  // namespace
