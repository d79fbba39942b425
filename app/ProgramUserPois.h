// The program's user POIs and speed-camera updates: owns the user POI
// manager and the data updater and answers the application's start-up,
// shutdown and timer steps for them. Messages go through the application's
// message dialogs (a question's first button answers 0); the updater's
// announcement plays the voice guide's event prompt 3 and its version is
// stored as `POITimestamp`.
//
// The data service's address comes from TROVIKA_POI_DATA_URL (none: the
// updater stays idle) and an optional trust file from TROVIKA_POI_DATA_CA.
//
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "base/TimerQueue.h"
#include "search/DataUpdater.h"
#include "search/UserPoiManager.h"

class AppServices;
class PoiCategories;
class VoiceGuide;

class ProgramUserPois : public TimerClient, private DataUpdaterHost, private UserPoiPrompts {
public:
    // The services outlive this object; the voice guide may come later.
    explicit ProgramUserPois(AppServices& services);
    ~ProgramUserPois() override;

    // Opens the user POI database in the add-ins folder (`AddInsPath`); its
    // layer is drawn at the zooms of mapPoiLayer, the open map's POI layer
    // (nothing is drawn without one).
    bool OpenDatabase(const LayerInfo* mapPoiLayer);
    // Hands the catalogue over and takes over delivered files.
    void ProcessDeliveredFiles(const PoiCategories* categories);
    void Suspend();
    void Resume();
    void MergeCsvFile(const std::string& name);
    UserPoiManager* Manager() { return manager_.get(); }

    void SetVoiceGuide(VoiceGuide* voice) { voice_ = voice; }
    // The last announced version, as stored.
    void InitUpdater(const std::string& timestamp);
    void StartUpdater();
    void ShutdownUpdater();
    // The updater's seven-minute tick.
    void OnTimer() override;

private:
    // The updater's configuration once the add-ins folder is known; false
    // while it is not.
    bool ConfigureUpdater();
    void AnnounceNewPoiData() override;
    void StoreDataVersion(int32_t version) override;
    void ShowMessage(int textId, int captionId) override;
    bool Ask(int textId) override;

    AppServices& services_;
    VoiceGuide* voice_ = nullptr;
    std::unique_ptr<UserPoiManager> manager_;
    DataUpdater updater_;
    int32_t version_ = 0;
    bool updaterWanted_ = false;
    bool updaterConfigured_ = false;
};
