/*
 * Keeps one reference-counted cache in which a flag byte per index tells whether its record may be
 * read.
 */
#include "graphics/VertexCache.h"

#include <cstring>
#include <memory>

namespace {

VertexCache* shared = nullptr;

}  // namespace

VertexCache::VertexCache() : cached_(new uint8_t[kCapacity]) {
    // The new array is uninitialised, and Has would take stray bytes for stored records.
    std::memset(cached_.get(), 0, kCapacity);
    if (pages_.Reserve(kRecordBytes) && pages_.Commit(0, kRecordBytes)) {
        records_ = reinterpret_cast<ClipVertex*>(pages_.Base());
    } else {
        pages_.Release();
        heapRecords_ = std::make_unique<ClipVertex[]>(kCapacity);
        records_ = heapRecords_.get();
    }
}

VertexCache* VertexCache::Acquire() {
    if (shared == nullptr) shared = new VertexCache();
    ++shared->users_;
    return shared;
}

void VertexCache::Release() {
    if (shared == nullptr) return;
    if (--shared->users_ <= 0) {
        delete shared;
        shared = nullptr;
    }
}

VertexCache* VertexCache::Shared() { return shared; }

void VertexCache::Put(int32_t index, const ClipVertex& record) {
    // Fresh pages hold no ClipVertex objects, so the record is constructed in place rather than
    // assigned.
    std::construct_at(&records_[index], record);
    cached_[index] = 1;
    if (index > highest_) highest_ = index;
}

void VertexCache::Clear() {
    // Only flags up to the highest stored index can be set; the records themselves stay untouched.
    std::memset(cached_.get(), 0, static_cast<size_t>(highest_) + 1);
    highest_ = 0;
}
