/*
 * Reports on a map set in two independent steps. First each file found in the area folders is
 * opened by itself and its directory is listed, with a failure becoming one line of the report.
 * Then the graph manager loads the set and each block of the loaded graphs is requested through
 * its cache, so that the closing statistics describe that reading.
 */
#include "tools/GraphInfo.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/Path.h"
#include "mapdata/MapFolderSet.h"
#include "routing/GraphBlockCache.h"
#include "routing/GraphFile.h"
#include "routing/GraphManager.h"

namespace {

const char* KindName(GraphFileKind kind) {
    switch (kind) {
        case GraphFileKind::kData:
            return "graph";
        case GraphFileKind::kHierarchy:
            return "hierarchy";
        case GraphFileKind::kFlags:
            break;
    }
    return "flags";
}

// One call adds at most 255 characters, as snprintf cuts what does not fit; longer lines are put
// together from several calls.
template <typename... Args>
void Append(std::string& out, const char* format, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    out += line;
}

void DescribeFile(std::string& out, const std::string& path, GraphFileKind kind) {
    std::unique_ptr<GraphFile> file = MakeGraphFile(kind);
    const int code = file->Open(path);
    if (code != 0) {
        Append(out, "%s %s: cannot be opened (%d)\n", KindName(kind), path.c_str(), code);
        return;
    }
    // Left without a line end, so that a data file can add its format and bounds to the same line.
    Append(out, "%s %s: graph %u, %d blocks, %s", KindName(kind), path.c_str(), file->GraphId(),
           file->BlockCount(), file->Method() == kGraphMethodZlib ? "zlib" : "stored");
    if (kind == GraphFileKind::kData) {
        // static_cast checks nothing here: it relies on MakeGraphFile returning a GraphDataFile
        // for kData.
        const auto& data = static_cast<const GraphDataFile&>(*file);
        const Rect& r = data.Bounds();
        Append(out, ", format 0x%X, bounds %d %d %d %d", data.FormatCode(), r.x0, r.y0, r.x1, r.y1);
    }
    out += "\n";
    for (int i = 0; i < file->BlockCount(); ++i) {
        const GraphBlockEntry& e = file->Entry(i);
        if (kind == GraphFileKind::kData) {
            // Each pair reads stored size, then unpacked size. The second pair covers the whole
            // block, not just its second part.
            Append(out, "  block %u at %u: first part %u -> %u, both parts %u -> %u\n", e.number,
                   e.offset, e.storedFirst, e.unpackedFirst, e.storedTotal, e.unpackedTotal);
        } else {
            Append(out, "  block %u at %u: %u -> %u\n", e.number, e.offset, e.storedTotal,
                   e.unpackedTotal);
        }
    }
}

std::vector<std::string> Names(const std::string& folder, const char* pattern) {
    std::vector<FolderEntry> entries;
    std::vector<std::string> names;
    // A folder that cannot be listed yields no names, so its area adds nothing to the report and
    // the others still follow.
    if (ListFolder(folder, pattern, entries) == 0) {
        for (const FolderEntry& e : entries) names.push_back(e.name);
    }
    return names;
}

}  // namespace

std::string DescribeGraphSet(const std::string& mapSetPath, int flagSet, int* loadResult) {
    std::string out;
    MapFolderSet folders;
    folders.Scan(mapSetPath);
    for (const std::string& area : folders.Folders()) {
        const std::string folder = JoinPath(MakePath(mapSetPath), area);
        for (const std::string& name : Names(folder, "d*.g")) {
            const std::string path = JoinPath(folder, name);
            DescribeFile(out, path, GraphFileKind::kData);
            // The hierarchy file is looked up by the data file's name, d1.g leading to d1.m. It is
            // optional, so its absence leaves no line.
            const std::string hierarchy = ChangeExtension(path, ".m");
            if (IsFile(hierarchy)) DescribeFile(out, hierarchy, GraphFileKind::kHierarchy);
        }
        for (const std::string& name : Names(folder, "d*.gf*")) {
            DescribeFile(out, JoinPath(folder, name), GraphFileKind::kFlags);
        }
    }

    // The manager is given a pointer to `folders`, which is declared earlier and therefore
    // destroyed after it.
    GraphManager manager(&folders, 0);
    const int loaded = manager.LoadGraphs();
    // Set before the early return, so the caller gets the code on failure too.
    if (loadResult != nullptr) *loadResult = loaded;
    if (loaded != 0) {
        Append(out, "no graph loaded (%d)\n", loaded);
        return out;
    }
    manager.SelectFlagSet(flagSet);
    GraphBlockCache& cache = manager.Cache();
    int failed = 0;
    for (const auto& [id, file] : cache.Graphs()) {
        for (int i = 0; i < file->BlockCount(); ++i) {
            // The key holds the graph id in bits 22 to 30 and the block number in bits 16 to 21,
            // with the low 16 bits zero: graph 3, block 5 gives 0xC50000.
            const uint32_t key = (id & 0x1FF) << 22 | (file->Entry(i).number & 0x3F) << 16;
            // A block that cannot be had is only counted, so one bad block does not end the run.
            if (cache.GetBlock(key).Block() == nullptr) ++failed;
        }
    }
    const GraphCacheStatistics s = cache.GetStatistics();
    Append(out,
           "cache: %d blocks cached, %d flag blocks cached, %d bytes used, %d block loads, "
           "%d block evictions, %d flag loads, %d flag evictions, %d blocks unreadable\n",
           s.blocksCached, s.flagBlocksCached, s.memoryUsed, s.blockLoads, s.blockEvictions,
           s.flagLoads, s.flagEvictions, failed);
    return out;
}
