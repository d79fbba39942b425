/*
 * Turns OpenStreetMap objects into the towns, streets and houses of the address search.
 * OsmAddressReader passes each object to a collector, which keeps only named places, ways,
 * administrative areas and numbered houses. Relations must come before nodes and ways, because a
 * house without a street tag looks up its associatedStreet relation as it arrives. Finish then
 * lets the Assembler build towns first, streets from the named ways next and houses last, each
 * step relying on the indices of the one before. WriteOsmSearchFolder encodes the result and
 * writes it to disk, and SummarizeAddresses counts it.
 */
#include "tools/OsmSearchCompiler.h"

// libosmium's builders trip a false -Wstringop-overread of gcc once inlined
// (clang has no such warning and would warn about the unknown name).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/handler.hpp>
#include <osmium/osm/area.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/Path.h"
#include "base/TextEncoding.h"
#include "graphics/SearchText.h"
#include "search/GeocoderFiles.h"
#include "tools/DeviceFile.h"

namespace {

using Point = std::pair<int32_t, int32_t>;
using SearchRing = std::vector<Point>;

// Degrees in osmium's fixed point (10^7 per degree) to map units (10^5),
// rounded half away from zero.
int32_t SearchUnits(int32_t fixed7) {
    // Integer division cuts towards zero, so negative values are mirrored to round like positive
    // ones: 149 gives 1 and 150 gives 2, -149 gives -1 and -150 gives -2.
    return fixed7 >= 0 ? (fixed7 + 50) / 100 : -((-fixed7 + 50) / 100);
}

Point PointOf(const osmium::Location& l) { return {SearchUnits(l.x()), SearchUnits(l.y())}; }

// A text cut to the 255 bytes a label holds, never inside a UTF-8 sequence;
// empty for a text the search could not find (not UTF-8, or nothing but
// separators such as a name "-"), which is then left out.
std::string LabelText(const char* text) {
    if (text == nullptr) return {};
    std::string s(text);
    if (FindInvalidUtf8(s.data(), s.size()) >= 0) return {};
    if (s.size() > 255) {
        // s[n] is the first byte dropped. While it is a continuation byte the cut moves back, so a
        // two-byte letter at 254 and 255 is dropped whole and 254 bytes remain. This relies on the
        // UTF-8 check above.
        size_t n = 255;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        s.resize(n);
    }
    ptrdiff_t invalid = -1;  // checked above
    // The normalised form serves only as a test; the label keeps its own spelling. The test
    // follows the cut, so it judges the text that is really stored.
    if (NormaliseSearchText(s, kOsmSearchSeparators, invalid).empty()) s.clear();
    return s;
}

int64_t Distance2(Point a, Point b) {
    // Widened before subtracting: a difference of 36000000 units, the whole way round the earth,
    // squares to about 1.3e15, far beyond 32 bits. The result is only compared, so no root is
    // taken.
    const int64_t dx = int64_t(a.first) - b.first, dy = int64_t(a.second) - b.second;
    return dx * dx + dy * dy;
}

// Even-odd rule over every ring: holes cut themselves out.
bool Inside(const std::vector<SearchRing>& rings, Point p) {
    bool in = false;
    for (const SearchRing& ring : rings) {
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const auto [xi, yi] = ring[i];
            const auto [xj, yj] = ring[j];
            // An end exactly at the height of p counts as not above it. So a corner shared by a
            // rising pair of edges is crossed once, and level edges are skipped, which also keeps
            // the division below from dividing by zero.
            if ((yi > p.second) == (yj > p.second)) continue;
            const double x = xi + double(p.second - yi) * (double(xj) - xi) / (double(yj) - yi);
            // Only crossings to the right of p count. In a square from 0 to 10, the point (5, 5)
            // crosses the edge at x = 10 but not the one at x = 0: one crossing, so inside.
            if (p.first < x) in = !in;
        }
    }
    return in;
}

int32_t PlaceKind(const char* place) {
    // The numbers share a scale with the admin levels that area towns use as their kind. 0 is kept
    // free to mean that the place is no town.
    static const std::pair<const char*, int32_t> kinds[] = {
        {"city", 8},     {"town", 8},           {"village", 8}, {"suburb", 10},
        {"quarter", 10}, {"neighbourhood", 11}, {"hamlet", 11}};
    if (place == nullptr) return 0;
    for (const auto& [name, kind] : kinds) {
        if (std::strcmp(place, name) == 0) return kind;
    }
    return 0;
}

struct AdminArea {
    std::string name;
    int32_t level = 0;
    std::vector<SearchRing> rings;
    int64_t size = 0;  // of its bounds, to prefer the smaller of two
    // A point that stands for the area, used as the town's position unless a place node gives a
    // better one.
    Point first{};
    Point low{}, high{};  // its bounds

    // Whether p lies in the area; a point off its bounds crosses every
    // ring an even number of times, so only the bounds are looked at then
    // (a country holds thousands of areas and every street asks).
    bool Holds(Point p) const {
        if (p.first < low.first || p.first > high.first || p.second < low.second ||
            p.second > high.second)
            return false;
        return Inside(rings, p);
    }
};

struct PlaceNode {
    std::string name;
    int32_t kind = 0;
    Point at{};
    // Sorting by id makes the result independent of the order of the input.
    int64_t id = 0;
};

struct StreetWay {
    std::string name;
    std::vector<Point> points;
    int64_t id = 0;
};

struct Address {
    std::string number;
    std::string street;  // empty until an associatedStreet relation names it
    Point at{};
    // 'n' for a node, 'w' for a way. Nodes and ways number their ids separately, so a house is
    // identified by type and id together.
    char type = 'n';
    int64_t id = 0;
};

// The houses and streets of associatedStreet relations.
struct AssociatedStreets : osmium::handler::Handler {
    // Keyed by type and id of the house, for relations that have a name themselves.
    std::map<std::pair<char, int64_t>, std::string> houseStreet;
    // Houses of unnamed relations; the way's name is looked up in Assembler::Build, when all ways
    // have been read.
    std::map<int64_t, std::vector<std::pair<char, int64_t>>> pendingHouses;  // by street way

    void relation(const osmium::Relation& r) {
        if (std::strcmp(r.tags().get_value_by_key("type", ""), "associatedStreet") != 0) return;
        const std::string name = LabelText(r.tags()["name"]);
        std::vector<std::pair<char, int64_t>> houses;
        std::vector<int64_t> streets;
        for (const osmium::RelationMember& m : r.members()) {
            // Members that are relations get 0 and are skipped.
            const char type = m.type() == osmium::item_type::node  ? 'n'
                              : m.type() == osmium::item_type::way ? 'w'
                                                                   : 0;
            if (type == 0) continue;
            if (std::strcmp(m.role(), "street") == 0) {
                if (type == 'w') streets.push_back(m.ref());
            } else {
                // Any role but "street" makes the member a house, an empty role included. A street
                // member that is a node is dropped.
                houses.emplace_back(type, m.ref());
            }
        }
        for (const auto& house : houses) {
            if (!name.empty()) {
                // emplace keeps an existing entry, so the first relation that names a house wins.
                houseStreet.emplace(house, name);
            } else if (!streets.empty()) {
                // Only the first street way can give the name. With neither a name nor a street
                // way, the relation's houses are left out.
                pendingHouses[streets.front()].push_back(house);
            }
        }
    }
};

// Gathers the raw material for the Assembler without linking it up, since the town of a house is
// known only when all areas and places are there. The one link made here is the street name from
// `associated_`, which must therefore be filled before nodes and ways arrive.
class AddressCollector : public osmium::handler::Handler {
public:
    explicit AddressCollector(AssociatedStreets& associated) : associated_(associated) {}

    std::vector<AdminArea> areas;
    std::vector<PlaceNode> places;
    std::vector<StreetWay> ways;
    std::vector<Address> addresses;
    std::map<int64_t, std::string> wayNames;

    void node(const osmium::Node& node) {
        if (!node.location().valid() || node.tags().empty()) return;
        const osmium::TagList& tags = node.tags();
        const std::string name = LabelText(tags["name"]);
        if (const int32_t kind = PlaceKind(tags["place"]); kind != 0 && !name.empty()) {
            places.push_back({name, kind, PointOf(node.location()), node.id()});
        }
        AddAddress(tags, 'n', node.id(), PointOf(node.location()));
    }

    void way(const osmium::Way& way) {
        const osmium::TagList& tags = way.tags();
        std::vector<Point> points;
        for (const osmium::NodeRef& r : way.nodes()) {
            // Node references without a location are skipped, so ways need their node locations
            // filled in beforehand. A way with none left is ignored, which guarantees the
            // Assembler at least one point per way.
            if (r.location().valid()) points.push_back(PointOf(r.location()));
        }
        if (points.empty()) return;
        const std::string name = LabelText(tags["name"]);
        // Named ways of every sort are kept here, not just highways, because an unnamed relation
        // may point at any of them.
        if (!name.empty()) wayNames[way.id()] = name;
        if (tags["highway"] != nullptr && !name.empty()) ways.push_back({name, points, way.id()});
        // A building outline's house sits at the middle of its bounds.
        int32_t x0 = points[0].first, x1 = x0, y0 = points[0].second, y1 = y0;
        for (const Point& p : points) {
            x0 = std::min(x0, p.first), x1 = std::max(x1, p.first);
            y0 = std::min(y0, p.second), y1 = std::max(y1, p.second);
        }
        // Bounds from 740500 to 740520 give 740510. The repeated first node of a closed outline
        // would weigh on an average, but it does not change the bounds.
        AddAddress(tags, 'w', way.id(), {x0 + (x1 - x0) / 2, y0 + (y1 - y0) / 2});
    }

    void area(const osmium::Area& area) {
        const osmium::TagList& tags = area.tags();
        if (std::strcmp(tags.get_value_by_key("boundary", ""), "administrative") != 0) return;
        const std::string name = LabelText(tags["name"]);
        const char* level = tags["admin_level"];
        if (name.empty() || level == nullptr) return;
        AdminArea a;
        a.name = name;
        a.level = std::atoi(level);
        // Countries (2) and levels from 8 up are kept; regions between them are not. A level that
        // is not a number reads as 0 and is dropped too.
        if (a.level != 2 && a.level < 8) return;
        int32_t x0 = std::numeric_limits<int32_t>::max(), y0 = x0;
        int32_t x1 = std::numeric_limits<int32_t>::min(), y1 = x1;
        for (const osmium::OuterRing& outer : area.outer_rings()) {
            SearchRing r;
            for (const osmium::NodeRef& n : outer) r.push_back(PointOf(n.location()));
            // Outer and inner rings go into one list without a mark, as the even-odd rule in
            // Inside needs no distinction. Rings under three points enclose nothing.
            if (r.size() >= 3) a.rings.push_back(std::move(r));
            for (const osmium::InnerRing& inner : area.inner_rings(outer)) {
                SearchRing r;
                for (const osmium::NodeRef& n : inner) r.push_back(PointOf(n.location()));
                if (r.size() >= 3) a.rings.push_back(std::move(r));
            }
        }
        if (a.rings.empty()) return;
        for (const SearchRing& r : a.rings) {
            for (const Point& p : r) {
                x0 = std::min(x0, p.first), x1 = std::max(x1, p.first);
                y0 = std::min(y0, p.second), y1 = std::max(y1, p.second);
            }
        }
        a.size = (int64_t(x1) - x0) * (int64_t(y1) - y0);
        a.low = {x0, y0};
        a.high = {x1, y1};
        a.first = {x0 + (x1 - x0) / 2, y0 + (y1 - y0) / 2};
        // The middle of the bounds can fall into a hole or outside a bent area; a corner of the
        // first ring then stands in.
        if (!Inside(a.rings, a.first)) a.first = a.rings[0][0];
        areas.push_back(std::move(a));
    }

private:
    void AddAddress(const osmium::TagList& tags, char type, int64_t id, Point at) {
        const std::string number = LabelText(tags["addr:housenumber"]);
        if (number.empty()) return;
        std::string street = LabelText(tags["addr:street"]);
        // Tags on the house itself win over a relation: addr:street first, then addr:place for
        // places without street names.
        if (street.empty()) street = LabelText(tags["addr:place"]);
        if (street.empty()) {
            const auto it = associated_.houseStreet.find({type, id});
            if (it != associated_.houseStreet.end()) street = it->second;
        }
        // Stored even when the street is still empty: Build may find it through an unnamed
        // relation, and drops the house if not.
        addresses.push_back({number, street, at, type, id});
    }

    AssociatedStreets& associated_;
};

struct Town {
    std::string name;
    Point at{};
    int32_t kind = 0;
    // Index into the Assembler's towns_; -1 for a town at the top.
    int parent = -1;
    // Points into the collector's list of areas, which must not be sorted or resized once towns
    // exist.
    const AdminArea* area = nullptr;  // none for a place node
};

// Towns, streets and houses put together from what the passes collected.
class Assembler {
public:
    // Keeps references to both collections, which must outlive it, and sorts the collector's lists
    // in place.
    Assembler(AddressCollector& c, const AssociatedStreets& associated,
              const std::string& fallbackTown)
        : c_(c), associated_(associated), fallbackTown_(fallbackTown) {}

    GeocoderSource Build() {
        // Has to run first: TownOf returns indices into towns_, and MakeTowns guarantees at least
        // one entry.
        MakeTowns();
        // Streets: ways by (town, name), in way id order.
        std::sort(c_.ways.begin(), c_.ways.end(),
                  [](const StreetWay& a, const StreetWay& b) { return a.id < b.id; });
        for (const StreetWay& w : c_.ways) {
            // One point decides the town of the whole way, even if it crosses a border. Three
            // points give the one at index 1, two points the last.
            const Point middle = w.points[w.points.size() / 2];
            const int town = TownOf(middle);
            // Tries the index the next street would get; if the town already has a street of this
            // name, `it` leads to that one and the way only adds its points.
            auto [it, fresh] = streetOf_.try_emplace({town, w.name}, streets_.size());
            if (fresh) streets_.push_back({town, w.name, middle, {}, {}});
            streets_[it->second].points.insert(streets_[it->second].points.end(), w.points.begin(),
                                               w.points.end());
        }
        // House numbers whose street an unnamed relation gives through its
        // street way.
        for (const auto& [way, houses] : associated_.pendingHouses) {
            // Looks for the name by way id; houses whose street way is unnamed or absent stay
            // without a street.
            const auto name = c_.wayNames.find(way);
            if (name == c_.wayNames.end()) continue;
            for (const auto& house : houses) pendingName_[house] = name->second;
        }
        std::sort(c_.addresses.begin(), c_.addresses.end(), [](const Address& a, const Address& b) {
            // A fixed order matters because StreetFor may create streets: a different order of
            // houses could give different streets.
            return std::tie(a.type, a.id) < std::tie(b.type, b.id);
        });
        for (Address& a : c_.addresses) {
            if (a.street.empty()) {
                const auto it = pendingName_.find({a.type, a.id});
                if (it == pendingName_.end()) continue;  // a number without a street
                a.street = it->second;
            }
            // StreetFor returns an index, not a reference, since it may append to streets_ and
            // move its contents.
            streets_[StreetFor(a)].houses.push_back({a.number, a.at.first, a.at.second});
        }
        return Source();
    }

private:
    struct Street {
        int town;
        std::string name;
        Point at;
        std::vector<Point> points;
        std::vector<GeoWriterHouse> houses;
    };

    void MakeTowns() {
        std::sort(c_.places.begin(), c_.places.end(),
                  [](const PlaceNode& a, const PlaceNode& b) { return a.id < b.id; });
        std::stable_sort(
            c_.areas.begin(), c_.areas.end(), [](const AdminArea& a, const AdminArea& b) {
                // Ordered from the coarsest level to the finest, then by name and position.
                return std::tie(a.level, a.name, a.first) < std::tie(b.level, b.name, b.first);
            });
        for (const AdminArea& a : c_.areas) {
            Town t{a.name, a.first, std::min(a.level, 12), -1, &a};
            // A place node of the same name inside marks where the town is.
            for (const PlaceNode& p : c_.places) {
                // Places are sorted by id, so among several matches the one with the lowest id
                // gives the position.
                if (p.name == a.name && a.Holds(p.at)) {
                    t.at = p.at;
                    break;
                }
            }
            towns_.push_back(t);
        }
        // Parents: the finest area of a lower level holding the town.
        for (size_t i = 0; i < towns_.size(); ++i) {
            // A second pass, because AreaHolding searches towns_ and needs all areas in it.
            // Passing the town's own level admits only coarser areas, so parents cannot form a
            // cycle: a quarter of level 10 may get a town of level 8, and that town its country of
            // level 2.
            towns_[i].parent = AreaHolding(towns_[i].at, towns_[i].area->level);
        }
        for (const PlaceNode& p : c_.places) {
            bool known = false;
            for (const Town& t : towns_) {
                // A place inside an area of its own name would list the town twice. Place nodes
                // are not compared with each other, so two villages of one name both stay.
                known =
                    known || (t.area != nullptr && t.name == p.name && t.area->Holds(p.at));
            }
            if (known) continue;
            // 99 lets areas of any usual level be the parent. Place nodes follow the areas, so the
            // parent indices set above stay valid.
            towns_.push_back({p.name, p.at, p.kind, AreaHolding(p.at, 99), nullptr});
        }
        // Without any area or place everything goes into this one town, and index 0 exists for
        // TownOf.
        if (towns_.empty()) towns_.push_back({fallbackTown_, {0, 0}, 8, -1, nullptr});
    }

    // The finest area (by level, then by size) holding p whose level is
    // below `below`; -1 when none.
    int AreaHolding(Point p, int32_t below) const {
        int best = -1;
        for (size_t i = 0; i < towns_.size(); ++i) {
            const AdminArea* a = towns_[i].area;
            if (a == nullptr || a->level >= below || !a->Holds(p)) continue;
            const AdminArea* b = best < 0 ? nullptr : towns_[size_t(best)].area;
            // A higher level number is finer, so 10 beats 8. At equal levels the smaller bounds
            // win, and if those are equal too, the earlier entry stays.
            if (b == nullptr || a->level > b->level || (a->level == b->level && a->size < b->size))
                best = int(i);
        }
        return best;
    }

    // The town of a point: the finest area of level 8 or above holding it,
    // else the nearest place node, else the country, else the first town.
    int TownOf(Point p) const {
        const int area = AreaHolding(p, 99);
        // Since area() drops levels 3 to 7, an area refused here is a country, kept only as the
        // last resort below.
        if (area >= 0 && towns_[size_t(area)].area->level >= 8) return area;
        int nearest = -1;
        int64_t best = 0;
        for (size_t i = 0; i < towns_.size(); ++i) {
            // Only place nodes take part. Those already merged into an area of their name are not
            // in towns_ as places.
            if (towns_[i].area != nullptr) continue;
            const int64_t d = Distance2(towns_[i].at, p);
            if (nearest < 0 || d < best) nearest = int(i), best = d;
        }
        if (nearest >= 0) return nearest;
        return area >= 0 ? area : 0;
    }

    // Finds the street of a house in three steps: the name in the house's own town, then the
    // nearest street of that name in any town, and last a new street made from the house itself.
    size_t StreetFor(const Address& a) {
        const int town = TownOf(a.at);
        if (const auto it = streetOf_.find({town, a.street}); it != streetOf_.end()) {
            return it->second;
        }
        // A house across a district border: the nearest street of its name.
        size_t nearest = streets_.size();
        int64_t best = 0;
        for (size_t i = 0; i < streets_.size(); ++i) {
            if (streets_[i].name != a.street) continue;
            for (const Point& p : streets_[i].points) {
                // Measured to the stored points of the street's ways, not to the lines between
                // them.
                const int64_t d = Distance2(p, a.at);
                if (nearest == streets_.size() || d < best) nearest = i, best = d;
            }
        }
        if (nearest < streets_.size()) return nearest;
        // The index is taken before the push, so it is that of the new street. The house's
        // position becomes the street's only point, which lets later houses of the same name in
        // other towns find it too.
        streetOf_[{town, a.street}] = streets_.size();
        streets_.push_back({town, a.street, a.at, {a.at}, {}});
        return streets_.size() - 1;
    }

    GeocoderSource Source() const {
        GeocoderSource source;
        source.areaCode = kOsmSearchAreaCode;
        GeoWriterArea area;
        area.id = kOsmSearchAreaId;
        area.separators = kOsmSearchSeparators;
        for (const Town& t : towns_) {
            // Towns keep the order of towns_, so the parent indices and the town of each street
            // hold in the output as well.
            area.towns.push_back(
                {t.name, t.at.first, t.at.second, t.parent, static_cast<uint8_t>(t.kind), 0, {}});
        }
        for (const Street& s : streets_) {
            GeoWriterStreet street{s.name, s.at.first, s.at.second, 0, s.houses};
            // Houses in the order of their positions: fewer base positions.
            std::stable_sort(street.houses.begin(), street.houses.end(),
                             [](const GeoWriterHouse& a, const GeoWriterHouse& b) {
                                 // Houses at one position keep the order of type and id they were
                                 // added in, as the sort is stable.
                                 return std::tie(a.x, a.y) < std::tie(b.x, b.y);
                             });
            area.towns[size_t(s.town)].streets.push_back(std::move(street));
        }
        source.areas.push_back(std::move(area));
        return source;
    }

    AddressCollector& c_;
    const AssociatedStreets& associated_;
    std::string fallbackTown_;
    std::vector<Town> towns_;
    // Only appended to, so the indices kept in streetOf_ stay valid.
    std::vector<Street> streets_;
    // From (town, name) to an index in streets_. A street found by distance is not entered here.
    std::map<std::pair<int, std::string>, size_t> streetOf_;
    // Street names for houses of unnamed relations, by type and id.
    std::map<std::pair<char, int64_t>, std::string> pendingName_;
};

}  // namespace

struct OsmAddressReader::State {
    AssociatedStreets associated;
    // Must follow `associated`: members are initialised in order of declaration, and the collector
    // keeps a reference to it. State lives on the heap, so that reference stays valid while the
    // reader exists.
    AddressCollector collector{associated};
};

OsmAddressReader::OsmAddressReader() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, as unique_ptr needs to delete it.
OsmAddressReader::~OsmAddressReader() = default;

void OsmAddressReader::Relation(const osmium::Relation& relation) {
    state_->associated.relation(relation);
}
void OsmAddressReader::Node(const osmium::Node& node) { state_->collector.node(node); }
void OsmAddressReader::Way(const osmium::Way& way) { state_->collector.way(way); }
void OsmAddressReader::Area(const osmium::Area& area) { state_->collector.area(area); }

// Call it once the last object has been passed in: towns, parents and streets are worked out from
// the complete lists.
GeocoderSource OsmAddressReader::Finish(const std::string& fallbackTown) {
    return Assembler(state_->collector, state_->associated, fallbackTown).Build();
}

bool WriteOsmSearchFolder(const std::string& folder, const GeocoderSource& source,
                          const std::string& productInfo, std::string& error) {
    GeocoderOutput out;
    try {
        out = WriteGeocoder(source);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise turn it into an
        // ordinary error text.
        throw;  // CompileOsmMap reports it as such
    } catch (const std::exception& e) {
        error = std::string("cannot write the address search: ") + e.what();
        return false;
    }
    // All output is already in memory at this point, so a source that cannot be encoded leaves no
    // files. The chain stops at the first step that fails.
    if (!MakeDeviceFolders(folder) ||
        !WriteDeviceFile(JoinPath(folder, kGeocoderDataFile), out.data) ||
        !WriteDeviceFile(JoinPath(folder, kGeocoderIndexFile), out.index) ||
        !WriteDeviceFile(JoinPath(folder, "labels.mdf"), out.labels) ||
        !WriteDeviceText(JoinPath(folder, "pr.inf"), productInfo)) {
        error = "cannot write the address search files into " + folder;
        return false;
    }
    return true;
}

OsmAddressSummary SummarizeAddresses(const GeocoderSource& source) {
    OsmAddressSummary s;
    for (const GeoWriterArea& a : source.areas) {
        // Counts every entry of the town list, so a country or a district adds one just as a town
        // does.
        s.towns += a.towns.size();
        for (const GeoWriterTown& t : a.towns) {
            s.streets += t.streets.size();
            for (const GeoWriterStreet& street : t.streets) s.houses += street.houses.size();
        }
    }
    return s;
}
