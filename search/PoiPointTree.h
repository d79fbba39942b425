// The points of a POI index held for nearest searches, added run by run (a
// run is a range of rowids, read when a search first needs it), each run
// under a k-d tree of small buckets with the bounding box of every node. A
// search walks the nodes of the runs that meet its rowid range best first,
// by the least Manhattan distance from the point to a node's box, and stops
// once the worst of the N kept is nearer than every node not yet opened;
// equal distances go by rowid. A search whose runs hold few rows reads them
// one after another instead. A filter on the rows (a name pattern) is asked
// only of rows near enough to be kept.
//
// Not locked: the owner serialises adding runs and searching.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class PoiPointTree {
public:
    // One row: its rowid, position and the caller's index of it (handed back
    // to the filter and in the hits).
    struct Row {
        int64_t rowid = 0;
        int32_t x = 0;
        int32_t y = 0;
        uint32_t index = 0;
    };
    // One row found: its Manhattan distance, rowid and index.
    struct Hit {
        int64_t distance = 0;
        int64_t rowid = 0;
        uint32_t index = 0;
    };

    // Adds the rows of one run, whose rowids lie from firstRowid to
    // lastRowid.
    void AddRun(int64_t firstRowid, int64_t lastRowid, const std::vector<Row>& rows);

    // Working memory of searches, kept by the caller between them so that a
    // search allocates nothing once the largest has run.
    struct Scratch {
        std::vector<std::pair<int64_t, int32_t>> open;  // least bound, node
        std::vector<Hit> hits;                          // the answer
        std::vector<int64_t> distances;                 // of a plain pass
    };

    // The at most `limit` rows of rowids lowRowid to highRowid nearest
    // (x, y), nearest first, equal distances by rowid, among those `accept`
    // takes (null: all), into scratch.hits. Runs not added are not searched.
    void Nearest(int32_t x, int32_t y, int64_t lowRowid, int64_t highRowid, size_t limit,
                 const std::function<bool(uint32_t)>& accept, Scratch& scratch) const;

private:
    struct Node {
        int32_t minX, minY, maxX, maxY;
        uint32_t begin, end;  // into rows_
        int32_t low = -1;     // child nodes; -1 on a bucket
        int32_t high = -1;
    };
    struct Run {
        int64_t firstRowid, lastRowid;
        int32_t root;  // -1 when empty
    };

    int32_t Build(uint32_t begin, uint32_t end);

    std::vector<Node> nodes_;
    std::vector<Row> rows_;
    std::vector<Run> runs_;
};
