#include "tools/DemoTraffic.h"

#include <string>

#include "maprender/TrafficJamLayer.h"

namespace {

// A jam code's two 2-bit fields: the left side's colour, the right side's.
constexpr uint8_t kHeavyLeftUpperMediumRight = 3 << 2 | 2;

class DemoEvents : public TrafficEventStore {
public:
    int Query(const Rect&, ObjectCollector&) override { return 0; }
    bool FindEvent(int64_t, TrafficEventData&) override { return false; }
    void ReleaseData() override {}
    void LoadData() override {}
    void SetDate(int32_t, int32_t, int32_t, int32_t) override {}
    bool ListsRoad(int64_t roadId) override { return (roadId & 3) == 2; }
    bool SetEventTime(int64_t, const TrafficEventTime&) override { return false; }
    int32_t SlotMinutes() const override { return 15; }
    void SetTimeSlot(uint8_t, uint8_t) override {}
    bool HasTrafficForLayer(int32_t) override { return true; }
    int PrepareArea(const Rect&, int32_t) override { return 0; }
    bool FindSegments(int64_t roadId, TrafficSegmentTable& table) override {
        if ((roadId & 3) != 0) return false;
        table.count = 1;
        table.entries = jam_;
        table.owner = nullptr;
        return true;
    }
    void RemoveEvent(int64_t) override {}
    void Reload() override {}
    void Refresh() override {}
    DateTime GetDate() override { return DateTime(); }
    int32_t GetState() override { return 0; }

private:
    const uint8_t jam_[3] = {48, 208, kHeavyLeftUpperMediumRight};
};

// No thread: the demo has nothing to download.
class IdleWorker : public TrafficWorkerControl {
public:
    bool IsRunning() override { return running_; }
    bool Start() override { return running_ = true; }
    void StopAndJoin() override { running_ = false; }

private:
    bool running_ = false;
};

class DemoEngine : public TrafficEngineFactory {
public:
    std::unique_ptr<TrafficWorkerControl> CreateWorker() override {
        return std::make_unique<IdleWorker>();
    }
    std::unique_ptr<TrafficEventStore> CreateEventStore(TrafficWorkerControl&,
                                                        TrafficSharedTable&) override {
        return std::make_unique<DemoEvents>();
    }
    std::unique_ptr<BlockadeStore> CreateBlockadeStore(TrafficSharedTable&, const std::string&,
                                                       int32_t) override {
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<TrafficJamLayer> MakeDemoTrafficLayer() {
    DemoEngine engine;
    auto layer =
        std::make_unique<TrafficJamLayer>(&engine, "", TrafficJamLayer::kDefaultBlockadeLimit);
    layer->SetOptions(1, 0, 0, 0);
    return layer;
}
