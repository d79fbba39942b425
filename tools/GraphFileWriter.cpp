/*
 * Builds a graph block file in memory as a zeroed header, a chunk directory and the packed block
 * parts, in that order. Packing comes first because the directory records stored sizes and the
 * offsets that follow from them. The header's fields are then stored at positions that partly
 * depend on the file kind, and the two sums are computed last, over what is in place by then.
 * Saving only adds writing the finished bytes to a path, while resealing also works alone on a
 * buffer whose fields were changed.
 */
#include "tools/GraphFileWriter.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "mapdata/ContainerHeader.h"

namespace {

std::vector<uint8_t> Pack(const std::vector<uint8_t>& bytes, const GraphFileOptions& options) {
    if (options.method != kGraphMethodZlib) return bytes;
    // compressBound gives zlib's worst case, so the buffer is large enough; compress2 then lowers
    // `size` to the bytes really written. Even an empty part becomes a short, non-empty stream.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                  options.zlibLevel) != Z_OK) {
        throw std::runtime_error("compress failed");
    }
    packed.resize(size);
    return packed;
}

void AppendRect(std::vector<uint8_t>& out, const Rect& r) {
    for (int32_t v : {r.x0, r.y0, r.x1, r.y1}) AppendLe32(out, static_cast<uint32_t>(v));
}

void AppendChunk(std::vector<uint8_t>& directory, const std::string& tag,
                 const std::vector<uint8_t>& data) {
    if (tag.size() != 2) throw std::invalid_argument("chunk tags have two characters");
    // A data file's entry takes 40 bytes, so one "SI" chunk holds at most 819 blocks (32760
    // bytes); the 16-byte entries of the other kinds allow 2047.
    if (data.size() > 0x7FFF) throw std::invalid_argument("chunk longer than 32767 bytes");
    directory.insert(directory.end(), tag.begin(), tag.end());
    AppendLe16(directory, static_cast<uint16_t>(data.size()));
    directory.insert(directory.end(), data.begin(), data.end());
}

}  // namespace

std::vector<uint8_t> WriteGraphFile(const GraphFileOptions& options,
                                    const std::vector<GraphWriterBlock>& blocks) {
    const GraphFileLayout& layout = GraphLayout(options.kind);
    const bool data = options.kind == GraphFileKind::kData;

    std::vector<std::vector<uint8_t>> firsts, seconds;
    for (const GraphWriterBlock& b : blocks) {
        if (!data && !b.second.empty()) {
            throw std::invalid_argument("only graph data blocks have a second part");
        }
        firsts.push_back(Pack(b.first, options));
        // Other kinds get an empty vector here, so that `seconds[i]` exists for every block and
        // adds nothing to its size.
        seconds.push_back(data ? Pack(b.second, options) : std::vector<uint8_t>{});
    }

    // The directory's size does not depend on the offsets, so it is laid out
    // once with the offsets filled in from its length.
    auto directoryWith = [&](uint32_t firstBlockAt) {
        std::vector<uint8_t> si;
        uint32_t at = firstBlockAt;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const GraphWriterBlock& b = blocks[i];
            AppendLe32(si, b.number);
            AppendLe32(si, at);
            const auto storedFirst = static_cast<uint32_t>(firsts[i].size());
            const auto storedTotal = storedFirst + static_cast<uint32_t>(seconds[i].size());
            // The totals include the first part: parts stored in 100 and 40 bytes give 100 and
            // 140, and the next block starts 140 bytes further on.
            if (data) {
                AppendLe32(si, storedFirst);
                AppendLe32(si, static_cast<uint32_t>(b.first.size()));
                AppendLe32(si, storedTotal);
                AppendLe32(si, static_cast<uint32_t>(b.first.size() + b.second.size()));
                AppendRect(si, b.bounds);
            } else {
                // These kinds put the unpacked size before the stored one, the reverse of a data
                // entry.
                AppendLe32(si, static_cast<uint32_t>(b.first.size()));
                AppendLe32(si, storedFirst);
            }
            at += storedTotal;
        }
        std::vector<uint8_t> directory;
        for (const std::string& tag : options.chunkOrder) {
            if (tag == "SI") {
                AppendChunk(directory, tag, si);
            } else if (tag == "CP") {
                AppendChunk(directory, tag, {options.method});
            } else {
                // An extra chunk is written only if its tag is listed in `chunkOrder`; several
                // with one tag all go in, in their own order. A listed tag without a match adds
                // nothing.
                for (const GraphChunk& c : options.extraChunks) {
                    if (c.tag == tag) AppendChunk(directory, c.tag, c.data);
                }
            }
        }
        return directory;
    };
    // The first pass only measures. Two data blocks with the default chunks give 4 + 80 bytes for
    // "SI" and 4 + 1 for "CP", so the first block lies 89 bytes after the header.
    const size_t directoryBytes = directoryWith(0).size();
    const std::vector<uint8_t> directory =
        directoryWith(static_cast<uint32_t>(layout.headerBytes + directoryBytes));

    std::vector<uint8_t> out(layout.headerBytes, 0);
    StoreLe32(out.data() + 28, options.graphId);
    uint32_t count = static_cast<uint32_t>(blocks.size());
    if (data) {
        StoreLe32(out.data() + 24, options.formatCode);
        int32_t bounds[4] = {options.bounds.x0, options.bounds.y0, options.bounds.x1,
                             options.bounds.y1};
        for (int i = 0; i < 4; ++i)
            StoreLe32(out.data() + 32 + 4 * i, static_cast<uint32_t>(bounds[i]));
    }
    StoreLe32(out.data() + layout.countAt, count);
    StoreLe32(out.data() + layout.directoryLengthAt, static_cast<uint32_t>(directory.size()));
    out.insert(out.end(), directory.begin(), directory.end());
    for (size_t i = 0; i < blocks.size(); ++i) {
        out.insert(out.end(), firsts[i].begin(), firsts[i].end());
        out.insert(out.end(), seconds[i].begin(), seconds[i].end());
    }
    WriteContainerHeader(out.data(), layout.magic, 0x30000u | options.minor);
    // Must stay last, because the sums cover the header fields and the directory stored above.
    ResealGraphFile(out, options.kind);
    return out;
}

bool SaveGraphFile(const std::string& devicePath, const GraphFileOptions& options,
                   const std::vector<GraphWriterBlock>& blocks) {
    // Exceptions for bad options or failed packing pass through to the caller; false stands for a
    // failed write alone.
    const std::vector<uint8_t> bytes = WriteGraphFile(options, blocks);
    return WriteWholeFile(devicePath, bytes.data(), bytes.size()) == File::kOk;
}

void ResealGraphFile(std::vector<uint8_t>& bytes, GraphFileKind kind) {
    const GraphFileLayout& layout = GraphLayout(kind);
    if (bytes.size() < layout.headerBytes) throw std::invalid_argument("shorter than a header");
    // Covers bytes 0 to 19 and is stored right behind them, so it does not include itself.
    StoreLe32(bytes.data() + 20, HeaderChecksum(bytes.data(), 0, 20));
    // A length patched beyond the file sums what there is.
    const uint64_t directoryEnd = std::min<uint64_t>(
        layout.headerBytes + uint64_t{ReadLe32(bytes.data() + layout.directoryLengthAt)},
        bytes.size());
    // Two ranges are summed and added: the header fields up to this sum's own position, and the
    // directory.
    StoreLe32(bytes.data() + layout.directorySumAt,
              HeaderChecksum(bytes.data(), ContainerHeader::kSize, layout.directorySumAt) +
                  HeaderChecksum(bytes.data(), layout.headerBytes, directoryEnd));
}
