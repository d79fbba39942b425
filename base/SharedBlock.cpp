#include "base/SharedBlock.h"

#include <utility>

namespace {

// The allocator of one share: it allocates nothing, and freeing its data
// drops the reference and the allocator itself, since no block refers to
// it any more.
class ShareAllocator final : public Allocator {
public:
    ShareAllocator(void* data, std::shared_ptr<const void> keeper)
        : data_(data), keeper_(std::move(keeper)) {}

    void* Allocate(std::size_t) override { return nullptr; }
    void Free(void* pointer) override {
        if (pointer == nullptr || pointer != data_) return;
        delete this;
    }

private:
    void* data_;
    std::shared_ptr<const void> keeper_;
};

}  // namespace

void ShareBlock(MemBlock& share, void* data, int32_t size, std::shared_ptr<const void> keeper) {
    share.Release();
    if (data == nullptr || keeper == nullptr) return;
    share.data = data;
    share.size = size;
    share.allocator = new ShareAllocator(data, std::move(keeper));
}
