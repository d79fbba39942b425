// The kilometre-post finder: which post of the map's "stics" layer belongs
// to the road the vehicle is on, at its position along that road. A post is
// a point object whose "stick_value" is its value and whose "id_nazwy"
// names, through the label database, the road number it belongs to; roads
// of "drogi_wszystkie" carry their numbers as composite labels of their
// "id_nazwy" group. Nothing is drawn.
//
// The common case (the same road as the previous call) costs one small
// query around the position and the cached post; the search along the road
// (joining neighbouring objects of the same number up to 1000 m ahead and
// behind, up to twelve post queries) runs only when the road number
// changed and nothing was near.
//
// While the layers are released (the storage card is away) or the setting
// "MapShowPiquet" is off, FindPost answers nothing. Lookups that find
// nothing leave the result empty; no error is reported.
//
// Threads: UI thread only (the position display and the settings).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/KmPostFinder.h"
#include "mapdata/ObjectIdList.h"

class Geometry;
class LabelDatabase;
class MapLayerSet;
class MapObject;
class MapObjectSource;
class PolylineGeometry;

struct KmPostInfo {
    int32_t value = -1;  // -1: none
    std::string road;
    int32_t x = 0;
    int32_t y = 0;
};

class KmPostLayer;

// Keeps the posts whose "id_nazwy" label is exactly the road number, with
// what was read of each kept post, so that choosing among them reads no
// post again.
class KmPostCollector : public ObjectIdList {
public:
    KmPostCollector(KmPostLayer& layer, std::string road)
        : ObjectIdList(-1), layer_(layer), road_(std::move(road)) {}
    // 0 whether the hit was kept or not.
    int Add(const Rect* bounds, int64_t id, int32_t kind) override;
    // The post of hit i: its value, road number and position.
    const KmPostInfo& InfoAt(int32_t i) const { return infos_[static_cast<size_t>(i)]; }

private:
    KmPostLayer& layer_;
    std::string road_;
    std::vector<KmPostInfo> infos_;
};

class KmPostLayer : public KmPostFinder {
public:
    static constexpr int32_t kNearRadius = 150;  // map units
    static constexpr int32_t kReachMetres = 1000;
    static constexpr int32_t kStepMetres = 150;
    static constexpr int32_t kSearchSpanMetres = 900;

    // Binds the layers and reads "MapShowPiquet". The layer set, the label
    // database and the settings store must outlive the finder.
    KmPostLayer(MapLayerSet& layers, LabelDatabase& labels, SettingsStore& settings);

    // Takes "drogi_wszystkie" and "stics" of the map and their columns;
    // a missing layer leaves the finder answering nothing.
    void BindLayers() override;
    // Forgets both layers until the next BindLayers.
    void ReleaseLayers() override;

    // A change of the Navigation section re-reads "MapShowPiquet" (the
    // preferences page that edits it reports that section).
    void OnSectionChanged(SettingsStore& store, int32_t section) override;

    // Appends at most one {post value, road number} for the road object at
    // `distanceM` metres along it. Always 0.
    int FindPost(int64_t roadId, int32_t distanceM, std::vector<KmPostResult>& out) override;

    // The post nearest along the road (ahead preferred when its value is
    // lower), or nothing.
    std::optional<KmPostInfo> SearchAlongRoad(int64_t roadId, const std::string& road,
                                              int32_t distanceM);
    // Continues the line at its start or end with a neighbouring road object
    // of the same number (not `previousRoadId`), which becomes the previous
    // road; the metres added, 0 when none fits.
    int32_t ExtendRoad(PolylineGeometry& line, const std::string& road, bool atStart,
                       int64_t& previousRoadId);

    // The best post of a collector: the greatest value (unsigned); value -1
    // when it holds none.
    static KmPostInfo BestPost(const KmPostCollector& posts);

    bool Enabled() const { return enabled_; }
    const KmPostInfo& CachedPost() const { return cached_; }

private:
    friend class KmPostCollector;

    // The query of `layer` around (x, y); nothing at (0, 0).
    void QueryAround(int32_t x, int32_t y, ObjectCollector& collector, int32_t radius,
                     MapObjectSource& layer);
    // Calls `visit` with each road number of a label group's composite
    // labels until it answers false; false then, true when all were seen.
    template <typename Visit>
    bool ForEachNumber(int64_t group, Visit&& visit);
    // The first in byte-wise order of the road numbers of a road object's
    // label group into `first`; false, `first` untouched, when it has none.
    bool FirstNumberOfGroup(int64_t group, std::string& first);
    // Whether the label group names `road` among its road numbers.
    bool GroupHasNumber(int64_t group, const std::string& road);
    // The info of a post object into `info` when its road number is
    // `road`; false, `info` untouched, when the post names another road.
    bool ReadPostOn(MapObject& post, const std::string& road, KmPostInfo& info);
    void ReadEnabled(SettingsStore& store);

    MapObjectSource* roads_ = nullptr;
    MapObjectSource* posts_ = nullptr;
    LabelDatabase& labels_;
    MapLayerSet& layers_;
    int32_t roadNameColumn_ = -1;
    int32_t postNameColumn_ = -1;
    int32_t postValueColumn_ = -1;
    bool enabled_ = false;
    KmPostInfo cached_;
};
