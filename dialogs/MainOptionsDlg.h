// The options menu: a paged dialog (layout "MainOptionsDlg") of buttons
// that open the preference pages and tools, plus restoring the defaults.
// A button is enabled only when its page is given (RestoreOpt: with the
// settings). A page runs modally over the menu; its end code decides
// whether the menu stays: 3 (back to the map) and 4 (window closed) end
// the menu with the same code, 0 clears the menu's end code and keeps it
// open, every other code is ignored.
//
// Restoring asks first (UI text 123, caption 453); then every setting goes
// back to its built-in default with the default settings file read over
// it, the running services re-apply what they can (DefaultsRestorer), the
// map, language and navigation observers are told, every dialog is laid
// out again, the settings file is written even when nothing changed, and
// a missing GPS port is reported (UI text 1315) while GPS use is on. The
// user's own settings file is not read. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "ui/PagedDlg.h"

class SettingsStore;

// The services' part of restoring the defaults, called in this order after
// the settings were reset; each default does nothing.
class DefaultsRestorer {
public:
    virtual ~DefaultsRestorer() = default;
    // Closes the receiver and searches for its port: whether one was
    // found (the default: found).
    virtual bool ResetGps() { return true; }
    virtual void ReloadPoiCategories() {}
    // The UI language of the settings and the texts that show it.
    virtual void ApplyLanguage() {}
    // Voices of the language, volume, brightness and the chosen voice.
    virtual void ApplyVoice() {}
    // The map's style sets and the add-ins folder.
    virtual void ReloadMaps() {}
    // The day or night skin of the settings.
    virtual void ApplySkin() {}
    // Only while GPS use is on: the receiver's port and speed from the
    // settings, opened when closed.
    virtual void ReopenGps() {}
};

struct OptionsServices {
    SettingsStore* settings = nullptr;
    // Borrowed; none: the services re-apply nothing.
    DefaultsRestorer* restorer = nullptr;
    // The page of each button id that has one; the others stay disabled.
    std::map<int, std::function<std::unique_ptr<Dialog>()>> pages;
};

class MainOptionsDlg : public PagedDlg {
public:
    static constexpr int kVoiceId = 23;
    static constexpr int kNaviPrefId = 22;
    static constexpr int kMapId = 33;
    static constexpr int kScreenId = 14;
    static constexpr int kInfoId = 13;
    static constexpr int kAutomationId = 34;
    static constexpr int kPoiId = 11;
    static constexpr int kRegionalId = 4;
    static constexpr int kRestoreId = 6;
    static constexpr int kSavedTraceId = 20;
    static constexpr int kGpsId = 36;
    static constexpr int kTrafficId = 38;
    // UI texts of restoring.
    static constexpr int32_t kRestoreText = 123;
    static constexpr int32_t kRestoreCaption = 453;
    static constexpr int32_t kNoGpsText = 1315;
    static constexpr int32_t kNoGpsCaption = 12;
    static constexpr int32_t kYesText = 13;
    static constexpr int32_t kNoText = 14;
    static constexpr int32_t kOkText = 24;

    explicit MainOptionsDlg(OptionsServices services);
    ~MainOptionsDlg() override;

    // The paged dialog, then the twelve buttons as its page items.
    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;

    // The restore, question included.
    void RestoreDefaults();

private:
    void OpenPage(int id);

    OptionsServices services_;
};
