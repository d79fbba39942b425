/*
 * Serves named members out of one archive file that stays open between calls. Open turns the raw
 * directory into a vector of entries plus an index from name to position, and both ReadMember and
 * SelectMember look names up through that index. ReadMember allocates the buffer itself, while
 * SelectMember stores a place in the file from which ReadSelected later fills the caller's buffer.
 */
#include "base/PackArchive.h"

#include <cstdlib>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/HeaderTableFile.h"
#include "base/OutOfMemoryHandler.h"

// The header block is not freed here; that takes a call to Close.
PackArchive::~PackArchive() { file_.Close(); }

void PackArchive::Reset() {
    directory_.clear();
    names_.clear();
    selectedOffset_ = 0;
    selectedSize_ = 0;
}

uint8_t* PackArchive::Open(const char* path) {
    Reset();
    uint8_t* header = OpenWithHeader(file_, path, kHeaderSize,
                                     [this](const uint8_t* h) { return LoadDirectory(h); });
    // A directory refused halfway has already filled some entries, which must not stay behind.
    if (header == nullptr) Reset();
    return header;
}

int PackArchive::LoadDirectory(const uint8_t* header) {
    std::vector<uint8_t> raw;
    const int table = ReadEntryTable(file_, header, "PACK", 14, kEntrySize, raw);
    if (table != 0) return table;
    const uint32_t count = static_cast<uint32_t>(raw.size() / kEntrySize);
    const uint64_t fileSize = file_.GetSize();
    directory_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + size_t{i} * kEntrySize;
        Entry& e = directory_[i];
        // Stopping at 119 bytes keeps an unterminated name from running into the offset field at
        // byte 120.
        e.name.assign(reinterpret_cast<const char*>(p),
                      strnlen(reinterpret_cast<const char*>(p), kNameSize - 1));
        e.offset = ReadLe32(p + kNameSize);
        e.size = ReadLe32(p + kNameSize + 4);
        if (!InsideFile(e.offset, e.size, fileSize)) return -2;
        // Of two members with the same name the first stays reachable; the later one appears only
        // in Directory().
        names_.try_emplace(e.name, i);
    }
    return 0;
}

int PackArchive::Close(uint8_t* header) {
    Reset();
    file_.Close();
    delete[] header;
    return 0;
}

// The result points into directory_, so it dies with the next Open or Close.
const PackArchive::Entry* PackArchive::FindEntry(const char* name, const uint8_t* header) const {
    if (header == nullptr || name == nullptr) return nullptr;
    const auto it = names_.find(name);
    return it == names_.end() ? nullptr : &directory_[it->second];
}

uint8_t* PackArchive::ReadMember(const char* name, const uint8_t* header, uint32_t& size) {
    const Entry* entry = FindEntry(name, header);
    if (entry == nullptr || file_.Seek(entry->offset, 0) != File::kOk) return nullptr;
    // Never a null buffer for an empty member that exists.
    auto* buffer = static_cast<uint8_t*>(AllocateHeapBlock(entry->size > 0 ? entry->size : 1));
    if (buffer == nullptr) return nullptr;
    if (file_.Read(buffer, static_cast<int>(entry->size)) != static_cast<int>(entry->size)) {
        std::free(buffer);
        return nullptr;
    }
    size = entry->size;
    return buffer;
}

int PackArchive::SelectMember(const char* name, const uint8_t* header, uint32_t& size) {
    // Cleared before the lookup, so that ReadSelected after a miss returns 0 instead of the
    // earlier member.
    selectedOffset_ = 0;
    selectedSize_ = 0;
    const Entry* entry = FindEntry(name, header);
    if (entry == nullptr) return 0;
    selectedOffset_ = entry->offset;
    selectedSize_ = entry->size;
    size = entry->size;
    return 1;
}

int PackArchive::ReadSelected(void* buffer) {
    if (selectedSize_ == 0 || buffer == nullptr) return 0;
    // Seeks every time, since ReadMember moves the position of the same file.
    if (file_.Seek(selectedOffset_, 0) != File::kOk) return 0;
    return file_.Read(buffer, static_cast<int>(selectedSize_)) == static_cast<int>(selectedSize_)
               ? 1
               : 0;
}

int PackArchive::MajorVersion(const uint8_t* header) { return header ? header[4] : 0; }

int PackArchive::MinorVersion(const uint8_t* header) { return header ? header[5] : 0; }
