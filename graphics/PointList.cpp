/*
 * Takes point arrays and list-pointer arrays from two scratch pools and gives no block back. Both
 * allocating methods check the new block before touching their fields, so a failure leaves the
 * object as it was.
 */
#include "graphics/PointList.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "graphics/ScratchArena.h"

bool PointList::Resize(int32_t newCount) {
    // Halving the limit keeps newCount * 2 within int32: the largest count, 1073741823, needs
    // 2147483646 words.
    if (newCount < 0 || newCount > std::numeric_limits<int32_t>::max() / 2) return false;
    auto* fresh = static_cast<int32_t*>(PointPool.Allocate(newCount * 2, 0));
    if (fresh == nullptr) return false;
    if (points != nullptr) {
        // The old array is simply abandoned in the pool.
        std::memcpy(fresh, points, static_cast<size_t>(std::min(count, newCount)) * 2 * 4);
    }
    points = fresh;
    count = newCount;
    return true;
}

bool PointListSet::Init(int32_t newCount) {
    // Whole pointers, in 32-bit words, kept aligned to their size.
    constexpr int32_t kWordsPerPointer = sizeof(PointList*) / 4;
    if (lists != nullptr || newCount < 0 ||
        newCount > std::numeric_limits<int32_t>::max() / kWordsPerPointer) {
        return false;
    }
    auto* fresh =
        static_cast<PointList**>(ListPool.Allocate(newCount * kWordsPerPointer, kWordsPerPointer));
    if (fresh == nullptr) return false;
    // Null entries let FreeLists run on a partly filled set, since deleting null does nothing.
    std::fill(fresh, fresh + newCount, nullptr);
    lists = fresh;
    count = newCount;
    return true;
}

void PointListSet::FreeLists() {
    if (lists == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        delete lists[i];
        lists[i] = nullptr;
    }
}

// Widened before doubling, so a huge count cannot overflow and appear to fit.
bool PointPoolFits(int32_t points) { return int64_t{points} * 2 <= PointPool.BlockWords(); }
