// A large OpenStreetMap extract made of a small one, for measuring the map
// compiler, the routing graph and the renderer at the size of a country:
// N x N copies of the source laid side by side, each shifted by a whole
// tile (the source's header box, else its data's bounds), renumbered so the
// copies' ids never meet (a copy's ids follow the previous copy's, in the
// order of the source's ids) and with every name, street and town name suffixed by the
// tile's label (" A1" south-west, rows lettered northwards, columns numbered
// eastwards), so that the address search sees distinct towns. With more
// than one tile the coastlines lose their tag (closed along the whole
// country's edges, a copy's sea would flood its neighbours' land): where the
// source's coast is one chain of coastline ways crossing its box, each copy
// gets its sea as a water area (a multipolygon of natural=water) outlined by
// the chain's ways and a way along its tile's edges, its islands cut out;
// other coasts leave the country without sea.
//
// Neighbouring tiles are joined at their border roads: the east-most node of
// the largest connected network of two-way car roads of a tile is joined to
// the west-most node of that network in the tile east of it by a two-way
// motorway (a trunk road in the southern row), and its north-most node to
// the south-most node in the tile north of it by a two-way trunk road, so
// the roads of all tiles form one network in which every junction reaches
// every other, by car and on foot.
//
// The source's objects may come in any order, each object once: each kind
// is taken in the order of its ids, so the output is the same as from the
// source sorted. One tile of a source in order (sorted by type then id, as
// this tool writes) is written as the source is read, once, holding only
// its ids and relations; more tiles are written a kind at a time over every
// tile, so the source is held whole: read once as it is stored, or, where
// its kinds go back (a node after a way), once for each kind. The output is
// sorted by type then id (way node and member references the source does
// not hold are dropped).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TiledExtractLink {
    int64_t way = 0;       // id of the joining way
    int64_t fromNode = 0;  // in tile `fromTile` (south or west)
    int64_t toNode = 0;    // in tile `toTile`
    int fromTile = 0;      // tile number: row * tiles + column
    int toTile = 0;
    bool motorway = true;  // else a trunk road
    // Ends in degrees.
    double fromLon = 0, fromLat = 0, toLon = 0, toLat = 0;
};

struct TiledExtractSummary {
    int tiles = 0;  // per side
    // The south-west corner of tile A1 and a tile's size, in degrees.
    double west = 0, south = 0, tileWidth = 0, tileHeight = 0;
    uint64_t nodes = 0, ways = 0, relations = 0;  // written, links and seas included
    uint64_t seas = 0;                            // the copies' water areas of the sea
    std::vector<TiledExtractLink> links;
};

// The label of tile `row`, `column` (0-based): "A1", "B3", ...
std::string TileLabel(int row, int column);

// Writes `tiles` x `tiles` (1 to 26) copies of the extract `source` (any
// format libosmium reads, its objects in any order) as `target` (the format
// its suffix names, e.g. ".osm.pbf"), replacing it once written whole.
// False with one line in `error` naming the file and the reason (an object
// in it more than once among them); nothing is then written and the target
// is as it was.
bool WriteTiledExtract(const std::string& source, const std::string& target, int tiles,
                       TiledExtractSummary* summary, std::string& error);
