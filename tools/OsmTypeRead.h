// A read of some kinds of objects of an OpenStreetMap file for the map
// compiler, handed to its handlers in the order of their kinds.
//
// A PBF file sorted by type (its header says "Sort.Type_then_ID", as
// extracts do) holds its nodes, then its ways, then its relations, in
// blocks that are each compressed on their own, and a reader has to unpack
// a block to see what it holds. Its relations lie in the last few blocks of
// the file, yet a read of the relations alone unpacks every block of nodes
// and ways to skip them: half the processor time of a read of everything.
// Here such a read passes the reader the file's header block and the blocks
// from the one before the first block that begins with a wanted kind, found
// by unpacking a few blocks in a binary search; the blocks before it hold
// nothing wanted. Any other file (not PBF, not sorted, compressed other than
// with zlib, damaged framing) is read whole, so the reader sees what it
// would have seen and reports the same errors.
//
// The compile takes the ways' node locations as the file passes, so it
// needs every node before the first way, and a header that says the file is
// sorted only promises it. A read as stored therefore stops at the first
// object of a kind that comes after a later kind (a node after a way) with
// OsmObjectsOutOfOrder; the caller then reads such a file by kind: the whole
// file once for each kind, nodes first, no block left out. Ids out of order
// within a kind are passed on as they come (the compile's areas assembler,
// libosmium's, refuses ways out of id order itself).
//
// The skipped file is passed through a pipe that a thread of this object
// fills while the reader reads (libosmium reads a file or a whole in-memory
// buffer, and it removes each block from the front of a buffer, which at
// tens of MB costs more than it saves). libosmium's PBF reader closes the
// descriptor it opened of the file or the pipe only when it reads to the
// end cleanly; after a failed read it would be left open, one for each
// failed read, so it is closed here once the reader is gone. Used from one
// thread.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <osmium/io/reader.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm/entity_bits.hpp>
#include <osmium/visitor.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/OsmReadOrder.h"

// libosmium turns a coordinate written with an exponent into a 64-bit count
// of 10^-8 degrees before it checks its range: one far out of it ("7.E900")
// overflows the count (undefined behaviour) before it is refused. Whether
// the OSM XML file at `path` (any other file: true) is free of such a
// coordinate; false with libosmium's own words in `error` ("wrong format for
// coordinate: '7.E900'"). An XML parse of its own, so that a caller that
// reads the file several times checks it once; other damage is left to the
// reader.
bool CheckOsmCoordinates(const std::string& path, std::string& error);

class OsmTypeRead {
public:
    // A reader of `types` of the file at `path`, without the objects'
    // versions, times and authors unless `meta` asks for them. Throws what osmium::io::Reader throws for
    // the file (cannot open, and so on), and osmium::pbf_error at once for
    // a PBF block whose header names no type (libosmium would take it for
    // the type it expects, comparing it through a null pointer); other
    // damage throws as the blocks are read. A caller checks an OSM XML file
    // with CheckOsmCoordinates first.
    OsmTypeRead(const std::string& path, osmium::osm_entity_bits::type types,
                OsmReadOrder order = OsmReadOrder::kAsStored,
                osmium::io::read_meta meta = osmium::io::read_meta::no);
    ~OsmTypeRead();
    OsmTypeRead(const OsmTypeRead&) = delete;
    OsmTypeRead& operator=(const OsmTypeRead&) = delete;

    // The file's header; before Apply.
    osmium::io::Header Header() { return reader_->header(); }

    // Hands every object read to the osmium handlers, in the read's order,
    // and flushes them once at the end; throws the reader's error, a
    // handler's, or OsmObjectsOutOfOrder. Once only.
    template <typename... Handlers>
    void Apply(Handlers&&... handlers) {
        ReadBuffers([&](osmium::memory::Buffer& buffer) {
            for (osmium::OSMEntity& entity : buffer) {
                if (order_ == OsmReadOrder::kAsStored) Follows(entity.type());
                osmium::apply_item(entity, handlers...);
            }
        });
        osmium::apply_flush(handlers...);
    }

    // Hands each of the reader's buffers to `take` (called with an
    // osmium::memory::Buffer&&) in the read's order, its order checked
    // first as Apply checks it: a caller that keeps the objects keeps the
    // buffers they came in rather than copies. Throws as Apply does. Once
    // only.
    template <typename Take>
    void ApplyBuffers(Take&& take) {
        ReadBuffers([&](osmium::memory::Buffer& buffer) {
            if (order_ == OsmReadOrder::kAsStored) {
                for (const osmium::OSMEntity& entity : buffer) Follows(entity.type());
            }
            take(std::move(buffer));
        });
    }

    // Bytes of the file left unread: 0 when it is read whole.
    uint64_t Skipped() const { return skipped_; }

private:
    template <typename Each>
    void ReadBuffers(Each&& each) {
        for (size_t pass = 0; pass < passes_.size(); ++pass) {
            if (pass > 0) Open(passes_[pass], 0, 0);
            while (osmium::memory::Buffer buffer = reader_->read()) each(buffer);
            Close();
        }
    }

    void Open(osmium::osm_entity_bits::type types, uint64_t headerEnd, uint64_t start);
    void Close();
    void Follows(osmium::item_type type);
    void Feed(uint64_t headerEnd, uint64_t start, int pipe);

    std::string path_;
    OsmReadOrder order_;
    osmium::io::read_meta meta_;
    std::vector<osmium::osm_entity_bits::type> passes_;
    int file_ = -1;  // a PBF file's, while the object lives
    uint64_t fileBytes_ = 0;
    uint64_t skipped_ = 0;
    int latestKind_ = 0;
    // The descriptor the open read's reader opened, and what it opened, to
    // close it where the reader left it open.
    int readerDescriptor_ = -1;
    struct stat readerFile_ {};
    // Set by Close, so that a feeding thread whose reader stopped reading
    // early does not wait on the pipe for ever.
    std::atomic<bool> stop_{false};
    // Set once Open has noted the reader's descriptor: the feeding thread
    // keeps its end of the pipe open until then.
    std::atomic<bool> readerNoted_{false};
    std::thread feeder_;
    std::optional<osmium::io::Reader> reader_;
};
