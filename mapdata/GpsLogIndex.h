// The spatial index of a recorded track log: an R-tree index file
// ("index.log1" in the log's folder) with one entry per block of records,
// whose rectangle covers the block's points and the first point of the next
// block, so that the piece of track joining two blocks is found too. Next to
// it, the readers that turn a whole log into what the track dialogs show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/GpsLogSource.h"
#include "mapdata/RTreeIndex.h"

class GpsLogIndex : public RTreeIndex {
public:
    static constexpr const char* kIndexName = "index";
    static constexpr const char* kIndexExtension = ".log1";
    // The name a build writes under until it is complete.
    static constexpr const char* kBuildName = "index-build";
    static constexpr int kCacheBytes = 0x40000;

    // Takes the log's folder as the index folder; nothing is opened.
    explicit GpsLogIndex(GpsLogSource& log);

    using RTreeIndex::Open;
    // 1 when the log holds records and the index file exists and opens, else
    // 0 (then Build makes it).
    int Open();
    // Creates the index file anew with one entry per block and leaves it
    // open: 1, or 0 when the log is empty or the file cannot be written (the
    // old index, if any, is then still there).
    int Build();

    std::string FolderName() const { return log_.GetFolder(); }
    GpsLogSource& Log() const { return log_; }

private:
    // Inserts one entry per readable block: 0 or the first insertion's code.
    int InsertBlocks();

    GpsLogSource& log_;
};

// For every record of the log: its speed (km/h), then its time of day packed
// as hours << 16 | minutes << 8 | seconds.
void ReadSpeedSeries(GpsLogIndex& index, std::vector<int32_t>& out);
// The same with the altitude (metres) in place of the speed.
void ReadAltitudeSeries(GpsLogIndex& index, std::vector<int32_t>& out);
// Appends eight texts: start and end time, distance, duration, average
// speed, average speed while moving, top speed and the number of records.
void SummarizeTrack(GpsLogIndex& index, std::vector<std::string>& texts);
// Bounds of the points of consecutive records ({0, 0, -1, -1} for none).
Rect BoundsOfRecords(const uint8_t* records, int byteCount);
