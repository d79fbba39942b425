#include "maprender/TrackLayer.h"

#include <algorithm>
#include <cstdlib>

#include "base/ByteOrder.h"
#include "mapdata/ObjectCollector.h"
#include "maprender/OverlayLines.h"

namespace {

LinePoint RecordPoint(const uint8_t* record) {
    return {static_cast<int32_t>(ReadLe32(record)), static_cast<int32_t>(ReadLe32(record + 4))};
}

// A block holds at least this many records to become a line.
constexpr uint32_t kMinRecords = 3;

struct SearchTarget {
    ObjectCollector* collector;
    uint32_t shortBlock;  // the last block when it is too short for a line, else none
};

void OnEntry(int64_t id, uint32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
             void* user) {
    auto* target = static_cast<SearchTarget*>(user);
    if ((id & 0xFFFFFFFF) == target->shortBlock) return;
    Rect bounds{x0, y0, x1, y1};
    bounds.Normalize();
    target->collector->Add(&bounds, id, static_cast<int32_t>(kind));
}

}  // namespace

TrackLayer::TrackLayer(const std::string& path) : path_(path) {
    auto log = std::make_unique<GpsLogFileReader>();
    if (!log->Open(path) || log->BlockCount() == 0) return;
    auto index = std::make_unique<GpsLogIndex>(*log);
    if (index->Open() != 1) return;
    // A block is never longer than the file's records, whatever a damaged
    // header claims of the block size.
    const uint64_t records = std::min(log->RecordsPerBlock(), log->RecordCount());
    block_.resize(static_cast<size_t>(records) * GpsLogSource::kRecordBytes);
    coordinates_ = std::make_unique<UnitCoordinateSystem>(kUnitsPerDegree);
    SetCoordinateSystem(coordinates_.get());
    log_ = std::move(log);
    index_ = std::move(index);
}

TrackLayer::~TrackLayer() {
    index_.reset();
    log_.reset();
}

int TrackLayer::Query(const Rect* area, ObjectCollector* collector, QueryFilter*, int) {
    if (!HasData()) return -1;
    // The renderer takes a missing object for data still loading and draws
    // again, so a last block too short for a line is not offered at all.
    const uint32_t perBlock = log_->RecordsPerBlock();
    const uint32_t last = log_->BlockCount() - 1;
    const uint64_t lastRecords = uint64_t{log_->RecordCount()} - uint64_t{last} * perBlock;
    SearchTarget target{collector, lastRecords < kMinRecords ? last : 0xFFFFFFFFu};
    return index_->Search(*area, 0xFFFFFFFFu, &OnEntry, &target);
}

MapObject* TrackLayer::CreateObject(int64_t id) {
    if (!HasData() || block_.empty()) return nullptr;
    const uint32_t block = static_cast<uint32_t>(id & 0xFFFFFFFF);
    const bool joinNext = (id >> 32) == 0;
    constexpr int kRecord = GpsLogSource::kRecordBytes;

    const int n = log_->ReadBlock(block, block_.data()) / kRecord;
    if (n < static_cast<int>(kMinRecords)) return nullptr;
    std::vector<LinePoint> line;
    line.reserve(static_cast<size_t>(n) + 1);
    line.push_back(RecordPoint(block_.data()));
    const int64_t tolerance = int64_t{toleranceX_} + toleranceY_;
    for (int i = 1; i < n; ++i) {
        const LinePoint p = RecordPoint(block_.data() + i * kRecord);
        const LinePoint& last = line.back();
        const int64_t dx = int64_t{p.x} - last.x;
        const int64_t dy = int64_t{p.y} - last.y;
        if (std::llabs(dx) + std::llabs(dy) > tolerance) line.push_back(p);
    }
    const LinePoint lastRecord = RecordPoint(block_.data() + (n - 1) * kRecord);
    if (joinNext && block + 1 < log_->BlockCount() &&
        log_->ReadBlock(block + 1, block_.data()) >= kRecord) {
        line.push_back(RecordPoint(block_.data()));
    }
    if (line.size() < 2) line.push_back(lastRecord);
    return NewLineObject(line, ObjectAllocator());
}

void TrackLayer::SetViewParams(int32_t toleranceX, int32_t toleranceY, bool, int32_t, int32_t,
                               double) {
    toleranceX_ = toleranceX;
    toleranceY_ = toleranceY;
}

const GeometryStyle* TrackLayer::GetStyle(int32_t) {
    style_ = GeometryStyle{};
    return &style_;
}
