#include "tools/OsmTiledExtract.h"

#include <unistd.h>

// libosmium's builders trip a false -Wstringop-overread of gcc once inlined
// (clang has no such warning and would warn about the unknown name).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/osm.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "tools/OsmTypeRead.h"

namespace {

// Ids in rising order and their ranks among them, in about four bytes an
// id: a copy of a country's source may hold tens of millions. They are
// kept in runs of up to 64, each id as its distance from its run's first;
// a distance beyond 32 bits starts a run of its own.
class RisingIds {
public:
    // `id` is above every id before it.
    void Add(osmium::object_id_type id) {
        if (firsts_.empty() || size_ - starts_.back() == kRun ||
            Distance(firsts_.back(), id) > UINT32_MAX) {
            firsts_.push_back(id);
            starts_.push_back(size_);
        }
        offsets_.push_back(static_cast<uint32_t>(Distance(firsts_.back(), id)));
        ++size_;
    }
    // 0-based rank of `id`, or -1 when it is not among them.
    int64_t Rank(osmium::object_id_type id) const {
        const auto after = std::upper_bound(firsts_.begin(), firsts_.end(), id);
        if (after == firsts_.begin()) return -1;
        const auto run = static_cast<size_t>(after - firsts_.begin()) - 1;
        if (Distance(firsts_[run], id) > UINT32_MAX) return -1;
        const auto offset = static_cast<uint32_t>(Distance(firsts_[run], id));
        const auto begin = offsets_.begin() + starts_[run];
        const auto end = run + 1 < starts_.size() ? offsets_.begin() + starts_[run + 1]
                                                  : offsets_.end();
        const auto at = std::lower_bound(begin, end, offset);
        return at != end && *at == offset ? starts_[run] + (at - begin) : -1;
    }
    int64_t Size() const { return size_; }
    // The last id added; the ids are not empty.
    osmium::object_id_type Last() const { return firsts_.back() + offsets_.back(); }

private:
    static constexpr int64_t kRun = 64;
    // From `from` up to `to`, which is not below it: ids may lie 2^64 apart.
    static uint64_t Distance(osmium::object_id_type from, osmium::object_id_type to) {
        return static_cast<uint64_t>(to) - static_cast<uint64_t>(from);
    }
    std::vector<osmium::object_id_type> firsts_;  // of each run
    std::vector<int64_t> starts_;                 // the rank of each run's first
    std::deque<uint32_t> offsets_;                // grows without copying what it holds
    int64_t size_ = 0;
};

// The source held whole, each kind in the order of its ids; while a source
// in order is copied as it is read, only its ids and its box.
struct Source {
    // As the reader gave them: the objects' pointers point into them.
    std::vector<osmium::memory::Buffer> buffers;
    std::vector<const osmium::Node*> nodes;
    std::vector<const osmium::Way*> ways;
    std::vector<const osmium::Relation*> relations;
    RisingIds nodeIds, wayIds, relationIds;
    osmium::Box box;
    std::string timestamp;
};

// The objects of a kind in the order of their ids, whatever the order of
// the file (its header's claim is not looked at): the copies are the same
// as from the file sorted. An id met twice (a file with history, extracts
// joined by osmium cat) has no one object to copy: false with the reason.
template <typename T>
bool SortById(std::vector<const T*>& objects, RisingIds& ids, const char* kind,
              const std::string& path, std::string& error) {
    std::ranges::sort(objects, {}, [](const T* o) { return o->id(); });
    const auto twice = std::ranges::adjacent_find(
        objects, [](const T* a, const T* b) { return a->id() == b->id(); });
    if (twice != objects.end()) {
        error = path + ": " + kind + " " + std::to_string((*twice)->id()) +
                " more than once: join extracts with osmium merge, which keeps one of each";
        return false;
    }
    for (const T* o : objects) ids.Add(o->id());
    return true;
}

// Whether the box has an extent both ways.
bool Extends(const osmium::Box& box) {
    return box.valid() && box.top_right().x() != box.bottom_left().x() &&
           box.top_right().y() != box.bottom_left().y();
}

// Holds the source whole. It is read once as it is stored, its buffers
// kept as the reader hands them over; a file whose kinds go back (a node
// after a way) is read again a kind at a time, nodes first. Read through
// OsmTypeRead, which refuses a PBF block header that names no type
// (libosmium would compare it through a null pointer) and closes the
// descriptor libosmium leaves open after a failed read.
bool HoldSource(const std::string& path, Source& source, std::string& error) {
    const auto hold = [&](OsmReadOrder order) {
        source = Source{};
        OsmTypeRead read{path, osmium::osm_entity_bits::nwr, order, osmium::io::read_meta::yes};
        source.box = read.Header().box();
        source.timestamp = read.Header().get("osmosis_replication_timestamp");
        read.ApplyBuffers(
            [&](osmium::memory::Buffer&& buffer) { source.buffers.push_back(std::move(buffer)); });
    };
    try {
        hold(OsmReadOrder::kAsStored);
    } catch (const OsmObjectsOutOfOrder&) {
        hold(OsmReadOrder::kByKind);
    }
    osmium::Box data;
    for (const osmium::memory::Buffer& buffer : source.buffers) {
        for (const osmium::OSMObject& o : buffer.select<osmium::OSMObject>()) {
            if (o.type() == osmium::item_type::node) {
                const auto& node = static_cast<const osmium::Node&>(o);
                if (!node.location().valid()) continue;
                source.nodes.push_back(&node);
                data.extend(node.location());
            } else if (o.type() == osmium::item_type::way) {
                source.ways.push_back(static_cast<const osmium::Way*>(&o));
            } else if (o.type() == osmium::item_type::relation) {
                source.relations.push_back(static_cast<const osmium::Relation*>(&o));
            }
        }
    }
    if (!SortById(source.nodes, source.nodeIds, "node", path, error) ||
        !SortById(source.ways, source.wayIds, "way", path, error) ||
        !SortById(source.relations, source.relationIds, "relation", path, error)) {
        return false;
    }
    if (source.nodes.empty()) {
        error = path + ": no nodes";
        return false;
    }
    if (!source.box.valid() || source.box.size() <= 0) source.box = data;
    if (!Extends(source.box)) {
        error = path + ": the data has no extent";
        return false;
    }
    return true;
}

bool IsNameKey(std::string_view key) {
    return key == "name" || key.starts_with("name:") || key.ends_with("_name") ||
           key == "addr:street" || key == "addr:city" || key == "addr:place" ||
           key == "addr:suburb" || key == "is_in";
}

// `coast`: whether natural=coastline is kept. Tiles laid side by side put
// one copy's sea onto its neighbour's land, so the coasts of the copies are
// no coasts of the country: the sea would be closed across every tile.
void CopyTags(osmium::builder::Builder& parent, const osmium::TagList& tags,
              const std::string& suffix, bool coast = true) {
    osmium::builder::TagListBuilder builder{parent};
    for (const osmium::Tag& tag : tags) {
        if (!coast && std::strcmp(tag.key(), "natural") == 0 &&
            std::strcmp(tag.value(), "coastline") == 0) {
            continue;
        }
        if (IsNameKey(tag.key())) {
            builder.add_tag(tag.key(), std::string(tag.value()) + suffix);
        } else {
            builder.add_tag(tag.key(), tag.value());
        }
    }
}

template <typename B>
void CopyAttributes(B& builder, const osmium::OSMObject& o, osmium::object_id_type id) {
    builder.set_id(id);
    builder.set_version(o.version());
    builder.set_timestamp(o.timestamp());
    builder.set_visible(true);
}

// Two-way roads a car may use: what joins the tiles must join their car
// networks, and a connected network of two-way roads is one in which every
// junction reaches every other (one-way streets could strand a border node).
bool IsTwoWayCarRoad(const osmium::TagList& tags) {
    const char* oneway = tags["oneway"];
    if (oneway != nullptr && std::strcmp(oneway, "no") != 0) return false;
    if (tags.has_tag("junction", "roundabout")) return false;
    static const char* const classes[] = {
        "trunk",         "trunk_link",   "primary",
        "primary_link", "secondary",    "secondary_link", "tertiary",    "tertiary_link",
        "residential", "unclassified",  "living_street", "road"};
    const char* highway = tags["highway"];
    if (highway == nullptr) return false;
    const char* access = tags["access"];
    if (access != nullptr && (std::strcmp(access, "no") == 0 || std::strcmp(access, "private") == 0)) {
        return false;
    }
    for (const char* c : classes) {
        if (std::strcmp(highway, c) == 0) return true;
    }
    return false;
}

// The ranks of the east-, west-, north- and south-most nodes of the
// largest connected network of two-way car roads.
struct BorderNodes {
    int64_t east = -1, west = -1, north = -1, south = -1;
};

BorderNodes FindBorderNodes(const Source& source) {
    std::vector<int64_t> parent(source.nodes.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int64_t n) {
        while (parent[n] != n) n = parent[n] = parent[parent[n]];
        return n;
    };
    std::vector<char> onRoad(source.nodes.size(), 0);
    for (const osmium::Way* way : source.ways) {
        if (!IsTwoWayCarRoad(way->tags())) continue;
        int64_t previous = -1;
        for (const osmium::NodeRef& ref : way->nodes()) {
            const int64_t n = source.nodeIds.Rank(ref.ref());
            if (n < 0) continue;
            onRoad[n] = 1;
            if (previous >= 0) parent[root(previous)] = root(n);
            previous = n;
        }
    }
    std::vector<int64_t> size(source.nodes.size(), 0);
    int64_t largest = -1;
    for (size_t n = 0; n < onRoad.size(); ++n) {
        if (!onRoad[n]) continue;
        const int64_t r = root(static_cast<int64_t>(n));
        if (largest < 0 || ++size[r] > size[largest]) largest = r;
    }
    BorderNodes border;
    if (largest < 0) return border;
    const auto location = [&](int64_t n) { return source.nodes[n]->location(); };
    for (size_t i = 0; i < onRoad.size(); ++i) {
        const auto n = static_cast<int64_t>(i);
        if (!onRoad[n] || root(n) != largest) continue;
        if (border.east < 0 || location(n).x() > location(border.east).x()) border.east = n;
        if (border.west < 0 || location(n).x() < location(border.west).x()) border.west = n;
        if (border.north < 0 || location(n).y() > location(border.north).y()) border.north = n;
        if (border.south < 0 || location(n).y() < location(border.south).y()) border.south = n;
    }
    return border;
}

// The source's coast: one open chain of coastline ways (land on their
// left, as OpenStreetMap draws them) that leaves the source's box at both
// ends, and the closed coastline ways of its islands. A copy's sea is the
// area between the chain and its tile's edges, walked clockwise from the
// chain's end to its start; it becomes a water area of its own, the chain's
// ways its outline, since a coastline closed along the whole country's box
// would flood every tile but the edge ones.
struct Coast {
    std::vector<int64_t> chain;    // ranks of the chain's ways, start to end
    std::vector<int64_t> islands;  // ranks of the closed coastline ways
    int64_t start = -1, end = -1;  // ranks of the chain's first and last nodes
    // The corners of the source's box passed clockwise from the end to the
    // start: the tile edges that close the sea.
    std::vector<osmium::Location> corners;
};

// Position on the box's outline, walked clockwise from its north-west
// corner; the point is taken to the nearest side.
int64_t OutlinePosition(const osmium::Box& box, osmium::Location l) {
    const int64_t x0 = box.bottom_left().x(), y0 = box.bottom_left().y();
    const int64_t x1 = box.top_right().x(), y1 = box.top_right().y();
    const int64_t x = std::clamp<int64_t>(l.x(), x0, x1), y = std::clamp<int64_t>(l.y(), y0, y1);
    const int64_t north = y1 - y, east = x1 - x, south = y - y0, west = x - x0;
    const int64_t nearest = std::min({north, east, south, west});
    if (nearest == north) return west;
    if (nearest == east) return (x1 - x0) + north;
    if (nearest == south) return (x1 - x0) + (y1 - y0) + east;
    return 2 * (x1 - x0) + (y1 - y0) + south;
}

// Empty (no chain) when the source has no coastline, or more than one open
// chain of it, or a chain that does not join end to end.
Coast FindCoast(const Source& source) {
    Coast coast;
    std::map<osmium::object_id_type, int64_t> byFirst;  // first node id -> way rank
    std::set<osmium::object_id_type> lasts;
    for (size_t rank = 0; rank < source.ways.size(); ++rank) {
        const osmium::Way& way = *source.ways[rank];
        if (!way.tags().has_tag("natural", "coastline") || way.nodes().size() < 2) continue;
        if (way.is_closed()) {
            coast.islands.push_back(static_cast<int64_t>(rank));
        } else if (!byFirst.emplace(way.nodes().front().ref(), rank).second) {
            return {};
        } else {
            lasts.insert(way.nodes().back().ref());
        }
    }
    osmium::object_id_type first = 0;
    int starts = 0;
    for (const auto& [node, rank] : byFirst) {
        if (lasts.count(node) == 0) {
            first = node;
            ++starts;
        }
    }
    if (starts != 1) return {};
    osmium::object_id_type at = first;
    for (auto it = byFirst.find(at); it != byFirst.end(); it = byFirst.find(at)) {
        if (coast.chain.size() == byFirst.size()) return {};  // a loop besides the chain
        coast.chain.push_back(it->second);
        at = source.ways[it->second]->nodes().back().ref();
    }
    coast.start = source.nodeIds.Rank(first);
    coast.end = source.nodeIds.Rank(at);
    if (coast.chain.size() != byFirst.size() || coast.start < 0 || coast.end < 0) return {};

    const osmium::Box& box = source.box;
    const osmium::Location corners[4] = {{box.bottom_left().x(), box.top_right().y()},
                                         box.top_right(),
                                         {box.top_right().x(), box.bottom_left().y()},
                                         box.bottom_left()};
    const int64_t width = box.top_right().x() - box.bottom_left().x();
    const int64_t height = box.top_right().y() - box.bottom_left().y();
    const int64_t outline = 2 * (width + height);
    const int64_t cornerAt[4] = {0, width, width + height, 2 * width + height};
    const int64_t from = OutlinePosition(box, source.nodes[coast.end]->location());
    const int64_t to = OutlinePosition(box, source.nodes[coast.start]->location());
    const int64_t length = ((to - from) % outline + outline) % outline;
    std::vector<std::pair<int64_t, int>> passed;
    for (int c = 0; c < 4; ++c) {
        const int64_t d = ((cornerAt[c] - from) % outline + outline) % outline;
        if (d > 0 && d < length) passed.push_back({d, c});
    }
    std::sort(passed.begin(), passed.end());
    for (const auto& [d, c] : passed) coast.corners.push_back(corners[c]);
    return coast;
}

// osmium's fixed-point coordinates per degree.
constexpr int64_t kPerDegree = 10000000;

// Buffers are handed to the writer once this full.
constexpr size_t kFlushBytes = 4 << 20;

class TiledWriter {
public:
    TiledWriter(const Source& source, int tiles, osmium::io::Writer& writer)
        : source_(source), tiles_(tiles), writer_(writer) {
        dx_ = source.box.top_right().x() - source.box.bottom_left().x();
        dy_ = source.box.top_right().y() - source.box.bottom_left().y();
        if (!source.timestamp.empty()) timestamp_ = osmium::Timestamp{source.timestamp};
        for (int tile = 0; tile < tiles * tiles; ++tile) {
            suffixes_.push_back(" " + TileLabel(tile / tiles, tile % tiles));
        }
    }

    osmium::object_id_type NodeId(int tile, int64_t rank) const {
        return static_cast<osmium::object_id_type>(tile) *
                   static_cast<int64_t>(source_.nodeIds.Size()) + rank + 1;
    }
    osmium::object_id_type WayId(int tile, int64_t rank) const {
        return static_cast<osmium::object_id_type>(tile) *
                   static_cast<int64_t>(source_.wayIds.Size()) + rank + 1;
    }
    osmium::object_id_type RelationId(int tile, int64_t rank) const {
        return static_cast<osmium::object_id_type>(tile) *
                   static_cast<int64_t>(source_.relationIds.Size()) + rank + 1;
    }
    osmium::Location Shifted(osmium::Location l, int tile) const {
        return {l.x() + (tile % tiles_) * dx_, l.y() + (tile / tiles_) * dy_};
    }
    const std::string& Suffix(int tile) const { return suffixes_[static_cast<size_t>(tile)]; }

    // The copy in tile `tile` of the object of rank `rank` of its kind.
    void Node(int tile, int64_t rank, const osmium::Node& node) {
        {
            osmium::builder::NodeBuilder builder{buffer_};
            CopyAttributes(builder, node, NodeId(tile, rank));
            builder.set_location(Shifted(node.location(), tile));
            CopyTags(builder, node.tags(), Suffix(tile));
        }
        Commit();
    }

    void Way(int tile, int64_t rank, const osmium::Way& way) {
        {
            osmium::builder::WayBuilder builder{buffer_};
            CopyAttributes(builder, way, WayId(tile, rank));
            {
                osmium::builder::WayNodeListBuilder refs{builder};
                for (const osmium::NodeRef& ref : way.nodes()) {
                    const int64_t n = source_.nodeIds.Rank(ref.ref());
                    if (n >= 0) refs.add_node_ref(osmium::NodeRef{NodeId(tile, n)});
                }
            }
            CopyTags(builder, way.tags(), Suffix(tile), tiles_ == 1);
        }
        Commit();
    }

    void Relation(int tile, int64_t rank, const osmium::Relation& relation) {
        {
            osmium::builder::RelationBuilder builder{buffer_};
            CopyAttributes(builder, relation, RelationId(tile, rank));
            {
                osmium::builder::RelationMemberListBuilder members{builder};
                for (const osmium::RelationMember& m : relation.members()) {
                    osmium::object_id_type id = 0;
                    int64_t r = -1;
                    switch (m.type()) {
                    case osmium::item_type::node:
                        r = source_.nodeIds.Rank(m.ref());
                        if (r >= 0) id = NodeId(tile, r);
                        break;
                    case osmium::item_type::way:
                        r = source_.wayIds.Rank(m.ref());
                        if (r >= 0) id = WayId(tile, r);
                        break;
                    case osmium::item_type::relation:
                        r = source_.relationIds.Rank(m.ref());
                        if (r >= 0) id = RelationId(tile, r);
                        break;
                    default:
                        break;
                    }
                    if (r >= 0) members.add_member(m.type(), id, m.role());
                }
            }
            CopyTags(builder, relation.tags(), Suffix(tile));
        }
        Commit();
    }

    void Link(const TiledExtractLink& link) {
        {
            osmium::builder::WayBuilder builder{buffer_};
            Stamp(builder, link.way);
            {
                osmium::builder::WayNodeListBuilder refs{builder};
                refs.add_node_ref(osmium::NodeRef{link.fromNode});
                refs.add_node_ref(osmium::NodeRef{link.toNode});
            }
            osmium::builder::TagListBuilder tags{builder};
            tags.add_tag("highway", link.motorway ? "motorway" : "trunk");
            tags.add_tag("oneway", "no");
            const std::string ref = std::string(link.motorway ? "A" : "N") +
                                    std::to_string(link.fromTile / tiles_ + 1);
            tags.add_tag("ref", ref);
        }
        Commit();
    }

    // A copy's sea (FindCoast): the nodes at its tile's corners, numbered
    // from `firstNode`; the way along its tile's edges from the chain's end
    // to its start, `way`; the water area of the chain and that way, with the
    // islands cut out, `relation`.
    void SeaCorners(int tile, const Coast& coast, osmium::object_id_type firstNode) {
        for (size_t i = 0; i < coast.corners.size(); ++i) {
            {
                osmium::builder::NodeBuilder builder{buffer_};
                Stamp(builder, firstNode + static_cast<osmium::object_id_type>(i));
                builder.set_location(Shifted(coast.corners[i], tile));
            }
            Commit();
        }
    }

    void SeaEdge(int tile, const Coast& coast, osmium::object_id_type firstNode,
                 osmium::object_id_type way) {
        {
            osmium::builder::WayBuilder builder{buffer_};
            Stamp(builder, way);
            osmium::builder::WayNodeListBuilder refs{builder};
            refs.add_node_ref(osmium::NodeRef{NodeId(tile, coast.end)});
            for (size_t i = 0; i < coast.corners.size(); ++i) {
                refs.add_node_ref(
                    osmium::NodeRef{firstNode + static_cast<osmium::object_id_type>(i)});
            }
            refs.add_node_ref(osmium::NodeRef{NodeId(tile, coast.start)});
        }
        Commit();
    }

    void SeaArea(int tile, const Coast& coast, osmium::object_id_type edge,
                 osmium::object_id_type relation) {
        {
            osmium::builder::RelationBuilder builder{buffer_};
            Stamp(builder, relation);
            {
                osmium::builder::RelationMemberListBuilder members{builder};
                for (int64_t rank : coast.chain) {
                    members.add_member(osmium::item_type::way, WayId(tile, rank), "outer");
                }
                members.add_member(osmium::item_type::way, edge, "outer");
                for (int64_t rank : coast.islands) {
                    members.add_member(osmium::item_type::way, WayId(tile, rank), "inner");
                }
            }
            osmium::builder::TagListBuilder tags{builder};
            tags.add_tag("type", "multipolygon");
            tags.add_tag("natural", "water");
        }
        Commit();
    }

    void Flush() {
        if (buffer_.committed() > 0) {
            writer_(std::move(buffer_));
            buffer_ = osmium::memory::Buffer{kFlushBytes + (1 << 20),
                                             osmium::memory::Buffer::auto_grow::yes};
        }
    }

private:
    // An object of the country's own, not of a copy: the source's time.
    template <typename B>
    void Stamp(B& builder, osmium::object_id_type id) const {
        builder.set_id(id);
        builder.set_version(1);
        builder.set_timestamp(timestamp_);
        builder.set_visible(true);
    }

    void Commit() {
        buffer_.commit();
        if (buffer_.committed() >= kFlushBytes) Flush();
    }

    const Source& source_;
    int tiles_;
    osmium::io::Writer& writer_;
    int32_t dx_ = 0, dy_ = 0;
    osmium::Timestamp timestamp_;  // of the joining ways and the seas: the source's
    std::vector<std::string> suffixes_;  // of each tile's names: " A1", ...
    osmium::memory::Buffer buffer_{kFlushBytes + (1 << 20), osmium::memory::Buffer::auto_grow::yes};
};

// The country's header: its box, and the source's time.
osmium::io::Header CountryHeader(const osmium::Box& all, const std::string& timestamp) {
    osmium::io::Header header;
    header.set("generator", "trovika_tile_extract");
    header.set("sorting", "Type_then_ID");
    if (!timestamp.empty()) header.set("osmosis_replication_timestamp", timestamp);
    header.add_box(all);
    return header;
}

// What the tiles cover, and how many of each kind they hold before the
// links and the seas.
TiledExtractSummary Summary(const osmium::Box& box, int tiles, uint64_t nodes, uint64_t ways,
                            uint64_t relations) {
    TiledExtractSummary made;
    made.tiles = tiles;
    made.west = box.bottom_left().lon();
    made.south = box.bottom_left().lat();
    made.tileWidth = static_cast<double>(box.top_right().x() - box.bottom_left().x()) / kPerDegree;
    made.tileHeight = static_cast<double>(box.top_right().y() - box.bottom_left().y()) / kPerDegree;
    const auto count = static_cast<uint64_t>(tiles) * static_cast<uint64_t>(tiles);
    made.nodes = nodes * count;
    made.ways = ways * count;
    made.relations = relations * count;
    return made;
}

// A failure to write the target, met while the source is read.
class TargetFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A source copied as it is read came in another order than a sorted file's.
struct NotInOrder {};

// The rank of the next object of a kind, whose ids must rise.
int64_t Next(RisingIds& ids, osmium::object_id_type id) {
    if (ids.Size() > 0 && id <= ids.Last()) throw NotInOrder{};
    ids.Add(id);
    return ids.Size() - 1;
}

// One tile of a source whose objects come as a sorted file holds them
// (nodes, ways, relations, each kind by rising id; every file this tool
// writes), written as the source is read, once: only the ids are held,
// and the relations, which may name later ones. The output is the same as
// from the source held whole. False, with something written to
// `temporary`, where the source turns out to be in another order, holds
// no node or its header has no box: it is then to be held whole. Throws
// the reader's errors, and TargetFailure for the writer's.
bool StreamOneTile(const std::string& path, const std::string& temporary,
                   TiledExtractSummary& made) {
    OsmTypeRead read{path, osmium::osm_entity_bits::nwr, OsmReadOrder::kAsStored,
                     osmium::io::read_meta::yes};
    Source ids;
    ids.box = read.Header().box();
    ids.timestamp = read.Header().get("osmosis_replication_timestamp");
    if (!Extends(ids.box)) return false;
    std::optional<osmium::io::Writer> writer;
    std::optional<TiledWriter> out;
    try {
        writer.emplace(temporary, CountryHeader(ids.box, ids.timestamp), osmium::io::overwrite::no);
        out.emplace(ids, 1, *writer);
    } catch (const std::exception& e) {
        throw TargetFailure(e.what());
    }
    osmium::memory::Buffer relations{1 << 16, osmium::memory::Buffer::auto_grow::yes};
    try {
        read.ApplyBuffers([&](osmium::memory::Buffer&& buffer) {
            try {
                for (const osmium::OSMObject& o : buffer.select<osmium::OSMObject>()) {
                    if (o.type() == osmium::item_type::node) {
                        const auto& node = static_cast<const osmium::Node&>(o);
                        if (!node.location().valid()) continue;
                        out->Node(0, Next(ids.nodeIds, o.id()), node);
                    } else if (o.type() == osmium::item_type::way) {
                        out->Way(0, Next(ids.wayIds, o.id()), static_cast<const osmium::Way&>(o));
                    } else if (o.type() == osmium::item_type::relation) {
                        Next(ids.relationIds, o.id());
                        relations.add_item(o);
                        relations.commit();
                    }
                }
            } catch (const std::exception& e) {
                throw TargetFailure(e.what());
            }
        });
    } catch (const NotInOrder&) {
        return false;
    } catch (const OsmObjectsOutOfOrder&) {
        return false;
    }
    if (ids.nodeIds.Size() == 0) return false;
    try {
        int64_t rank = 0;
        for (const osmium::Relation& relation : relations.select<osmium::Relation>()) {
            out->Relation(0, rank++, relation);
        }
        out->Flush();
        writer->close();
    } catch (const std::exception& e) {
        throw TargetFailure(e.what());
    }
    made = Summary(ids.box, 1, ids.nodeIds.Size(), ids.wayIds.Size(), ids.relationIds.Size());
    return true;
}

// `tiles` x `tiles` copies of the source held whole as `temporary`; false
// with the reason where they would go beyond the globe.
bool WriteTiles(const Source& in, int tiles, const std::string& target,
                const std::string& temporary, TiledExtractSummary& made, std::string& error) {
    const int64_t dx = in.box.top_right().x() - in.box.bottom_left().x();
    const int64_t dy = in.box.top_right().y() - in.box.bottom_left().y();
    if (in.box.bottom_left().x() + dx * tiles > 180LL * kPerDegree ||
        in.box.bottom_left().y() + dy * tiles > 90LL * kPerDegree) {
        error = target + ": " + std::to_string(tiles) + " tiles a side go beyond the globe";
        return false;
    }
    made = Summary(in.box, tiles, in.nodes.size(), in.ways.size(), in.relations.size());
    const int count = tiles * tiles;

    osmium::Box all = in.box;
    all.extend(osmium::Location{static_cast<int32_t>(in.box.top_right().x() + dx * (tiles - 1)),
                                static_cast<int32_t>(in.box.top_right().y() + dy * (tiles - 1))});
    osmium::io::Writer writer{temporary, CountryHeader(all, in.timestamp),
                              osmium::io::overwrite::no};
    TiledWriter out{in, tiles, writer};

    const BorderNodes border = FindBorderNodes(in);
    if (border.east >= 0) {
        osmium::object_id_type next = out.WayId(count, 0);
        const auto join = [&](int from, int64_t fromRank, int to, int64_t toRank, bool motorway) {
            TiledExtractLink link;
            link.way = next++;
            link.fromNode = out.NodeId(from, fromRank);
            link.toNode = out.NodeId(to, toRank);
            link.fromTile = from;
            link.toTile = to;
            link.motorway = motorway;
            const osmium::Location a = out.Shifted(in.nodes[fromRank]->location(), from);
            const osmium::Location b = out.Shifted(in.nodes[toRank]->location(), to);
            link.fromLon = a.lon();
            link.fromLat = a.lat();
            link.toLon = b.lon();
            link.toLat = b.lat();
            made.links.push_back(link);
        };
        for (int row = 0; row < tiles; ++row) {
            for (int column = 0; column < tiles; ++column) {
                const int tile = row * tiles + column;
                // The southern row's are trunk roads, which pedestrians may
                // use: with the north-south trunks they join every tile
                // on foot too.
                if (column + 1 < tiles) {
                    join(tile, border.east, tile + 1, border.west, row != 0);
                }
                if (row + 1 < tiles) {
                    join(tile, border.north, tile + tiles, border.south, false);
                }
            }
        }
    }
    made.ways += made.links.size();

    // One copy keeps its coastline as it is; more get a sea each.
    const Coast coast = tiles > 1 ? FindCoast(in) : Coast{};
    const bool seas = !coast.chain.empty();
    const auto corners = static_cast<osmium::object_id_type>(coast.corners.size());
    const osmium::object_id_type firstCorner = out.NodeId(count, 0);
    const osmium::object_id_type firstEdge =
        out.WayId(count, 0) + static_cast<osmium::object_id_type>(made.links.size());
    if (seas) {
        made.seas = static_cast<uint64_t>(count);
        made.nodes += coast.corners.size() * static_cast<uint64_t>(count);
        made.ways += static_cast<uint64_t>(count);
        made.relations += static_cast<uint64_t>(count);
    }

    for (int tile = 0; tile < count; ++tile) {
        for (size_t rank = 0; rank < in.nodes.size(); ++rank) {
            out.Node(tile, static_cast<int64_t>(rank), *in.nodes[rank]);
        }
    }
    for (int tile = 0; tile < count && seas; ++tile) {
        out.SeaCorners(tile, coast, firstCorner + tile * corners);
    }
    for (int tile = 0; tile < count; ++tile) {
        for (size_t rank = 0; rank < in.ways.size(); ++rank) {
            out.Way(tile, static_cast<int64_t>(rank), *in.ways[rank]);
        }
    }
    for (const TiledExtractLink& link : made.links) out.Link(link);
    for (int tile = 0; tile < count && seas; ++tile) {
        out.SeaEdge(tile, coast, firstCorner + tile * corners, firstEdge + tile);
    }
    for (int tile = 0; tile < count; ++tile) {
        for (size_t rank = 0; rank < in.relations.size(); ++rank) {
            out.Relation(tile, static_cast<int64_t>(rank), *in.relations[rank]);
        }
    }
    for (int tile = 0; tile < count && seas; ++tile) {
        out.SeaArea(tile, coast, firstEdge + tile, out.RelationId(count, tile));
    }
    out.Flush();
    writer.close();
    return true;
}

}  // namespace

std::string TileLabel(int row, int column) {
    return std::string(1, static_cast<char>('A' + row)) + std::to_string(column + 1);
}

bool WriteTiledExtract(const std::string& source, const std::string& target, int tiles,
                       TiledExtractSummary* summary, std::string& error) {
    if (tiles < 1 || tiles > 26) {
        error = target + ": " + std::to_string(tiles) + " tiles a side, not 1 to 26";
        return false;
    }
    // Written beside the target under a name of its own, ending as the
    // target's ends (its format), and moved over it once whole: a failure
    // leaves whatever the target named as it was.
    const std::filesystem::path place(target);
    const std::string temporary = (place.parent_path() / (".new-" + std::to_string(getpid()) + "-" +
                                                          place.filename().string()))
                                      .string();
    const auto fail = [&](std::string why) {
        error = std::move(why);
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return false;
    };
    TiledExtractSummary made;
    Source in;
    bool streamed = false;
    try {
        // libosmium's XML reader overflows on a coordinate far out of range
        // before it refuses it.
        if (std::string why; !CheckOsmCoordinates(source, why)) {
            error = source + ": " + why;
            return false;
        }
        // One tile needs nothing of the source held; more are written a
        // kind at a time over every tile, and their seas' corner nodes
        // come from the ways.
        if (tiles == 1) streamed = StreamOneTile(source, temporary, made);
        if (!streamed) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            if (!HoldSource(source, in, error)) return false;
        }
    } catch (const TargetFailure& e) {
        return fail(target + ": " + e.what());
    } catch (const std::exception& e) {
        return fail(source + ": " + e.what());
    }
    try {
        if (!streamed && !WriteTiles(in, tiles, target, temporary, made, error)) return false;
        std::error_code ec;
        std::filesystem::rename(temporary, target, ec);
        if (ec) throw std::system_error(ec);
    } catch (const std::exception& e) {
        return fail(target + ": " + e.what());
    }
    if (summary != nullptr) *summary = std::move(made);
    return true;
}
