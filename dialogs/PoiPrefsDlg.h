// The POI page of the options menu: "CategoryVisibility" opens the POI
// visibility page, "MyPoiImport" imports a POI interchange CSV file of the
// add-ins folder into the user POIs and "MyPoiExport" writes them to one.
// Import and export run on the UI thread while an hourglass, turned by the
// manager's progress reports, shows and the buttons are disabled; each
// report of an ended import or export is shown as a message (the table in
// the .cpp).
//
// Import: the file chooser over the add-ins folder ("*.csv"), then the
// question whether to add the file's POIs to the stored ones (UI text 1403,
// first button 1516) or to replace them (second button 1517). Closing the
// question, or any other answer, imports nothing: only the replace button
// replaces. A downloaded speed-camera file (a name holding "gddkia.csv") is
// merged on either button.
// Export: the keyboard over the name (initially UI text 1356), written as
// "<name>.csv" in the add-ins folder; a name holding "/", "\" or ".." is
// refused (UI text 1357), an existing file is replaced only when the user
// agrees (UI text 1363).
//
// Without the add-ins folder neither does anything. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "search/UserPoiManager.h"
#include "ui/PagedDlg.h"

class Clepsydra;
class PoiCategories;
class SettingsStore;

struct PoiPrefsServices {
    // All borrowed; without the catalogue the visibility page does nothing,
    // without the manager import and export do nothing.
    PoiCategories* categories = nullptr;
    UserPoiManager* userPois = nullptr;
    SettingsStore* settings = nullptr;
    // Makes the add-ins folder when needed: whether it is there. Empty:
    // never there.
    std::function<bool()> prepareAddins;
    // The keyboard over a text (initial text in, typed text out), answering
    // its end code; empty: no export.
    std::function<int(std::string& text)> enterText;
};

class PoiPrefsDlg : public PagedDlg, private UserPoiManagerListener {
public:
    static constexpr int kVisibilityId = 4;
    static constexpr int kImportId = 5;
    static constexpr int kExportId = 6;
    // UI texts.
    static constexpr int32_t kChooseFileTitle = 1355;
    static constexpr int32_t kExportName = 1356;
    static constexpr int32_t kBadName = 1357;
    static constexpr int32_t kOverwrite = 1363;
    static constexpr int32_t kHowToImport = 1403;
    static constexpr int32_t kAddButton = 1516;
    static constexpr int32_t kReplaceButton = 1517;
    static constexpr int32_t kImportCaption = 1325;
    static constexpr int32_t kExportCaption = 1326;

    explicit PoiPrefsDlg(PoiPrefsServices services);
    ~PoiPrefsDlg() override;

    // The paged dialog, the listener registered with the manager, the three
    // buttons and the hourglass.
    int OnCreate() override;
    // The listener removed.
    int OnClose() override;
    // The hourglass in the middle, then the standard layout.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;

    void OpenVisibility();
    void Import();
    void Export();

    // The message text of an ended import or export's code; 0 where there
    // is none.
    static int32_t ImportDoneText(int code);
    static int32_t ExportDoneText(int code);
    // Whether a typed name may become a file name in the add-ins folder.
    static bool IsPlainFileName(const std::string& name);

    Clepsydra* Hourglass() const { return hourglass_; }

private:
    void OnProgress(UserPoiManager& manager, int percent) override;
    void OnExportDone(UserPoiManager& manager, int code) override;
    void OnImportDone(UserPoiManager& manager, int code) override;
    void SetBusy(bool busy);
    bool AddinsReady();
    std::string AddinsFolder() const;

    PoiPrefsServices services_;
    LabelButton* visibility_ = nullptr;
    LabelButton* export_ = nullptr;
    LabelButton* import_ = nullptr;
    Clepsydra* hourglass_ = nullptr;
    bool listening_ = false;
};
