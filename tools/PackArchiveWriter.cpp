#include "tools/PackArchiveWriter.h"

#include <algorithm>

#include "base/ByteOrder.h"

PackArchiveWriter::PackArchiveWriter(uint8_t major, uint8_t minor) : major_(major), minor_(minor) {}

void PackArchiveWriter::Add(std::string_view name, std::string_view bytes) {
    members_.push_back({std::string(name.substr(0, 119)), std::string(bytes)});
}

void PackArchiveWriter::Add(std::string_view name, const std::vector<uint8_t>& bytes) {
    Add(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> PackArchiveWriter::Build() const {
    std::vector<uint8_t> out = {'P', 'A', 'C', 'K', major_, minor_};
    out.resize(14, 0);
    size_t offset = 22;
    for (const Member& m : members_) offset += m.bytes.size();
    AppendLe32(out, static_cast<uint32_t>(offset));
    AppendLe32(out, static_cast<uint32_t>(members_.size() * 128));
    std::vector<uint32_t> offsets;
    for (const Member& m : members_) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), m.bytes.begin(), m.bytes.end());
    }
    for (size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        const size_t start = out.size();
        out.insert(out.end(), m.name.begin(), m.name.end());
        out.resize(start + 120, 0);
        AppendLe32(out, offsets[i]);
        AppendLe32(out, static_cast<uint32_t>(m.bytes.size()));
    }
    return out;
}

int PackArchiveWriter::Save(const std::string& devicePath) const {
    return SaveBytes(devicePath, Build());
}
