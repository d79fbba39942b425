#include "gps/GpsPortSearch.h"

#include <algorithm>

#include "base/DeviceProfile.h"
#include "base/DeviceProfileManager.h"
#include "base/RegKey.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/Thread.h"
#include "gps/GpsComponentFactory.h"
#include "gps/GpsPortProber.h"
#include "gps/GpsReceiver.h"

namespace {

constexpr const char* kDriverKey = "LMachine\\System\\CurrentControlSet\\GPS Intermediate Driver";
constexpr const char* kMultiplexerKey =
    "LMachine\\System\\CurrentControlSet\\GPS Intermediate Driver\\Multiplexer";
constexpr int32_t kDriverSpeed = 4800;

// What a prober thread runs; deleting it deletes the prober.
class ProbeRunner : public Callback {
public:
    explicit ProbeRunner(GpsPortProber* prober) : prober_(prober) {}
    int Invoke() override {
        prober_->Probe();
        return 0;
    }

private:
    std::unique_ptr<GpsPortProber> prober_;
};

// The port name the system's GPS intermediate driver offers; empty when the
// driver is off or names none.
std::string DriverPort() {
    RegKey driver(kDriverKey);
    uint32_t enabled = 0;
    if (!driver.IsOpen() || !driver.QueryDword("IsEnabled", enabled) || enabled != 1) return {};
    RegKey multiplexer(kMultiplexerKey);
    std::string name;
    if (!multiplexer.IsOpen() || !multiplexer.QueryString("DriverInterface", name)) return {};
    // An empty name cannot name a port.
    if (name.empty()) return {};
    if (name.back() != ':') name += ":";
    return name;
}

}  // namespace

GpsPortDetector::GpsPortDetector(GpsComponentFactory* factory, bool ownsFactory,
                                 int32_t readTimeoutMs, int32_t attemptTimeoutMs)
    : factory_(factory),
      ownsFactory_(ownsFactory),
      readTimeoutMs_(readTimeoutMs),
      attemptTimeoutMs_(attemptTimeoutMs) {}

GpsPortDetector::~GpsPortDetector() {
    StopAll();
    if (ownsFactory_) delete factory_;
}

void GpsPortDetector::SetCallback(PortDetectorCallback callback, void* context) {
    ScopedCriticalSection hold(callbackLock_);
    callback_ = callback;
    context_ = context;
}

bool GpsPortDetector::IsBusy() {
    ScopedCriticalSection hold(resultsLock_);
    return !probers_.empty();
}

bool GpsPortDetector::Start(const std::set<std::string>& ports, const std::vector<int32_t>& speeds,
                            int32_t sleepMs) {
    if (IsBusy()) return false;
    StopAll();
    // Held while the round starts, so that no prober reports the end of the
    // round before every prober of it is listed.
    ScopedCriticalSection hold(resultsLock_);
    for (const std::string& port : ports) {
        Thread* thread = factory_->CreateThread();
        thread->SetDefaultJoinTimeout(0);
        GpsPortProber* prober = factory_->CreateProber();
        threads_.push_back(thread);
        probers_.push_back(prober);
        prober->SetOwner(this);
        prober->Configure(port, speeds, sleepMs);
        prober->SetAttemptTimeout(attemptTimeoutMs_);
        prober->SetReadTimeout(readTimeoutMs_);
        thread->Start(new ProbeRunner(prober), true);
    }
    return true;
}

int32_t GpsPortDetector::Stop() {
    StopAll();
    return 1;
}

void GpsPortDetector::StopAll() {
    stopping_ = true;
    // Joined without the results lock: a prober that is finishing takes it.
    for (Thread* thread : threads_) factory_->DeleteThread(thread);
    threads_.clear();
    {
        ScopedCriticalSection hold(resultsLock_);
        probers_.clear();
        results_.clear();
    }
    stopping_ = false;
}

void GpsPortDetector::OnProbeDone(GpsPortProber* prober, int32_t code, const std::string& portName,
                                  const std::vector<int32_t>& foundSpeeds) {
    bool last = false;
    {
        ScopedCriticalSection hold(resultsLock_);
        results_[portName] = {portName, foundSpeeds, code, prober->JoinedErrors(),
                              prober->SystemError()};
        probers_.erase(std::remove(probers_.begin(), probers_.end(), prober), probers_.end());
        last = probers_.empty();
    }
    {
        ScopedCriticalSection hold(callbackLock_);
        if (callback_ != nullptr) callback_(GpsEventType::PortSearch, last ? 1 : 0, context_);
    }
    if (last) stopping_ = false;
}

PortProbeResults GpsPortDetector::GetResults() {
    ScopedCriticalSection hold(resultsLock_);
    return results_;
}

GpsPortSearch::~GpsPortSearch() {
    if (ownsDetector_) delete detector_;
}

void GpsPortSearch::SetDetector(GpsPortDetector* detector, bool owned) {
    if (ownsDetector_ && detector_ != detector) delete detector_;
    detector_ = detector;
    ownsDetector_ = owned;
}

bool GpsPortSearch::Start(const std::set<std::string>& ports, const std::vector<int32_t>& speeds,
                          int32_t sleepMs) {
    results_.clear();
    if (detector_ == nullptr || detector_->IsBusy()) return false;
    ports_ = ports;
    speeds_ = speeds;
    sleepMs_ = sleepMs;
    groups_.clear();
    std::set<std::string> group;
    for (const std::string& port : ports_) {
        group.insert(port);
        if (group.size() == 3) {
            groups_.push_back(group);
            group.clear();
        }
    }
    if (!group.empty()) groups_.push_back(group);
    next_ = 0;
    StartNextRound();
    return true;
}

bool GpsPortSearch::StartNextRound() {
    if (next_ >= groups_.size()) return true;
    detector_->Start(groups_[next_], speeds_, sleepMs_);
    ++next_;
    return false;
}

bool GpsPortSearch::OnRoundDone(const PortProbeResults& round) {
    for (const auto& [port, result] : round) results_[port] = result;
    return StartNextRound();
}

int32_t ProbePort(const std::string& portName, int32_t speed, int32_t sleepMs) {
    NumberedCollection<SentenceTemplate> templates;
    templates.Add(new NmeaStartTemplate);
    SerialPortProber prober(std::move(templates), GpsPortDetector::kTimeoutMs,
                            GpsPortDetector::kTimeoutMs, 5);
    prober.Configure(portName, {speed}, sleepMs);
    prober.Probe();
    if (prober.ResultCode() == kProbeTimedOut || prober.ResultCode() == kProbeNothingRecognised)
        return -1;
    return prober.FoundSpeeds().empty() ? -1 : prober.FoundSpeeds().front();
}

bool FindGpsPort(GpsReceiver& receiver) {
    if (receiver.manager_ == nullptr) return false;
    SettingsStore& settings = receiver.settings_;
    const int32_t gps = SettingSection::Gps;
    const int32_t sleepMs = settings.GetInt(gps, SettingKey::GpsAutodetectSleep);
    if (ProbePort(settings.GetString(gps, SettingKey::GpsPort),
                  settings.GetInt(gps, SettingKey::GpsPortSpeed), sleepMs) >= 1) {
        return true;
    }
    auto take = [&](const std::string& name, int32_t speed) {
        receiver.portName_ = name;
        receiver.portSpeed_ = speed;
        settings.SetString(gps, SettingKey::GpsPort, name);
        settings.SetInt(gps, SettingKey::GpsPortSpeed, speed);
        return true;
    };
    const std::string driver = DriverPort();
    if (!driver.empty() && ProbePort(driver, kDriverSpeed, sleepMs) >= 1)
        return take(driver, kDriverSpeed);
    if (receiver.profiles_ != nullptr) {
        if (const DeviceProfile* profile = receiver.profiles_->GetCurrent()) {
            for (const DeviceProfile::GpsPort& port : profile->GetGpsPorts()) {
                if (ProbePort(port.name, port.baudRate, sleepMs) >= 1)
                    return take(port.name, port.baudRate);
            }
        }
    }
    if (ProbePort("COM7:", 57600, sleepMs) >= 1) return take("COM7:", 57600);
    return false;
}

void GpsReceiver::StartPortSearch() {
    if (!manager_) return;
    Close();
    NotifyPortSearch(PortSearchCode::Started);
    if (FindGpsPort(*this)) {
        NotifyPortSearch(PortSearchCode::PortFound);
        return;
    }
    const std::vector<std::string>& ports = quickSearchNext_ ? quickPorts_ : fullPorts_;
    const std::vector<int32_t>& speeds = quickSearchNext_ ? quickSpeeds_ : fullSpeeds_;
    DeletePortSearch();
    detectionFactory_ = std::make_unique<GpsDetectionFactory>();
    auto* detector = new GpsPortDetector(detectionFactory_.get(), false);
    search_ = std::make_unique<GpsPortSearch>();
    search_->SetDetector(detector, true);
    detector_ = detector;
    detector->SetCallback(&GpsReceiver::QueueEvent, this);
    search_->Start(std::set<std::string>(ports.begin(), ports.end()), speeds,
                   settings_.GetInt(SettingSection::Gps, SettingKey::GpsAutodetectSleep));
}

void GpsReceiver::OnPortSearchDone(int32_t value) {
    if (value != 1 || detector_ == nullptr || !search_) return;
    if (!search_->OnRoundDone(detector_->GetResults())) return;
    std::string name;
    int32_t speed = 0;
    for (const auto& [port, result] : search_->GetResults()) {
        if (!result.foundSpeeds.empty()) {
            name = port;
            speed = result.foundSpeeds.front();
            break;
        }
    }
    DeletePortSearch();
    if (!name.empty() && speed >= 1) {
        portName_ = name;
        portSpeed_ = speed;
        NotifyPortSearch(PortSearchCode::PortFound);
        quickSearchNext_ = true;
    } else if (quickSearchNext_) {
        quickSearchNext_ = false;
        StartPortSearch();
    } else {
        NotifyPortSearch(PortSearchCode::NoPortFound);
    }
}

void GpsReceiver::CancelPortSearch() {
    if (detector_ == nullptr) return;
    detector_->Stop();
    DeletePortSearch();
    NotifyPortSearch(PortSearchCode::Cancelled);
    quickSearchNext_ = true;
}

void GpsReceiver::DeletePortSearch() {
    detector_ = nullptr;
    search_.reset();
    detectionFactory_.reset();
}
