// A reservation of address space whose pages are committed on demand.
#pragma once

#include <cstddef>

class VmRegion {
public:
    VmRegion() = default;
    ~VmRegion();
    VmRegion(const VmRegion&) = delete;
    VmRegion& operator=(const VmRegion&) = delete;

    // The host's page size, asked each time.
    static std::size_t PageSize();
    // n rounded up to a whole number of pages.
    static std::size_t RoundToPages(std::size_t n);

    // Reserves size bytes (rounded up to pages) with no access. Releases an
    // earlier reservation first. False when the system refuses.
    bool Reserve(std::size_t size);
    // Gives the whole reservation back.
    void Release();
    // Makes [offset, offset + length) read-write (rounded out to pages).
    bool Commit(std::size_t offset, std::size_t length);
    // Commit; when it fails, asks the low-memory clients to release length
    // bytes (never the requester itself) and tries once more.
    bool CommitWithReclaim(std::size_t offset, std::size_t length, const void* requester);
    // Returns the pages of [offset, offset + length) to the system.
    void Decommit(std::size_t offset, std::size_t length);

    char* Base() const { return base_; }
    std::size_t Size() const { return size_; }
    bool IsReserved() const { return base_ != nullptr; }
    bool Contains(const void* p) const {
        auto c = static_cast<const char*>(p);
        return base_ != nullptr && c >= base_ && c < base_ + size_;
    }

private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
};
