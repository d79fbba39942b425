#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/ChunkPool.h"
#include "base/GrowingVmArena.h"
#include "base/LowMemoryRegistry.h"
#include "base/VmArena.h"
#include "base/VmRegion.h"
#include "platform/memory.h"

namespace {

// Frees a fixed amount and records what it was asked for.
class FixedClient : public LowMemoryClient {
public:
    explicit FixedClient(std::size_t frees, std::function<void()> onRelease = {})
        : frees_(frees), onRelease_(std::move(onRelease)) {}
    std::size_t Release(std::size_t wanted) override {
        asked.push_back(wanted);
        if (onRelease_) onRelease_();
        return frees_;
    }
    std::vector<std::size_t> asked;

private:
    std::size_t frees_;
    std::function<void()> onRelease_;
};

TEST(LowMemoryRegistryTest, AsksClientsInOrderForWhatIsStillWanted) {
    LowMemoryRegistry registry;
    FixedClient a(40), b(70), c(1000);
    registry.Register(&a);
    registry.Register(&b);
    registry.Register(&c);
    EXPECT_TRUE(registry.Release(100, nullptr));
    EXPECT_EQ(a.asked, std::vector<std::size_t>{100});
    EXPECT_EQ(b.asked, std::vector<std::size_t>{60});
    EXPECT_TRUE(c.asked.empty());

    registry.Unregister(&c);
    EXPECT_FALSE(registry.Release(200, nullptr));
    EXPECT_EQ(a.asked.back(), 200u);
    EXPECT_EQ(b.asked.back(), 160u);

    // The asking party is never called back.
    EXPECT_FALSE(registry.Release(50, &b));
    EXPECT_EQ(b.asked.size(), 2u);
    EXPECT_EQ(a.asked.back(), 50u);
}

TEST(LowMemoryRegistryTest, KeepsEveryClientThatRegisters) {
    LowMemoryRegistry registry;
    std::vector<FixedClient> clients(9, FixedClient(0));
    for (FixedClient& c : clients) registry.Register(&c);
    registry.Register(&clients[0]);  // twice is once
    EXPECT_EQ(registry.ClientCount(), 9u);
    EXPECT_FALSE(registry.Release(10, nullptr));
    for (const FixedClient& c : clients) EXPECT_EQ(c.asked.size(), 1u);
}

TEST(LowMemoryRegistryTest, AClientMayUnregisterItselfWhileAsked) {
    LowMemoryRegistry registry;
    FixedClient* self = nullptr;
    FixedClient leaving(0, [&] { registry.Unregister(self); });
    self = &leaving;
    FixedClient other(5);
    registry.Register(&leaving);
    registry.Register(&other);
    EXPECT_TRUE(registry.Release(5, nullptr));
    EXPECT_EQ(registry.ClientCount(), 1u);
}

// A failed commit asks the process-wide clients to give memory back and
// tries once more, for every virtual-memory strategy.
class ReclaimTest : public ::testing::Test {
protected:
    void TearDown() override {
        VmFailNextCommits(0);
        LowMemoryRegistry::Instance().Unregister(&client);
    }
    FixedClient client{1 << 30};
};

TEST_F(ReclaimTest, OneFailedCommitIsRetriedAfterReclaim) {
    LowMemoryRegistry::Instance().Register(&client);
    GrowingVmArena grow(2);
    VmArena lmt(2);
    ChunkPool chunk(8192, 2);
    std::vector<std::pair<const char*, Allocator*>> allocators = {
        {"mmap-grow", &grow}, {"mmap-lmt", &lmt}, {"mmap-chunk", &chunk}};
    for (auto [name, allocator] : allocators) {
        SCOPED_TRACE(name);
        client.asked.clear();
        VmFailNextCommits(1);
        char* p = static_cast<char*>(allocator->Allocate(5000));
        ASSERT_NE(p, nullptr);
        p[4999] = 1;
        // Asked for the request, as committed (whole pages at most).
        ASSERT_EQ(client.asked.size(), 1u);
        EXPECT_GE(client.asked[0], 5000u);
        EXPECT_LE(client.asked[0], VmRegion::RoundToPages(5000));

        // Two failures in a row end the request, and leave nothing behind.
        VmFailNextCommits(2);
        EXPECT_EQ(allocator->Allocate(5000), nullptr);
        allocator->Free(p);
        void* q = allocator->Allocate(100);
        EXPECT_NE(q, nullptr);
        allocator->Free(q);
    }
    EXPECT_EQ(grow.RegionCount(), 0u);
}

TEST_F(ReclaimTest, AFailedCommitInAFreshRegionReleasesIt) {
    LowMemoryRegistry::Instance().Register(&client);
    GrowingVmArena grow(2);
    VmFailNextCommits(2);
    EXPECT_EQ(grow.Allocate(100), nullptr);
    EXPECT_EQ(grow.RegionCount(), 0u);
}

TEST_F(ReclaimTest, MemoryFreedIntoTheSameArenaDuringReclaimIsNotHandedOutTwice) {
    GrowingVmArena grow(2);
    char* cached = static_cast<char*>(grow.Allocate(8192));
    char* other = static_cast<char*>(grow.Allocate(8192));
    ASSERT_TRUE(cached && other);
    grow.Free(cached);  // a hole at offset 0 for the next request

    // The cache gives back its block from the same arena when asked.
    char* held = static_cast<char*>(grow.Allocate(8192));
    ASSERT_EQ(held, cached);
    void* inner = nullptr;
    FixedClient cache(8192, [&] {
        grow.Free(held);
        held = nullptr;
        inner = grow.Allocate(4096);  // someone else allocating meanwhile
    });
    LowMemoryRegistry::Instance().Register(&cache);
    grow.Free(other);  // the region stays: `held` is in it
    VmFailNextCommits(1);
    char* p = static_cast<char*>(grow.Allocate(8192));
    LowMemoryRegistry::Instance().Unregister(&cache);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(inner, nullptr);
    // The block being committed kept its place; the one allocated during
    // the reclaim went elsewhere.
    EXPECT_TRUE(static_cast<char*>(inner) + 4096 <= p || p + 8192 <= static_cast<char*>(inner));
    grow.Free(p);
    grow.Free(inner);
    EXPECT_EQ(grow.RegionCount(), 0u);
}

}  // namespace
