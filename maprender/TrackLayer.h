// The map view's layer of a recorded GPS track ("logs"): a query answers the
// blocks of the track file whose index rectangles meet the view, and each
// block becomes one polyline, thinned to what the view resolves (points
// closer to the last kept one than the view tolerance, measured as the sum
// of the x and y distances, are dropped) and joined to the first point of
// the next block. The file's spatial index must have been built before
// (GpsLogIndex::Build); the layer never writes it. A file that cannot be
// opened, holds no blocks or has no usable index leaves the layer without
// data. Coordinates are the file's: 1000000 units per degree.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogIndex.h"
#include "mapdata/MapLayer.h"

class TrackLayer : public MapLayer {
public:
    static constexpr int32_t kUnitsPerDegree = 1000000;

    // Opens the track file (a device path) and its index.
    explicit TrackLayer(const std::string& path);
    ~TrackLayer() override;

    // The index entries (one per block) that meet the area, each with its
    // rectangle, block number and kind, except a last block too short for a
    // line (fewer than 3 records); the search's code (0 when the index was
    // read), -1 without data.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override;
    // The polyline of block id (ids above 2^32 are blocks whose next block is
    // not joined); null without data, for a block that cannot be read or
    // holds fewer than 3 records, and when memory is exhausted.
    MapObject* CreateObject(int64_t id) override;
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return index_ != nullptr; }
    // Keeps the two tolerances for the thinning of the next objects.
    void SetViewParams(int32_t toleranceX, int32_t toleranceY, bool perspective, int32_t cameraX,
                       int32_t cameraY, double detail) override;
    // A default style: the renderer draws tracks with its own track styles.
    const GeometryStyle* GetStyle(int32_t kind) override;

    const std::string& Path() const { return path_; }
    // The log's spatial index over its records; null without data.
    GpsLogIndex* Index() const { return index_.get(); }

private:
    std::string path_;
    std::unique_ptr<GpsLogFileReader> log_;
    std::unique_ptr<GpsLogIndex> index_;
    std::unique_ptr<UnitCoordinateSystem> coordinates_;
    std::vector<uint8_t> block_;
    AttributeColumns schema_;
    int32_t toleranceX_ = 0;
    int32_t toleranceY_ = 0;
    GeometryStyle style_;
};
