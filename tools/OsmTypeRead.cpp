#include "tools/OsmTypeRead.h"

#include <dirent.h>
#include <expat.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <osmium/io/compression.hpp>
#include <osmium/io/pbf_input.hpp>
#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The PBF format's bounds: a block header of at most 64 KiB, a block of at
// most 32 MiB packed or unpacked.
constexpr uint32_t kMostHeaderBytes = 64 * 1024;
constexpr uint32_t kMostBlockBytes = 32 * 1024 * 1024;

// What the first group of a block of objects holds, in the order a sorted
// file holds them.
enum Kind : int { kNodes = 0, kWays = 1, kRelations = 2, kOther = 3, kUnknown = 4 };

struct Block {
    uint64_t offset = 0;  // of its length prefix
    uint64_t data = 0;    // of its packed bytes
    uint32_t size = 0;    // of its packed bytes
};

std::string_view View(protozero::data_view bytes) { return {bytes.data(), bytes.size()}; }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool ReadAt(int fd, uint64_t offset, char* out, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = pread(fd, out, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        offset += static_cast<uint64_t>(n);
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

enum class Framing { kClean, kBroken, kUntyped };

// The file's blocks in order, the header block first: kClean where the
// framing reads cleanly to the end of the file, kUntyped where a block's
// header up to then names no type, else kBroken.
Framing FrameBlocks(int fd, uint64_t fileBytes, std::vector<Block>& blocks) {
    uint64_t at = 0;
    std::string header;
    while (at < fileBytes) {
        unsigned char prefix[4];
        if (fileBytes - at < 4 || !ReadAt(fd, at, reinterpret_cast<char*>(prefix), 4))
            return Framing::kBroken;
        const uint32_t headerBytes = uint32_t{prefix[0]} << 24 | uint32_t{prefix[1]} << 16 |
                                     uint32_t{prefix[2]} << 8 | prefix[3];
        if (headerBytes == 0 || headerBytes > kMostHeaderBytes || fileBytes - at - 4 < headerBytes)
            return Framing::kBroken;
        header.resize(headerBytes);
        if (!ReadAt(fd, at + 4, header.data(), headerBytes)) return Framing::kBroken;
        std::optional<std::string_view> type;
        int64_t dataBytes = -1;
        try {
            protozero::pbf_reader fields{header};
            while (fields.next()) {
                if (fields.tag() == 1 &&
                    fields.wire_type() == protozero::pbf_wire_type::length_delimited) {
                    type = View(fields.get_view());
                } else if (fields.tag() == 3 &&
                           fields.wire_type() == protozero::pbf_wire_type::varint) {
                    dataBytes = fields.get_int32();
                } else {
                    fields.skip();
                }
            }
        } catch (const protozero::exception&) {
            return Framing::kBroken;
        }
        if (!type) return Framing::kUntyped;
        const bool first = blocks.empty();
        if (*type != (first ? "OSMHeader" : "OSMData") || dataBytes < 0 ||
            dataBytes > kMostBlockBytes || fileBytes - at - 4 - headerBytes < uint64_t(dataBytes))
            return Framing::kBroken;
        const uint64_t data = at + 4 + headerBytes;
        blocks.push_back({at, data, static_cast<uint32_t>(dataBytes)});
        at = data + static_cast<uint64_t>(dataBytes);
    }
    return blocks.size() >= 2 ? Framing::kClean : Framing::kBroken;
}

// A block's bytes unpacked; false for a compression other than zlib (or
// none) or bytes that do not unpack to the size they give.
bool Unpack(int fd, const Block& block, std::string& out) {
    std::string packed(block.size, '\0');
    if (!ReadAt(fd, block.data, packed.data(), packed.size())) return false;
    std::string_view raw, zlibData;
    int64_t rawBytes = -1;
    try {
        protozero::pbf_reader fields{packed};
        while (fields.next()) {
            const bool bytes = fields.wire_type() == protozero::pbf_wire_type::length_delimited;
            if (fields.tag() == 1 && bytes) {
                raw = View(fields.get_view());
            } else if (fields.tag() == 2 &&
                       fields.wire_type() == protozero::pbf_wire_type::varint) {
                rawBytes = fields.get_int32();
            } else if (fields.tag() == 3 && bytes) {
                zlibData = View(fields.get_view());
            } else if (fields.tag() >= 4 && fields.tag() <= 7) {
                return false;  // lzma, bzip2, lz4, zstd: left to the reader
            } else {
                fields.skip();
            }
        }
    } catch (const protozero::exception&) {
        return false;
    }
    if (zlibData.empty()) {
        out.assign(raw);
        return !raw.empty();
    }
    if (rawBytes <= 0 || rawBytes > kMostBlockBytes) return false;
    out.resize(static_cast<size_t>(rawBytes));
    uLongf unpacked = static_cast<uLongf>(rawBytes);
    return uncompress(reinterpret_cast<Bytef*>(out.data()), &unpacked,
                      reinterpret_cast<const Bytef*>(zlibData.data()),
                      static_cast<uLong>(zlibData.size())) == Z_OK &&
           unpacked == static_cast<uLongf>(rawBytes);
}

// Whether the header block says the objects are sorted by type, then id.
bool SortedByType(const std::string& header) {
    try {
        protozero::pbf_reader fields{header};
        while (fields.next()) {
            // Required or optional features.
            if ((fields.tag() == 4 || fields.tag() == 5) &&
                fields.wire_type() == protozero::pbf_wire_type::length_delimited) {
                if (View(fields.get_view()) == "Sort.Type_then_ID") return true;
            } else {
                fields.skip();
            }
        }
    } catch (const protozero::exception&) {
    }
    return false;
}

Kind FirstKind(const std::string& block) {
    try {
        protozero::pbf_reader fields{block};
        while (fields.next(2, protozero::pbf_wire_type::length_delimited)) {
            protozero::pbf_reader group = fields.get_message();
            if (!group.next()) continue;
            switch (group.tag()) {
                case 1:  // nodes
                case 2:  // dense nodes
                    return kNodes;
                case 3:
                    return kWays;
                case 4:
                    return kRelations;
                default:
                    return kOther;
            }
        }
    } catch (const protozero::exception&) {
    }
    return kUnknown;
}

// Where a read of `types` must start: the offset of the first block that may
// hold one, or 0 to read the whole file (always, unless the read is as
// stored). Throws the reader's error for a block whose header names no type:
// libosmium takes a missing type for the one it expects, comparing it
// through a null pointer.
uint64_t StartOfRead(int fd, uint64_t fileBytes, osmium::osm_entity_bits::type types,
                     OsmReadOrder order, uint64_t& headerEnd) {
    std::vector<Block> blocks;
    std::string unpacked;
    const Framing framing = FrameBlocks(fd, fileBytes, blocks);
    if (framing == Framing::kUntyped) {
        throw osmium::pbf_error{
            "blob does not have expected type (OSMHeader in first blob, OSMData in following "
            "blobs)"};
    }
    Kind wanted;
    if ((types & osmium::osm_entity_bits::node) != 0) return 0;
    if ((types & osmium::osm_entity_bits::way) != 0) {
        wanted = kWays;
    } else if ((types & osmium::osm_entity_bits::relation) != 0) {
        wanted = kRelations;
    } else {
        return 0;
    }
    if (order != OsmReadOrder::kAsStored || framing != Framing::kClean ||
        !Unpack(fd, blocks[0], unpacked) || !SortedByType(unpacked)) {
        return 0;
    }
    // The first block of objects that begins with a wanted kind or a later
    // one: the kinds the blocks begin with never fall in a sorted file. The
    // block before it may end with wanted objects.
    size_t low = 1, high = blocks.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (!Unpack(fd, blocks[mid], unpacked)) return 0;
        const Kind kind = FirstKind(unpacked);
        if (kind == kUnknown) return 0;
        if (kind >= wanted) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    const size_t first = low > 1 ? low - 1 : 1;
    headerEnd = blocks[0].data + blocks[0].size;
    return blocks[first].offset;
}

// The process's open descriptors.
std::vector<int> HeldDescriptors() {
    std::vector<int> held;
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) return held;
    while (const dirent* entry = readdir(listing)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd != dirfd(listing)) {
            held.push_back(static_cast<int>(fd));
        }
    }
    closedir(listing);
    std::sort(held.begin(), held.end());
    return held;
}

// Whether the descriptor is open on `file`. By its name under /proc rather
// than by the descriptor itself, which the reader's thread may be closing.
bool SameFile(int fd, const struct stat& file) {
    struct stat about {};
    return stat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &about) == 0 &&
           about.st_dev == file.st_dev && about.st_ino == file.st_ino;
}

}  // namespace

bool CheckOsmCoordinates(const std::string& path, std::string& error) {
    const osmium::io::File file{path};
    if (file.format() != osmium::io::file_format::xml) return true;
    struct Scan {
        XML_Parser parser = nullptr;
        std::string outOfRange;
    } scan;
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser{XML_ParserCreate(nullptr),
                                                                         XML_ParserFree};
    if (!parser) throw std::bad_alloc();
    scan.parser = parser.get();
    XML_SetUserData(parser.get(), &scan);
    XML_SetStartElementHandler(
        parser.get(), [](void* data, const XML_Char*, const XML_Char** attributes) {
            auto& scan = *static_cast<Scan*>(data);
            for (; attributes[0] != nullptr; attributes += 2) {
                static constexpr const char* kNames[] = {"lat",     "lon",    "minlat",  "minlon",
                                                         "maxlat",  "maxlon", "min_lat", "min_lon",
                                                         "max_lat", "max_lon"};
                const char* value = attributes[1];
                if (std::strpbrk(value, "eE") == nullptr ||
                    std::none_of(std::begin(kNames), std::end(kNames), [&](const char* name) {
                        return std::strcmp(name, attributes[0]) == 0;
                    }))
                    continue;
                // In range, the count stays far below 2^63.
                const double degrees = std::strtod(value, nullptr);
                if (std::isfinite(degrees) && std::fabs(degrees) < 1000) continue;
                scan.outOfRange = value;
                XML_StopParser(scan.parser, XML_FALSE);
                return;
            }
        });
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // the reader says why
    try {
        const std::unique_ptr<osmium::io::Decompressor> input =
            osmium::io::CompressionFactory::instance().create_decompressor(file.compression(), fd);
        for (std::string chunk = input->read(); !chunk.empty(); chunk = input->read()) {
            if (XML_Parse(parser.get(), chunk.data(), static_cast<int>(chunk.size()), XML_FALSE) !=
                XML_STATUS_OK) {
                break;  // the reader says what else is wrong with it
            }
        }
        input->close();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // The reader says what is wrong with it.
    }
    if (scan.outOfRange.empty()) return true;
    error = "wrong format for coordinate: '" + scan.outOfRange + "'";
    return false;
}

OsmTypeRead::OsmTypeRead(const std::string& path, osmium::osm_entity_bits::type types,
                         OsmReadOrder order, osmium::io::read_meta meta)
    : path_(path), order_(order), meta_(meta) {
    if (order == OsmReadOrder::kByKind) {
        for (const auto kind : {osmium::osm_entity_bits::node, osmium::osm_entity_bits::way,
                                osmium::osm_entity_bits::relation}) {
            if ((types & kind) != 0) passes_.push_back(kind);
        }
    }
    if (passes_.empty()) passes_.push_back(types);
    FileDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat about {};
    uint64_t headerEnd = 0, start = 0;
    if (file.Get() >= 0 && fstat(file.Get(), &about) == 0 && S_ISREG(about.st_mode) &&
        osmium::io::File{path}.format() == osmium::io::file_format::pbf) {
        fileBytes_ = static_cast<uint64_t>(about.st_size);
        start = StartOfRead(file.Get(), fileBytes_, types, order, headerEnd);
        file_ = file.Release();
    }
    if (start <= headerEnd) headerEnd = start = 0;
    try {
        Open(passes_[0], headerEnd, start);
    } catch (...) {
        Close();
        if (file_ >= 0) close(file_);
        throw;
    }
}

OsmTypeRead::~OsmTypeRead() {
    Close();
    if (file_ >= 0) close(file_);
}

void OsmTypeRead::Open(osmium::osm_entity_bits::type types, uint64_t headerEnd, uint64_t start) {
    int ends[2];
    const bool piped = file_ >= 0 && start > headerEnd && pipe2(ends, O_CLOEXEC) == 0;
    FileDescriptor out{piped ? ends[0] : -1};
    osmium::io::File file{path_};
    skipped_ = 0;
    if (piped) {
        // The feeding thread waits on a full pipe with poll, so that it can
        // see Close's stop.
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        skipped_ = start - headerEnd;
        feeder_ = std::thread(&OsmTypeRead::Feed, this, headerEnd, start, ends[1]);
        // The reader opens the pipe afresh; once it has, this end goes, so
        // that the feeder learns when the reader stops reading.
        file = osmium::io::File{"/dev/fd/" + std::to_string(out.Get()), "pbf"};
    }
    // The descriptor the reader opens of the PBF file or the pipe: the one
    // new since before with what it was given behind it (nothing else of
    // this process opens either meanwhile).
    struct stat given {};
    const bool noted = file_ >= 0 && fstat(piped ? out.Get() : file_, &given) == 0;
    const std::vector<int> before = noted ? HeldDescriptors() : std::vector<int>{};
    reader_.emplace(file, types, meta_);
    if (noted) {
        readerFile_ = given;
        for (const int fd : HeldDescriptors()) {
            if (!std::binary_search(before.begin(), before.end(), fd) && SameFile(fd, given)) {
                readerDescriptor_ = fd;
            }
        }
    }
    readerNoted_ = true;
}

void OsmTypeRead::Close() {
    reader_.reset();
    stop_ = true;
    if (feeder_.joinable()) feeder_.join();
    stop_ = false;
    readerNoted_ = false;
    // Left open where the read failed.
    if (readerDescriptor_ >= 0 && SameFile(readerDescriptor_, readerFile_)) {
        close(readerDescriptor_);
    }
    readerDescriptor_ = -1;
}

void OsmTypeRead::Follows(osmium::item_type type) {
    static constexpr const char* kNames[] = {"", "node", "way", "relation"};
    int kind = 0;
    switch (type) {
        case osmium::item_type::node:
            kind = 1;
            break;
        case osmium::item_type::way:
            kind = 2;
            break;
        case osmium::item_type::relation:
            kind = 3;
            break;
        default:
            return;
    }
    if (kind < latestKind_) {
        throw OsmObjectsOutOfOrder(
            std::string("a ") + kNames[kind] + " after a " + kNames[latestKind_],
            reader_->header().get("sorting") == "Type_then_ID");
    }
    latestKind_ = kind;
}

void OsmTypeRead::Feed(uint64_t headerEnd, uint64_t start, int pipe) {
    // A reader that stops early closes the pipe: the write fails rather than
    // ending the process.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    std::vector<char> chunk(1 << 20);
    auto copy = [&](uint64_t from, uint64_t to) {
        while (from < to) {
            const size_t bytes = static_cast<size_t>(std::min<uint64_t>(to - from, chunk.size()));
            if (!ReadAt(file_, from, chunk.data(), bytes)) return false;
            for (size_t done = 0; done < bytes;) {
                const ssize_t n = write(pipe, chunk.data() + done, bytes - done);
                if (n > 0) {
                    done += static_cast<size_t>(n);
                    continue;
                }
                if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
                if (stop_) return false;
                pollfd ready{pipe, POLLOUT, 0};
                poll(&ready, 1, 100);
            }
            from += bytes;
        }
        return true;
    };
    if (copy(0, headerEnd)) copy(start, fileBytes_);
    // A short feed is written before the reader has opened the pipe. Closed
    // then, this end's number could be the one the reader's open takes, and
    // as it was open before, the reader's descriptor would not be told
    // from those of the process.
    while (!readerNoted_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    close(pipe);
}
