// The address search of a map set compiled from OpenStreetMap data: reads
// the towns, streets and house numbers of an extract and writes them as the
// geocoder files of one area folder.
//
// Towns are the named administrative areas of admin_level 8 and above
// (municipalities and their districts) and the place=* nodes that no such
// area of the same name holds; an area of admin_level 2 is the country they
// lie in. Each named highway way belongs to the finest area its middle point
// lies in (else to the nearest place node), and the ways of one name within
// one town make one street. A house number (addr:housenumber on a node or a
// building outline, its street from addr:street, addr:place or an
// associatedStreet relation) goes to the street of its name in its own town,
// else to the nearest street of that name, else to a street of that name
// made at the house. Same input, same output. Single-threaded use only.
#pragma once

#include <osmium/handler.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "tools/GeocoderWriter.h"

// The area folder of the address search. The continent folder "eu" that
// holds the map layers is one the geocoder never searches, so the address
// files lie in a country folder of their own, with their own label file.
inline constexpr char kOsmSearchArea[] = "fra";
// The geocoder's area code, which is also its label file's key (the layers'
// label file uses another).
inline constexpr uint16_t kOsmSearchAreaCode = 10;
inline constexpr uint16_t kOsmSearchAreaId = 1;
// Characters that separate the words of a name: each word can be searched.
inline constexpr char kOsmSearchSeparators[] = " -,./'()";

struct OsmAddressSummary {
    size_t towns = 0;
    size_t streets = 0;
    size_t houses = 0;
};

// Collects the towns, streets and house numbers of an extract through
// handlers that a caller puts beside its own in its reads of the extract
// (the map compiler reads it once for the features and the addresses): the
// relations first, through RelationPass, then the nodes, ways and assembled
// areas in the order of the file, through ObjectPass; then Finish. Areas
// are needed of boundary=administrative only.
class OsmAddressReader {
public:
    OsmAddressReader();
    ~OsmAddressReader();
    OsmAddressReader(const OsmAddressReader&) = delete;
    OsmAddressReader& operator=(const OsmAddressReader&) = delete;

    class RelationPass : public osmium::handler::Handler {
    public:
        explicit RelationPass(OsmAddressReader& reader) : reader_(reader) {}
        void relation(const osmium::Relation& relation) { reader_.Relation(relation); }

    private:
        OsmAddressReader& reader_;
    };
    class ObjectPass : public osmium::handler::Handler {
    public:
        explicit ObjectPass(OsmAddressReader& reader) : reader_(reader) {}
        void node(const osmium::Node& node) { reader_.Node(node); }
        void way(const osmium::Way& way) { reader_.Way(way); }
        void area(const osmium::Area& area) { reader_.Area(area); }

    private:
        OsmAddressReader& reader_;
    };

    void Relation(const osmium::Relation& relation);
    void Node(const osmium::Node& node);
    void Way(const osmium::Way& way);
    void Area(const osmium::Area& area);
    // The geocoder source of one area; a town named `fallbackTown` when the
    // extract has neither areas nor places.
    GeocoderSource Finish(const std::string& fallbackTown);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes "d.geo", "i.geo", "labels.mdf" and the product information text as
// "pr.inf" into the device folder (made when missing). False with the
// reason in `error`.
bool WriteOsmSearchFolder(const std::string& folder, const GeocoderSource& source,
                          const std::string& productInfo, std::string& error);

OsmAddressSummary SummarizeAddresses(const GeocoderSource& source);
