#include "routing/TrafficDetailFile.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace {

// What one compressed chunk of a key index may take at most.
constexpr size_t kChunkBytes = 16384;

}  // namespace

int TrafficDetailFile::Open(const std::string& path, uint32_t graphMapId) {
    Close();
    if (int rc = CheckDetailHeader(path, graphMapId, header_, file_); rc != 0) {
        file_.Close();
        return rc;
    }
    classes_.resize(header_.classes);
    const int n = static_cast<int>(classes_.size());
    if (file_.ReadAt(DetailHeader::kSize, classes_.data(), n) != n) {
        Close();
        return kTrafficBadHeader;
    }
    return 0;
}

void TrafficDetailFile::Close() {
    keys_.Reset();
    keysAt_ = 0;
    classes_.clear();
    file_.Close();
}

bool TrafficDetailFile::ReadBytes(uint64_t offset, void* out, size_t n) {
    // The key index maps the file anyway: the table word, the length and the
    // payload are copied from the mapping, without a system call each.
    const uint8_t* mapped = file_.MappedBytes();
    const size_t mappedSize = file_.MappedSize();
    if (mapped != nullptr && offset <= mappedSize && n <= mappedSize - offset) {
        std::memcpy(out, mapped + offset, n);
        return true;
    }
    return file_.ReadAt(static_cast<int64_t>(offset), out, static_cast<int>(n)) ==
           static_cast<int>(n);
}

bool TrafficDetailFile::Find(const TrafficObjectId& id, uint32_t& offset, uint16_t& length) {
    if (!file_.IsOpen()) return false;
    int q = -1;
    for (size_t i = 0; i < classes_.size(); ++i) {
        if (classes_[i] == id.Class()) {
            q = static_cast<int>(i);
            break;
        }
    }
    if (q < 0) return false;
    // The table entry of level v is at 40 + C + (v + q * L) * 4: levels count
    // from 1, behind the block sum.
    const uint64_t c = classes_.size();
    const uint64_t slot =
        DetailHeader::kSize + c + (uint64_t(id.Level()) + uint64_t(q) * header_.levels) * 4;
    uint8_t word[4];
    if (!ReadBytes(slot, word, 4)) return false;
    const uint32_t start = ReadLe32(word);
    if (!keys_.IsOpen() || keysAt_ != start) {
        if (inflate_.empty()) {
            inflate_.resize(KeyIndex::kInflateBytes);
            chunk_.resize(kChunkBytes);
        }
        keysAt_ = 0;
        if (keys_.Open(&file_, start, inflate_.data(), inflate_.size(), chunk_.data(),
                       chunk_.size()) != 1) {
            keys_.Reset();
            return false;
        }
        keysAt_ = start;
    }
    const uint64_t at = keys_.Lookup(id.Key(), false);
    const uint64_t size = file_.GetSize();
    if (at < header_.IndexTable() || at > size) return false;
    uint8_t lengthBytes[2];
    if (!ReadBytes(at, lengthBytes, 2)) return false;
    const uint16_t n = ReadLe16(lengthBytes);
    // The payload must lie inside the file, whatever its length field says.
    if (n == 0 || at + 2 + n > size) return false;
    offset = static_cast<uint32_t>(at);
    length = n;
    return true;
}

bool TrafficDetailFile::Read(uint32_t offset, uint16_t length, std::vector<uint8_t>& out) {
    out.resize(length);
    TrafficPayload directory;
    if (!file_.IsOpen() || !ReadBytes(uint64_t(offset) + 2, out.data(), length) ||
        !directory.Parse(out.data(), out.size())) {
        out.clear();
        return false;
    }
    return true;
}
