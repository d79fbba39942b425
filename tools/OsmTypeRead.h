// A read of some kinds of objects of an OpenStreetMap file, for the map
// compiler's reads of the ways or the relations alone.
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
// The skipped file is passed through a pipe that a thread of this object
// fills while the reader reads; the object is used from one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <osmium/io/reader.hpp>
#include <osmium/osm/entity_bits.hpp>
#include <string>
#include <thread>

class OsmTypeRead {
public:
    // A reader of `types` of the file at `path`, without the objects'
    // versions, times and authors. Throws what osmium::io::Reader throws for
    // the file (cannot open, and so on), and osmium::pbf_error at once for
    // a PBF block whose header names no type (libosmium would take it for
    // the type it expects); other damage throws as the blocks are read.
    OsmTypeRead(const std::string& path, osmium::osm_entity_bits::type types);
    ~OsmTypeRead();
    OsmTypeRead(const OsmTypeRead&) = delete;
    OsmTypeRead& operator=(const OsmTypeRead&) = delete;

    osmium::io::Reader& Reader() { return *reader_; }
    // Bytes of the file left unread: 0 when it is read whole.
    uint64_t Skipped() const { return skipped_; }

private:
    void Feed(int file, uint64_t headerEnd, uint64_t start, uint64_t end, int pipe);

    uint64_t skipped_ = 0;
    // Set by the destructor, so that a feeding thread whose reader stopped
    // reading early does not wait on the pipe for ever.
    std::atomic<bool> stop_{false};
    std::thread feeder_;
    std::optional<osmium::io::Reader> reader_;
};
