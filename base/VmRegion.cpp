/*
 * Owns one range of reserved address space and commits or decommits parts of it, addressed by
 * offset from the base. Reserve has to succeed first: without a base, commits fail and decommits
 * do nothing.
 */
#include "base/VmRegion.h"

#include "base/LowMemoryRegistry.h"
#include "platform/memory.h"

VmRegion::~VmRegion() { Release(); }

std::size_t VmRegion::PageSize() { return VmPageSize(); }

std::size_t VmRegion::RoundToPages(std::size_t n) {
    std::size_t page = PageSize();
    // With 4096-byte pages, 4097 becomes 8192, 4096 stays and 0 stays 0.
    return (n + page - 1) / page * page;
}

bool VmRegion::Reserve(std::size_t size) {
    Release();
    size = RoundToPages(size);
    void* p = VmReserve(size);
    if (p == nullptr) return false;
    base_ = static_cast<char*>(p);
    size_ = size;
    return true;
}

void VmRegion::Release() {
    VmRelease(base_, size_);
    base_ = nullptr;
    size_ = 0;
}

bool VmRegion::Commit(std::size_t offset, std::size_t length) {
    // Compared by subtraction, because offset + length could wrap round and pass.
    if (base_ == nullptr || offset > size_ || length > size_ - offset) return false;
    return VmCommit(base_ + offset, RoundToPages(length));
}

bool VmRegion::CommitWithReclaim(std::size_t offset, std::size_t length, const void* requester) {
    if (Commit(offset, length)) return true;
    LowMemoryRegistry::Instance().Release(length, requester);
    return Commit(offset, length);
}

void VmRegion::Decommit(std::size_t offset, std::size_t length) {
    if (base_ == nullptr || offset >= size_) return;
    length = RoundToPages(length);
    if (length > size_ - offset) length = size_ - offset;
    VmDecommit(base_ + offset, length);
}
