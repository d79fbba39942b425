/*
 * Joins a prefix, the table's offset and byte size, the bodies and then the table itself, whose
 * entries the caller's function appends.
 */
#include "tools/HeaderTableWriter.h"

#include "base/ByteOrder.h"

std::vector<uint8_t> BuildHeaderTableFile(
    std::vector<uint8_t> prefix, const std::vector<std::string_view>& bodies, size_t entryBytes,
    const std::function<void(std::vector<uint8_t>& out, size_t i, uint32_t offset)>& appendEntry) {
    std::vector<uint8_t> out = std::move(prefix);
    // The 8 bytes are the two fields below: a 20-byte prefix and bodies of 5 and 7 bytes put the
    // table at 40.
    size_t table = out.size() + 8;
    for (std::string_view body : bodies) table += body.size();
    AppendLe32(out, static_cast<uint32_t>(table));
    AppendLe32(out, static_cast<uint32_t>(bodies.size() * entryBytes));
    std::vector<uint32_t> offsets;
    for (std::string_view body : bodies) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    for (size_t i = 0; i < bodies.size(); ++i) appendEntry(out, i, offsets[i]);
    return out;
}
