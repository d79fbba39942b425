/*
 * Checks that readers opened on one device path share a single handle while keeping their own
 * positions, that seeks and reads near the end behave alike for a file and a memory image, and
 * that a path is read afresh once its readers have closed. The tests write Pattern bytes under a
 * TempDeviceRoot, open them through ContainerFile and compare the result with the same pattern.
 * The root is declared before the readers, so it outlives them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "mapdata/ContainerFile.h"
#include "support/TempDeviceRoot.h"
#include "tools/DeviceFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Adding i >> 8 keeps the bytes from repeating every 256 positions, so a read from the wrong block
// shows up. With seed 1, byte 0 is 1 and byte 256 is 1792 + 1 + 1, which is 2 after the cast.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    return bytes;
}

// An empty result can mean a failed seek or a read of nothing. A test that must tell the two apart
// calls Seek itself.
Bytes ReadAt(ContainerFile& file, uint64_t offset, size_t n) {
    Bytes out(n);
    if (!file.Seek(offset)) return {};
    out.resize(file.Read(out.data(), n));
    return out;
}

TEST(ContainerFileTest, ReadersOfOnePathShareOneHandleAndKeepTheirOwnPositions) {
    TempDeviceRoot root;
    const Bytes bytes = Pattern(5000, 1);
    ASSERT_TRUE(WriteDeviceFile("\\a.ldf", bytes));
    // The count is static and not tied to this test's path, so the checks are relative to its
    // value here.
    const size_t before = ContainerFile::SharedHandleCount();
    {
        ContainerFile first, second;
        ASSERT_TRUE(first.Open("\\a.ldf"));
        ASSERT_TRUE(second.Open("\\a.ldf"));
        EXPECT_EQ(ContainerFile::SharedHandleCount(), before + 1);
        EXPECT_EQ(first.Size(), 5000u);
        EXPECT_EQ(second.Size(), 5000u);
        ASSERT_TRUE(first.Seek(100));
        ASSERT_TRUE(second.Seek(4000));
        uint8_t a[10], b[10];
        ASSERT_EQ(first.Read(a, 10), 10u);
        ASSERT_EQ(second.Read(b, 10), 10u);
        EXPECT_EQ(Bytes(a, a + 10), Bytes(bytes.begin() + 100, bytes.begin() + 110));
        EXPECT_EQ(Bytes(b, b + 10), Bytes(bytes.begin() + 4000, bytes.begin() + 4010));
        // Reads go on from where each reader stopped.
        ASSERT_EQ(first.Read(a, 10), 10u);
        EXPECT_EQ(Bytes(a, a + 10), Bytes(bytes.begin() + 110, bytes.begin() + 120));
        // Closing one of two readers must leave the handle open for the other, which still seeks
        // and reads below.
        second.Close();
        EXPECT_EQ(ContainerFile::SharedHandleCount(), before + 1);
        EXPECT_EQ(ReadAt(first, 0, 4), Bytes(bytes.begin(), bytes.begin() + 4));
    }
    EXPECT_EQ(ContainerFile::SharedHandleCount(), before);
}

TEST(ContainerFileTest, SeeksAndReadsAtTheEnd) {
    TempDeviceRoot root;
    const Bytes bytes = Pattern(300, 2);
    ASSERT_TRUE(WriteDeviceFile("\\b.ldf", bytes));
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "memory image" : "file");
        ContainerFile file;
        if (inMemory) {
            file.OpenMemory(bytes.data(), bytes.size());
        } else {
            ASSERT_TRUE(file.Open("\\b.ldf"));
        }
        // For 300 bytes: a read of 20 at 290 is cut to 10, offset 300 is a valid position that
        // yields nothing, and 301 is refused.
        struct Case {
            uint64_t offset;
            size_t n;
            size_t got;  // bytes read; SIZE_MAX: the seek fails
        } cases[] = {{0, 300, 300}, {290, 20, 10}, {300, 5, 0}, {301, 1, SIZE_MAX}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.offset);
            if (c.got == SIZE_MAX) {
                EXPECT_FALSE(file.Seek(c.offset));
                continue;
            }
            const Bytes got = ReadAt(file, c.offset, c.n);
            // The size is checked first because std::equal on an empty result would succeed.
            ASSERT_EQ(got.size(), c.got);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + c.offset));
        }
    }
    ContainerFile missing;
    EXPECT_FALSE(missing.Open("\\missing.ldf"));
    EXPECT_FALSE(missing.IsOpen());
}

TEST(ContainerFileTest, AFileReplacedOnceItsReadersClosedIsReadAfresh) {
    TempDeviceRoot root;
    ASSERT_TRUE(WriteDeviceFile("\\c.ldf", Pattern(100, 3)));
    {
        ContainerFile file;
        ASSERT_TRUE(file.Open("\\c.ldf"));
        EXPECT_EQ(ReadAt(file, 0, 100), Pattern(100, 3));
    }
    // The replacement differs in size and in seed, so a handle left over from the first reader
    // would fail both checks below.
    ASSERT_TRUE(WriteDeviceFile("\\c.ldf", Pattern(200, 4)));
    ContainerFile file;
    ASSERT_TRUE(file.Open("\\c.ldf"));
    EXPECT_EQ(file.Size(), 200u);
    EXPECT_EQ(ReadAt(file, 0, 200), Pattern(200, 4));
}

TEST(ContainerFileTest, ReadersOnSeveralThreadsShareAHandle) {
    TempDeviceRoot root;
    const Bytes bytes = Pattern(64 * 1024, 5);
    ASSERT_TRUE(WriteDeviceFile("\\d.ldf", bytes));
    // This reader stays open throughout, so the threads join and leave a handle that is already
    // shared.
    ContainerFile held;
    ASSERT_TRUE(held.Open("\\d.ldf"));
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it. Each thread counts in its
        // own element, so no lock is needed, and the totals are read after the joins.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                ContainerFile file;
                if (!file.Open("\\d.ldf")) {
                    ++wrong[t];
                    continue;
                }
                // Offsets stay below 60000, so 1000 bytes always fit in the 65536 of the file.
                // Round 199 on thread 3 gives 194423 + 12297 = 206720, hence 26720.
                const uint64_t offset = (static_cast<uint64_t>(round) * 977 + t * 4099) % 60000;
                const Bytes got = ReadAt(file, offset, 1000);
                if (got.size() != 1000 || !std::equal(got.begin(), got.end(), bytes.begin() + offset))
                    ++wrong[t];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
