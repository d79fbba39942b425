#include "app/ProgramUserPois.h"

#include <cstdlib>

#include "app/AppServices.h"
#include "app/Application.h"
#include "app/ApplicationServices.h"
#include "navigation/VoiceGuide.h"

namespace {

constexpr int kButtonOk = 24;
constexpr int kButtonYes = 13;
constexpr int kButtonNo = 14;
constexpr int kPoiAvailablePrompt = 3;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

ProgramUserPois::ProgramUserPois(AppServices& services)
    : services_(services), updater_(static_cast<DataUpdaterHost&>(*this)) {}

ProgramUserPois::~ProgramUserPois() { updater_.Shutdown(); }

bool ProgramUserPois::OpenDatabase(const LayerInfo* mapPoiLayer) {
    if (!services_.PrepareAddinsDir()) return false;
    manager_ = std::make_unique<UserPoiManager>(services_.GetSetting(appsetting::kAddInsPath),
                                                nullptr, static_cast<UserPoiPrompts*>(this));
    return manager_->OpenDatabase(mapPoiLayer);
}

void ProgramUserPois::ProcessDeliveredFiles(const PoiCategories* categories) {
    if (manager_ == nullptr) return;
    manager_->SetCategories(categories);
    manager_->ProcessDeliveredFiles(static_cast<UserPoiPrompts*>(this));
}

void ProgramUserPois::Suspend() {
    if (manager_ != nullptr) manager_->Suspend();
}

void ProgramUserPois::Resume() {
    if (manager_ != nullptr) manager_->Resume();
}

void ProgramUserPois::MergeCsvFile(const std::string& name) {
    if (manager_ != nullptr) manager_->MergeCsvFile(name);
}

void ProgramUserPois::InitUpdater(const std::string& timestamp) {
    version_ = std::atoi(timestamp.c_str());
    updaterWanted_ = true;
    updaterConfigured_ = false;
}

bool ProgramUserPois::ConfigureUpdater() {
    if (!updaterWanted_) return false;
    if (updaterConfigured_) return true;
    const std::string folder = services_.GetSetting(appsetting::kAddInsPath);
    if (folder.empty()) return false;
    DataUpdaterConfig config;
    config.serviceUrl = Environment("TROVIKA_POI_DATA_URL");
    config.caFile = Environment("TROVIKA_POI_DATA_CA");
    config.addinsFolder = folder;
    updater_.Init(config, version_);
    updaterConfigured_ = true;
    return true;
}

void ProgramUserPois::StartUpdater() {
    if (ConfigureUpdater()) updater_.Start();
}

void ProgramUserPois::ShutdownUpdater() {
    updater_.Shutdown();
    updaterWanted_ = false;
    updaterConfigured_ = false;
}

void ProgramUserPois::OnTimer() {
    if (ConfigureUpdater()) updater_.OnTimer();
}

void ProgramUserPois::AnnounceNewPoiData() {
    if (voice_ != nullptr) voice_->Play(voice_->GetEventPromptPath(kPoiAvailablePrompt));
}

void ProgramUserPois::StoreDataVersion(int32_t version) {
    services_.SetSetting(setting::kPOITimestamp, std::to_string(version));
}

void ProgramUserPois::ShowMessage(int textId, int captionId) {
    Application* app = Application::Current();
    if (app != nullptr) app->ShowMessage(textId, kButtonOk, -1, captionId, 0, false);
}

bool ProgramUserPois::Ask(int textId) {
    Application* app = Application::Current();
    return app != nullptr && app->ShowMessage(textId, kButtonYes, kButtonNo, 0, 0, true) == 0;
}
