/*
 * Drives the traffic-jam layer from settings, a timer and user edits. Every tick sets the layer's
 * time and lets it take in downloaded events, and at a fixed number of ticks it also asks for an
 * online update. Edits go to the layer or to one of the engine's two stores, and the change
 * listeners are called afterwards whether or not the edit succeeded. The stores belong to the
 * layer, so they must not be used after it is gone.
 */
#include "routing/TrafficInfoManager.h"

#include <array>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/GpsReceiver.h"
#include "maprender/TrafficJamLayer.h"
#include "platform/clock.h"
#include "routing/TrafficEngine.h"
#include "routing/TrafficStore.h"
#include "routing/UserTrafficStore.h"

namespace {

// The record keeps two-digit years, so 2025 becomes 25.
TrafficDate ToTrafficDate(const UserEventFields::Date& d) {
    return TrafficDate{static_cast<uint8_t>(d.year % 100), static_cast<uint8_t>(d.month),
                       static_cast<uint8_t>(d.day), static_cast<uint8_t>(d.hour)};
}

}  // namespace

// The settings pointer must not be null; timers, receiver and downloader may be. The downloader
// must exist before the engine that borrows it, and the engine before the layer that is built from
// it. The timer and the settings observer are registered last, when there is a layer for their
// callbacks to use.
TrafficInfoManager::TrafficInfoManager(const TrafficManagerSetup& setup)
    : settings_(*setup.settings),
      timers_(setup.timers),
      receiver_(setup.receiver),
      graphMapId_(setup.graphMapId) {
    TrafficDownloader* downloader = setup.downloader;
    if (downloader == nullptr) {
        ownDownloader_ =
            std::make_unique<TrafficHttpDownloader>(TrafficServiceConfig::FromEnvironment());
        downloader = ownDownloader_.get();
    }
    engine_ = std::make_unique<TrafficEngine>(setup.folders, graphMapId_, setup.roads, downloader);
    layer_ = std::make_unique<TrafficJamLayer>(engine_.get(), setup.addinsFolder,
                                               static_cast<int32_t>(kUserEventCapacity));
    SetLayer(layer_.get());
    ApplyTrafficSettings(settings_, *layer_);
    UpdateTime();
    SettingsRefresh();
    if (timers_ != nullptr) timers_->Start(this, kTickMs);
    settings_.AddObserver(this);
}

// Takes the constructor's steps back in reverse. Callbacks stop first, then the layer is detached
// and destroyed here, while the engine and downloader it depends on still exist.
TrafficInfoManager::~TrafficInfoManager() {
    settings_.RemoveObserver(this);
    if (timers_ != nullptr) timers_->Stop(this);
    SetLayer(nullptr);
    layer_.reset();
}

TrafficStore* TrafficInfoManager::EventStore() const { return engine_->EventStore(); }

UserTrafficStore* TrafficInfoManager::UserStore() const { return engine_->UserStore(); }

void TrafficInfoManager::Refresh() {
    layer_->Resume();
    UpdateTime();
    SettingsRefresh();
}

void TrafficInfoManager::Suspend() { layer_->Suspend(); }

void TrafficInfoManager::OnTrafficSettingsChanged(SettingsStore&) { SettingsRefresh(); }

// Runs at construction, on Refresh and on a settings change, so each of these also brings the next
// online update forward.
void TrafficInfoManager::SettingsRefresh() {
    onlineCheck_ = settings_.GetInt(SettingSection::Map, SettingKey::MapTrafficOnlineCheck) != 0;
    // The next tick starts an update.
    onlineCounter_ = kOnlineEveryTicks - 1;
}

void TrafficInfoManager::OnTimer() {
    UpdateTime();
    // Done before the online check is tested, so a finished download is still taken in after the
    // check has been switched off.
    ApplyDownloads();
    if (!onlineCheck_) return;
    // From kOnlineEveryTicks - 1 the counter wraps to 0 at once and requests an update; the next
    // follows kOnlineEveryTicks ticks later. It stands still while the check is off.
    onlineCounter_ = (onlineCounter_ + 1) % kOnlineEveryTicks;
    if (onlineCounter_ == 0) RequestOnlineUpdate();
}

void TrafficInfoManager::UpdateTime() {
    platform::SystemTime local;
    if (receiver_ != nullptr) {
        receiver_->GetZoneTime(local);
    } else {
        // Without a receiver the layer gets UTC, not zone time.
        local = platform::GetSystemTimeUtc();
    }
    layer_->SetTime(local.year, local.month, local.day, local.hour, local.minute, local.dayOfWeek,
                    true);
}

bool TrafficInfoManager::IsUserEvent(uint32_t lo, uint32_t hi) const {
    return TrafficObjectId{lo, hi}.Class() == TrafficObjectId::kUserClass;
}

void TrafficInfoManager::RequestOnlineUpdate() { layer_->ReloadEvents(); }

void TrafficInfoManager::ApplyDownloads() { layer_->RefreshEvents(); }

int32_t TrafficInfoManager::GetOnlineState() const { return layer_->GetEventState(); }

// The store's date wins and is saved to the settings, so it can still be shown when a later store
// has none. Otherwise the saved text is used, and if that does not parse the result stays invalid.
DateTime TrafficInfoManager::GetLastOnlineDate() {
    DateTime result;
    if (TrafficStore* store = EventStore(); store != nullptr) result = store->LastOnlineDate();
    if (!result.IsValid()) {
        DateTime stored;
        const std::string text =
            settings_.GetString(SettingSection::Map, SettingKey::MapTrafficOnlineDate);
        if (stored.Parse(kDatePattern, text.c_str()) == 1) result = stored;
        return result;
    }
    settings_.SetString(SettingSection::Map, SettingKey::MapTrafficOnlineDate,
                        result.Format(kDatePattern));
    return result;
}

void TrafficInfoManager::DeleteUserEvent(uint32_t lo, uint32_t hi) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With hi 3 and lo 0x80000030 the id is 0x380000030.
    layer_->RemoveEvent(static_cast<int64_t>(uint64_t(hi) << 32 | lo));
    NotifyChanged();
}

// The record's value and state keep their default 0, and a state of 0 means not deleted. Without a
// user store nothing is added and the result is false.
bool TrafficInfoManager::AddUserEvent(const UserEventFields& f) {
    UserEventRecord stored;
    TrafficEventRecord& r = stored.event;
    r.x = f.x;
    r.y = f.y;
    r.roadObject = f.idLo;
    r.description = f.description;
    r.start = ToTrafficDate(f.start);
    r.end = ToTrafficDate(f.end);
    r.category = f.category;
    r.type = f.type;
    r.values = f.values;
    r.flags = f.flags & 15;
    r.startQuarter = f.startQuarter;
    r.endQuarter = f.endQuarter;
    r.fives = f.fives;
    stored.mapId = graphMapId_;
    stored.area = f.idHi & 63;
    // A closure in direction 1 gets state 1, which BlocksRoad accepts. Any other type sets the top
    // bit, giving 0x80000001, so the event is kept without blocking the road. The direction must
    // be 0 to 2 for a closure to block.
    const RoadStateEntry road{f.roadId, f.direction | (f.type != TrafficEventRecord::kTypeClosed
                                                           ? RoadStateEntry::kNotClosure
                                                           : 0u)};
    UserTrafficStore* users = UserStore();
    const bool added = users != nullptr && users->AddEvent(stored, road) == 0;
    NotifyChanged();
    return added;
}

bool TrafficInfoManager::SetEventDate(uint32_t lo, uint32_t hi, int32_t year, int32_t month,
                                      int32_t day, int32_t hour, bool start) {
    const TrafficDate date = ToTrafficDate({year, month, day, hour});
    bool done = false;
    // The class in the id picks the store; ids of any class but the user one go to the downloaded
    // events.
    if (IsUserEvent(lo, hi)) {
        UserTrafficStore* users = UserStore();
        done = users != nullptr && users->SetEventDate(TrafficObjectId{lo, hi}, date, start);
    } else {
        TrafficStore* store = EventStore();
        done = store != nullptr && store->SetEventDate(lo, hi, date, start);
    }
    NotifyChanged();
    return done;
}

bool TrafficInfoManager::SetEventType(uint32_t lo, uint32_t hi, uint8_t type, uint8_t category,
                                      uint32_t description) {
    UserTrafficStore* users = UserStore();
    // Ids of other classes stop at the first test and give false, as only user events can change
    // type here.
    const bool done = IsUserEvent(lo, hi) && users != nullptr &&
                      users->SetEventType(TrafficObjectId{lo, hi}, type, category, description);
    NotifyChanged();
    return done;
}

void TrafficInfoManager::AddChangeListener(std::function<void()> listener) {
    listeners_.push_back(std::move(listener));
}

// Listeners run one after another inside the edit call, in the order they were added, so a slow
// one delays the caller. What they capture must still be valid at that time.
void TrafficInfoManager::NotifyChanged() {
    for (const auto& listener : listeners_) listener();
}
