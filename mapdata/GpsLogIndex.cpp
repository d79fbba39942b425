/*
 * Builds and opens the R-tree over a track log's blocks, and reduces the log's records to series
 * and summary texts. Open accepts an existing index file and otherwise returns 0, on which the
 * caller is expected to call Build. The series and summary functions use the index just to reach
 * its log: they read the blocks in order and need no open index. The log is held by reference, so
 * it must outlive the index.
 */
#include "mapdata/GpsLogIndex.h"

#include <algorithm>
#include <cstdio>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/Geodesic.h"
#include "mapdata/GpsLogRecord.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kGpsIndexWriteVersion = 0x60000;
constexpr uint32_t kGpsIndexExpectedVersion = 0x60400;

// Calls visit for every record the log gives, block by block.
template <typename Visit>
void ForEachRecord(GpsLogSource& log, Visit visit) {
    const uint32_t perBlock = log.RecordsPerBlock();
    if (perBlock == 0) return;
    const uint32_t records = log.RecordCount();
    // Derived from the record count rather than BlockCount(), which leaves out a partial last
    // block while the log has not been closed.
    const uint32_t blocks = records / perBlock + (records % perBlock != 0 ? 1 : 0);
    std::vector<uint8_t> buffer(size_t(perBlock) * GpsLogSource::kRecordBytes);
    for (uint32_t i = 0; i < blocks; ++i) {
        const int bytes = log.ReadBlock(i, buffer.data());
        // A block that cannot be read gives 0 bytes and is passed over, and trailing bytes short
        // of a whole record are dropped.
        for (int at = 0; at + GpsLogSource::kRecordBytes <= bytes;
             at += GpsLogSource::kRecordBytes) {
            visit(GpsLogRecord::Decode(buffer.data() + at));
        }
    }
}

std::string Format(const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string DateTimeText(const GpsLogRecord& r) {
    return Format("%d.%d.%d %d:%d:%d", r.year, r.month, r.day, r.hours, r.minutes, r.seconds);
}

}  // namespace

GpsLogIndex::GpsLogIndex(GpsLogSource& log)
    : RTreeIndex("gps", kIndexExtension, kGpsLogIndexMagic, kGpsIndexWriteVersion,
                 kGpsIndexExpectedVersion),
      log_(log) {
    SetFolder(log.GetFolder());
}

int GpsLogIndex::Open() {
    if (log_.BlockCount() < 1 || log_.RecordCount() < 1) return 0;
    // Only an index that exists: a missing or empty file is not made into an
    // empty index here, so that the caller builds the real one.
    File existing;
    if (existing.Open(JoinPath(GetFolder(), std::string(kIndexName) + kIndexExtension),
                      File::kModeRead) != File::kOk ||
        existing.GetSize() == 0) {
        return 0;
    }
    existing.Close();
    // The base class reports success as 0, while this class's own Open and Build report it as 1.
    return RTreeIndex::Open(false, kIndexName, kCacheBytes) == 0 ? 1 : 0;
}

int GpsLogIndex::Build() {
    if (log_.BlockCount() < 1 || log_.RecordCount() < 1 || log_.RecordsPerBlock() == 0) return 0;
    // The new index is written under another name with write-through off and
    // flushed once at the end, then put in place of the old one: a build cut
    // short leaves the old index, or none, never a half-written one that
    // opens.
    if (RTreeIndex::Open(true, kBuildName, kCacheBytes) != 0) return 0;
    SetWriteThrough(false);
    // Turning write-through back on is the flush, so its failure counts like a failed insertion
    // and the unfinished file is deleted before the old index has been touched.
    if (InsertBlocks() != 0 || SetWriteThrough(true) != 0) {
        Delete();
        return 0;
    }
    const std::string target = JoinPath(GetFolder(), std::string(kIndexName) + kIndexExtension);
    const int removed = DeletePath(target);
    // A missing old index is the normal case of a first build. Any other deletion error stops
    // here, because the new file could not take a name that is still in use.
    if ((removed != 0 && removed != platform::kErrorFileNotFound) || Rename(kIndexName) != 0) {
        if (IsOpen()) Delete();
        return 0;
    }
    return RTreeIndex::Open(false, kIndexName, kCacheBytes) == 0 ? 1 : 0;
}

// Holds each block's rectangle back until the next readable block is known, since the entry must
// reach that block's first point. If block 1 of 0, 1, 2 cannot be read, the entry of block 0 is
// extended to the first point of block 2, so the joining line is still found.
int GpsLogIndex::InsertBlocks() {
    std::vector<uint8_t> buffer(size_t(log_.RecordsPerBlock()) * GpsLogSource::kRecordBytes);
    bool pending = false;
    uint32_t pendingBlock = 0;
    Rect pendingRect;
    for (uint32_t i = 0; i < log_.BlockCount(); ++i) {
        const int bytes = log_.ReadBlock(i, buffer.data());
        if (bytes < GpsLogSource::kRecordBytes) continue;
        if (pending) {
            // The previous block's entry also covers the step to this block.
            pendingRect.Extend(int32_t(ReadLe32(buffer.data())),
                               int32_t(ReadLe32(buffer.data() + 4)));
            if (const int code = Insert(pendingBlock, 0, pendingRect); code != 0) return code;
        }
        pending = true;
        pendingBlock = i;
        pendingRect = BoundsOfRecords(buffer.data(), bytes);
    }
    // The last readable block has no successor, so its rectangle goes in unextended; a log without
    // readable blocks inserts nothing and still counts as success.
    return pending ? Insert(pendingBlock, 0, pendingRect) : 0;
}

Rect BoundsOfRecords(const uint8_t* records, int byteCount) {
    Rect bounds;
    for (int at = 0; at + GpsLogSource::kRecordBytes <= byteCount;
         at += GpsLogSource::kRecordBytes) {
        const int32_t x = int32_t(ReadLe32(records + at));
        const int32_t y = int32_t(ReadLe32(records + at + 4));
        if (at == 0) {
            // The first point replaces the empty default rectangle instead of extending it, so the
            // default's corners have no part in the result.
            bounds = Rect{x, y, x, y};
        } else {
            bounds.Extend(x, y);
        }
    }
    return bounds;
}

// Appends pairs to out without clearing it. A record with 60 km/h at 12:30:05 adds 60 and then
// 794117, which is 12 * 65536 + 30 * 256 + 5.
void ReadSpeedSeries(GpsLogIndex& index, std::vector<int32_t>& out) {
    ForEachRecord(index.Log(), [&](const GpsLogRecord& r) {
        out.push_back(r.speed);
        out.push_back(r.PackedTime());
    });
}

void ReadAltitudeSeries(GpsLogIndex& index, std::vector<int32_t>& out) {
    ForEachRecord(index.Log(), [&](const GpsLogRecord& r) {
        out.push_back(r.altitude);
        out.push_back(r.PackedTime());
    });
}

void SummarizeTrack(GpsLogIndex& index, std::vector<std::string>& texts) {
    GpsLogRecord start;
    GpsLogRecord previous;
    GpsLogRecord end;
    // 64 bits hold the sum of 16-bit speeds for every possible 32-bit record count.
    uint64_t speedSum = 0;
    uint32_t moving = 0;
    uint32_t count = 0;
    uint16_t topSpeed = 0;
    double metres = 0.0;
    ForEachRecord(index.Log(), [&](const GpsLogRecord& r) {
        // Making the first record its own predecessor gives it a step of length zero; otherwise
        // the distance would start at the default position 0, 0.
        if (count == 0) start = previous = r;
        speedSum += r.speed;
        if (r.speed > 0) ++moving;
        topSpeed = std::max(topSpeed, r.speed);
        metres += HaversineDistance(previous.x * 1e-6, previous.y * 1e-6, r.x * 1e-6, r.y * 1e-6);
        previous = r;
        end = r;
        ++count;
    });

    texts.push_back(DateTimeText(start));
    texts.push_back(DateTimeText(end));
    texts.push_back(metres >= 1000.0 ? Format("%.1f km", metres * 0.001)
                                     : Format("%d m", int(metres)));

    // Written subtraction of the times of day; a track past midnight ends on
    // the next day.
    int hours = end.hours;
    if (end.hours < start.hours) hours += 24;
    hours -= start.hours;
    // Seconds are settled before minutes because their borrow can push the minutes below zero.
    // From 23:50:30 to 00:10:10 the raw differences are 1, -40 and -20; borrowing gives 40
    // seconds, then 19 minutes, then 0 hours.
    int minutes = int(end.minutes) - start.minutes;
    int seconds = int(end.seconds) - start.seconds;
    if (seconds < 0) {
        seconds += 60;
        --minutes;
    }
    if (minutes < 0) {
        minutes += 60;
        --hours;
    }
    texts.push_back(Format("%d h %d m %d s", hours, minutes, seconds));

    // Averages are per record, not weighted by time, and integer division drops the fraction. The
    // zero checks let an empty log still produce all eight texts.
    texts.push_back(Format("%d km/h", count != 0 ? int(speedSum / count) : 0));
    texts.push_back(Format("%d km/h", moving != 0 ? int(speedSum / moving) : 0));
    texts.push_back(Format("%d km/h", int(topSpeed)));
    texts.push_back(Format("%d", int(count)));
}
