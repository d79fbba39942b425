/*
 * Collects named members in memory and lays them out only on request: Add copies the name and
 * bytes, Build turns the copies into a new byte vector, and Save writes that vector to a device
 * path. Build leaves the members as they are, so more can be added and the archive built again.
 */
#include "tools/PackArchiveWriter.h"

#include <algorithm>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "tools/HeaderTableWriter.h"

PackArchiveWriter::PackArchiveWriter(uint8_t major, uint8_t minor) : major_(major), minor_(minor) {}

void PackArchiveWriter::Add(std::string_view name, std::string_view bytes) {
    // The cut at 119 leaves at least one zero byte in the 120-byte name field.
    members_.push_back({std::string(name.substr(0, 119)), std::string(bytes)});
}

void PackArchiveWriter::Add(std::string_view name, const std::vector<uint8_t>& bytes) {
    Add(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> PackArchiveWriter::Build() const {
    std::vector<uint8_t> header = {'P', 'A', 'C', 'K', major_, minor_};
    header.resize(14, 0);
    std::vector<std::string_view> bodies;
    for (const Member& m : members_) bodies.push_back(m.bytes);
    return BuildHeaderTableFile(std::move(header), bodies, 128,
                                [&](std::vector<uint8_t>& out, size_t i, uint32_t offset) {
                                    const Member& m = members_[i];
                                    const size_t start = out.size();
                                    out.insert(out.end(), m.name.begin(), m.name.end());
                                    // Pads from the entry's own start, since out may already hold
                                    // earlier data: a 5-byte name gets 115 zeros, and the two
                                    // 32-bit values complete the 128 bytes.
                                    out.resize(start + 120, 0);
                                    AppendLe32(out, offset);
                                    AppendLe32(out, static_cast<uint32_t>(m.bytes.size()));
                                });
}

int PackArchiveWriter::Save(const std::string& devicePath) const {
    const std::vector<uint8_t> bytes = Build();
    return WriteWholeFile(devicePath, bytes.data(), bytes.size());
}
