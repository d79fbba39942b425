#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "support/CountingAllocator.h"

namespace {

// Records the references a handle takes and gives back, as "+id" and "-id".
class RecordingLender : public BitmapLender {
public:
    void AddRef(const BitmapKey& key, Bitmap* bitmap) override {
        log.push_back("+" + std::to_string(key.id));
        bitmaps.push_back(bitmap);
    }
    void Release(const BitmapKey& key, Bitmap* bitmap) override {
        log.push_back("-" + std::to_string(key.id));
        bitmaps.push_back(bitmap);
    }
    std::vector<std::string> log;
    std::vector<Bitmap*> bitmaps;
};

// A bitmap whose pixel block comes from allocator, so that deleting it shows
// as a free there.
Bitmap* NewBitmap(CountingAllocator& allocator) {
    MemBlock block;
    block.Allocate(&allocator, 16);
    return new Bitmap(2, 2, block, 1, kBitmapOrdinary, true);
}

TEST(BitmapHandle, OwnershipMovesWithAssignAndTheOwnerDeletesOnce) {
    CountingAllocator allocator;
    BitmapHandle first(NewBitmap(allocator), true);
    BitmapHandle second;
    second.Assign(first);
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_TRUE(second.IsOwned());
    EXPECT_FALSE(first.IsOwned());
    first.Release();  // a borrowed view: deletes nothing
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(allocator.frees, 0);

    BitmapHandle third(std::move(second));
    EXPECT_TRUE(second.IsEmpty());
    EXPECT_FALSE(second.IsOwned());
    third = BitmapHandle();
    EXPECT_EQ(allocator.frees, 1);
    EXPECT_TRUE(allocator.live.empty());

    BitmapHandle empty(nullptr, true);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsOwned());
}

TEST(BitmapHandle, LentBitmapsAreCountedAndGivenBackByKey) {
    CountingAllocator allocator;
    Bitmap* cached = NewBitmap(allocator);
    RecordingLender lender;
    {
        BitmapHandle lent(cached, BitmapKey{7, "icon", "\\skin"}, &lender);
        BitmapHandle copy;
        copy.Assign(lent);
        EXPECT_EQ(copy.Key().name, "icon");
        EXPECT_EQ(copy.Lender(), &lender);
        EXPECT_FALSE(copy.IsOwned());
        copy.Release();
        copy.Release();  // nothing left to give back
    }
    EXPECT_EQ(lender.log, (std::vector<std::string>{"+7", "-7", "-7"}));
    EXPECT_EQ(lender.bitmaps, (std::vector<Bitmap*>{cached, cached, cached}));
    EXPECT_EQ(allocator.frees, 0);  // the cache's bitmap is never deleted by a handle
    delete cached;
}

}  // namespace
