#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/PagedFile.h"
#include "support/TempDeviceRoot.h"

namespace {

constexpr int kPage = 4096;

// Bytes that differ from page to page and within a page.
std::string Pattern(std::size_t n, int seed = 0) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / kPage * 13 + seed) & 0xFF);
    return s;
}

class PagedFileTest : public ::testing::Test {
protected:
    TempDeviceRoot root;
    const char* path = "\\data.bin";
};

TEST_F(PagedFileTest, PageCountIsTheCacheRoundedUpToWholePages) {
    const std::pair<int, int> cases[] = {{10000, 3}, {32768, 8}, {16384, 4}, {1, 1}, {4097, 2}};
    for (auto [bytes, pages] : cases) {
        PagedFile f(kPage, bytes);
        EXPECT_EQ(f.PageCount(), pages) << bytes;
    }
}

TEST_F(PagedFileTest, ReadsWithinAndAcrossPages) {
    const std::string content = Pattern(3 * kPage + 500);
    root.WriteFile(path, content);
    PagedFile f(kPage, 10000);
    ASSERT_EQ(f.Open(path, true), 0);
    EXPECT_EQ(f.Open(path, true), 0);  // already open
    EXPECT_EQ(f.GetSize(), content.size());

    struct Case {
        std::uint32_t offset;
        int length;
    };
    // 46 bytes from page 0 and 54 from page 1; a whole page; the last bytes.
    const Case cases[] = {{4050, 100},
                          {0, kPage},
                          {kPage + 1, kPage},
                          {10, 1},
                          {static_cast<std::uint32_t>(content.size() - 600), 600},
                          {static_cast<std::uint32_t>(content.size()), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<char> out(c.length + 1, '\x55');
        ASSERT_EQ(f.Read(c.offset, out.data(), c.length), c.length);
        EXPECT_EQ(std::string(out.data(), c.length), content.substr(c.offset, c.length));
        EXPECT_EQ(out[c.length], '\x55');
    }
}

TEST_F(PagedFileTest, RefusesWhatItCannotServe) {
    root.WriteFile(path, Pattern(5000));
    char buffer[2 * kPage];
    PagedFile closed(kPage, 8192);
    EXPECT_EQ(closed.Read(0, buffer, 1), PagedFile::kNotOpen);
    EXPECT_EQ(closed.Write(0, buffer, 1), PagedFile::kNotOpen);
    EXPECT_EQ(closed.Flush(), PagedFile::kNotOpen);
    EXPECT_EQ(closed.Open(nullptr, true), PagedFile::kNotOpen);
    EXPECT_EQ(closed.Open("\\missing.bin", true), PagedFile::kNotOpen);

    PagedFile f(kPage, 8192);
    ASSERT_EQ(f.Open(path, true), 0);
    EXPECT_EQ(f.Read(4999, buffer, 2), PagedFile::kOutOfRange);
    EXPECT_EQ(f.Read(5000, buffer, 1), PagedFile::kOutOfRange);
    EXPECT_EQ(f.Read(0, buffer, kPage + 1), PagedFile::kOutOfRange);
    EXPECT_EQ(f.Read(4999, buffer, 1), 1);
    // A read-only file takes no writes, and its cache is untouched.
    EXPECT_EQ(f.Write(0, "x", 1), PagedFile::kIoError);
    EXPECT_EQ(f.Read(0, buffer, 1), 1);
    EXPECT_EQ(buffer[0], Pattern(1)[0]);

    // One page cannot hold a request that spans two.
    PagedFile one(kPage, 1);
    ASSERT_EQ(one.Open(path, true), 0);
    EXPECT_EQ(one.Read(4000, buffer, 200), PagedFile::kNoPage);
    EXPECT_EQ(one.Read(4000, buffer, 96), 96);
}

TEST_F(PagedFileTest, AppendingGrowsTheFileOnlyFromItsEnd) {
    PagedFile f(kPage, 8192);
    ASSERT_EQ(f.Open("\\new.bin", false), 0);  // created
    EXPECT_EQ(f.GetSize(), 0u);
    const std::string a = Pattern(4000, 1), b = Pattern(300, 2);
    ASSERT_EQ(f.Write(0, a.data(), 4000), 4000);
    EXPECT_EQ(f.Write(4001, b.data(), 1), PagedFile::kOutOfRange);
    ASSERT_EQ(f.Write(4000, b.data(), 300), 300);  // across the page boundary
    EXPECT_EQ(f.GetSize(), 4300u);
    // Write-through: already in the file.
    EXPECT_EQ(root.ReadFile("\\new.bin"), a + b);

    // Overwriting inside keeps the size; a write ending at the end too.
    ASSERT_EQ(f.Write(4290, "0123456789", 10), 10);
    EXPECT_EQ(f.GetSize(), 4300u);
    char out[10];
    ASSERT_EQ(f.Read(4290, out, 10), 10);
    EXPECT_EQ(std::string(out, 10), "0123456789");
}

TEST_F(PagedFileTest, WithoutWriteThroughTheLeastRecentlyUsedPageIsWrittenBackFirst) {
    const std::string content = Pattern(4 * kPage);
    root.WriteFile(path, content);
    PagedFile f(kPage, 2 * kPage);
    ASSERT_EQ(f.Open(path, false), 0);
    EXPECT_EQ(f.SetWriteThrough(false), 0);
    ASSERT_EQ(f.Write(10, "AAAA", 4), 4);          // page 0, dirty
    ASSERT_EQ(f.Write(kPage + 10, "BBBB", 4), 4);  // page 1, dirty
    char c;
    ASSERT_EQ(f.Read(0, &c, 1), 1);           // page 0 used last
    EXPECT_EQ(root.ReadFile(path), content);  // nothing written yet

    ASSERT_EQ(f.Read(2 * kPage, &c, 1), 1);  // recycles page 1
    std::string disk = root.ReadFile(path);
    EXPECT_EQ(disk.substr(kPage + 10, 4), "BBBB");
    EXPECT_EQ(disk.substr(10, 4), content.substr(10, 4));

    ASSERT_EQ(f.Read(kPage + 10, &c, 1), 1);  // page 1 back from the file
    EXPECT_EQ(c, 'B');
    EXPECT_EQ(f.Flush(), 0);
    EXPECT_EQ(root.ReadFile(path).substr(10, 4), "AAAA");

    // Switching write-through back on flushes at once.
    ASSERT_EQ(f.Write(3 * kPage, "CC", 2), 2);
    EXPECT_EQ(f.SetWriteThrough(true), 0);
    EXPECT_EQ(root.ReadFile(path).substr(3 * kPage, 2), "CC");
}

// A flush writes neighbouring dirty pages together: runs broken by a clean
// page, runs longer than one write takes, and a short page at the end of a
// file that grew must all land where they belong.
TEST_F(PagedFileTest, AFlushOfManyDirtyPagesLeavesTheFileAsWritten) {
    constexpr int kSmallPage = 512;
    std::string model = Pattern(100 * kSmallPage);
    root.WriteFile(path, model);
    PagedFile f(kSmallPage, 400 * kSmallPage);
    ASSERT_EQ(f.Open(path, false), 0);
    f.SetWriteThrough(false);
    const std::string bytes = Pattern(kSmallPage, 5);
    for (int n = 0; n < 300; ++n) {
        if (n == 7 || n == 60) continue;  // left clean
        const int length = n == 299 ? 100 : kSmallPage;
        ASSERT_EQ(f.Write(static_cast<std::uint32_t>(n * kSmallPage), bytes.data(), length), length);
        model.resize(std::max<std::size_t>(model.size(), std::size_t(n) * kSmallPage + length));
        model.replace(std::size_t(n) * kSmallPage, length, bytes.substr(0, length));
    }
    EXPECT_EQ(f.Flush(), 0);
    EXPECT_EQ(root.ReadFile(path).size(), model.size());
    EXPECT_EQ(root.ReadFile(path), model);
}

// Many pages through a small cache: every page is recycled again and again,
// and each byte read back must be the last one written there.
TEST_F(PagedFileTest, RandomAccessThroughASmallCacheMatchesAPlainCopy) {
    constexpr int kSmallPage = 64;
    for (const bool writeThrough : {false, true}) {
        SCOPED_TRACE(writeThrough ? "write-through" : "write-back");
        std::string model = Pattern(40 * kSmallPage + 17);
        root.WriteFile(path, model);
        PagedFile f(kSmallPage, 5 * kSmallPage);
        ASSERT_EQ(f.Open(path, false), 0);
        f.SetWriteThrough(writeThrough);
        std::mt19937 rng(136);
        int mismatches = 0;
        for (int step = 0; step < 20000; ++step) {
            const int length = static_cast<int>(rng() % (kSmallPage + 1));
            const std::uint32_t offset =
                static_cast<std::uint32_t>(rng() % (model.size() - length + 1));
            if (rng() % 3 == 0) {
                const std::string bytes = Pattern(length, step);
                ASSERT_EQ(f.Write(offset, bytes.data(), length), length);
                model.replace(offset, length, bytes);
            } else {
                std::string out(length, '\0');
                ASSERT_EQ(f.Read(offset, out.data(), length), length);
                mismatches += out != model.substr(offset, length);
            }
        }
        EXPECT_EQ(mismatches, 0);
        ASSERT_EQ(f.Flush(), 0);
        EXPECT_EQ(root.ReadFile(path), model);
    }
}

TEST_F(PagedFileTest, SetSizeCutsAndExtendsWithoutStaleBytes) {
    root.WriteFile(path, Pattern(2 * kPage));
    PagedFile f(kPage, 2 * kPage);
    ASSERT_EQ(f.Open(path, false), 0);
    f.SetWriteThrough(false);
    ASSERT_EQ(f.Write(kPage + 100, "ZZ", 2), 2);  // dirty, inside what stays
    char out[kPage];
    ASSERT_EQ(f.Read(0, out, kPage), kPage);
    ASSERT_EQ(f.SetSize(kPage + 102), 0);
    EXPECT_EQ(root.ReadFile(path).size(), static_cast<std::size_t>(kPage + 102));
    EXPECT_EQ(root.ReadFile(path).substr(kPage + 100), "ZZ");

    ASSERT_EQ(f.SetSize(3 * kPage), 0);
    EXPECT_EQ(f.GetSize(), static_cast<std::uint32_t>(3 * kPage));
    ASSERT_EQ(f.Read(kPage + 100, out, 200), 200);
    EXPECT_EQ(std::string(out, 2), "ZZ");
    EXPECT_EQ(std::string(out + 2, 198), std::string(198, '\0'));
}

// A cache may get the memory of one closed before it: what it reads is its
// own file's bytes, never what the other cache held there.
TEST_F(PagedFileTest, ACacheOpenedAfterAnotherClosedSeesOnlyItsOwnFile) {
    const std::string old = Pattern(3 * kPage, 1);
    root.WriteFile("\\old.bin", old);
    {
        PagedFile f(kPage, 3 * kPage);
        ASSERT_EQ(f.Open("\\old.bin", true), 0);
        std::vector<char> all(kPage);
        for (int p = 0; p < 3; ++p) ASSERT_EQ(f.Read(p * kPage, all.data(), kPage), kPage);
    }
    PagedFile f(kPage, 3 * kPage);
    ASSERT_EQ(f.Open(path, false), 0);
    f.SetWriteThrough(false);
    ASSERT_EQ(f.Write(0, "new", 3), 3);  // a page appended from nothing
    ASSERT_EQ(f.SetSize(2 * kPage + 10), 0);
    ASSERT_EQ(f.Write(kPage + 5, "x", 1), 1);  // a page loaded from the file
    std::string model(2 * kPage + 10, '\0');
    model.replace(0, 3, "new");
    model[kPage + 5] = 'x';
    std::vector<char> out(kPage);
    for (std::uint32_t at = 0; at < model.size(); at += kPage) {
        const int n = static_cast<int>(std::min<std::size_t>(kPage, model.size() - at));
        ASSERT_EQ(f.Read(at, out.data(), n), n);
        EXPECT_EQ(std::string(out.data(), n), model.substr(at, n)) << at;
    }
    ASSERT_EQ(f.Flush(), 0);
    EXPECT_EQ(root.ReadFile(path), model);
}

TEST_F(PagedFileTest, APageThatCannotBeLoadedIsReportedAndTriedAgain) {
    const std::string content = Pattern(2 * kPage);
    root.WriteFile(path, content);
    PagedFile f(kPage, 2 * kPage);
    ASSERT_EQ(f.Open(path, true), 0);
    // The file shrinks behind the cache's back: page 1 is no longer there.
    std::filesystem::resize_file(root.HostPath(path), kPage);
    char out[16];
    EXPECT_EQ(f.Read(kPage, out, 16), PagedFile::kIoError);
    EXPECT_EQ(f.Read(0, out, 16), 16);
    root.WriteFile(path, content);
    ASSERT_EQ(f.Read(kPage, out, 16), 16);
    EXPECT_EQ(std::string(out, 16), content.substr(kPage, 16));
}

}  // namespace

namespace {

// Host file-size limits make writes past kPage fail, in a child process so
// the limit stays there.
TEST(PagedFileDeathTest, AFailedWriteBackIsReportedAndThePageStaysDirty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDeviceRoot root;
    root.WriteFile("\\limit.bin", std::string(kPage, 'a'));
    auto child = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{static_cast<rlim_t>(kPage), RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) std::_Exit(2);
        PagedFile f(kPage, kPage);  // one page: any other page recycles it
        if (f.Open("\\limit.bin", false) != 0) std::_Exit(3);
        f.SetWriteThrough(false);
        if (f.Write(kPage, "XY", 2) != 2) std::_Exit(4);  // page 1, dirty
        if (f.Flush() != PagedFile::kIoError) std::_Exit(5);
        char c;
        // Page 1 cannot be written back, so it cannot be recycled either.
        if (f.Read(0, &c, 1) != PagedFile::kIoError) std::_Exit(6);
        if (f.Read(kPage + 1, &c, 1) != 1 || c != 'Y') std::_Exit(7);
        lim.rlim_cur = RLIM_INFINITY;
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) std::_Exit(8);
        if (f.Flush() != 0) std::_Exit(9);
        if (root.ReadFile("\\limit.bin") != std::string(kPage, 'a') + "XY") std::_Exit(10);
        // Write-through reports the failure of the write itself.
        lim.rlim_cur = static_cast<rlim_t>(kPage + 2);
        setrlimit(RLIMIT_FSIZE, &lim);
        f.SetWriteThrough(true);
        if (f.Write(kPage + 2, "Z", 1) != PagedFile::kIoError) std::_Exit(11);
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
