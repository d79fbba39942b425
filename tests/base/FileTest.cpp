#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/File.h"
#include "platform/files.h"
#include "support/TempDeviceRoot.h"

namespace {

TEST(FileTest, OpenModesOnExistingAndMissingFiles) {
    struct Case {
        int mode;
        bool exists;
        int status;
        std::string afterWriteX;  // content after writing "X" (unchanged when the open failed)
    };
    const Case cases[] = {
        {File::kModeRead, true, File::kOk, "old"},  // the write fails on a read-only handle
        {File::kModeRead, false, File::kOpenFailed, ""},
        {File::kModeReadWrite, true, File::kOk, "Xld"},
        {File::kModeReadWrite, false, File::kOk, "X"},
        {File::kModeCreateNew, true, File::kCreateFailed, "old"},
        {File::kModeCreateNew, false, File::kOk, "X"},
        {File::kModeCreateAlways, true, File::kOk, "X"},
        {File::kModeCreateAlways, false, File::kOk, "X"},
        {File::kModeAppend, true, File::kOk, "oldX"},
        {File::kModeAppend, false, File::kOpenFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " exists " << c.exists);
        TempDeviceRoot root;
        if (c.exists) root.WriteFile("\\f.txt", "old");
        File file;
        EXPECT_EQ(file.Open("\\f.txt", c.mode), c.status);
        EXPECT_EQ(file.GetStatus(), c.status);
        EXPECT_EQ(file.IsOpen(), c.status == File::kOk);
        if (file.IsOpen()) file.Write("X", 1);
        file.Close();
        EXPECT_EQ(root.Exists("\\f.txt"), c.exists || c.status == File::kOk);
        if (root.Exists("\\f.txt")) {
            EXPECT_EQ(root.ReadFile("\\f.txt"), c.afterWriteX);
        }
    }
}

TEST(FileTest, SizeIsKnownAfterOpeningAndRaisedByWritesPastTheEnd) {
    TempDeviceRoot root;
    root.WriteFile("\\data.bin", "0123456789");
    File file;
    ASSERT_EQ(file.Open("\\data.bin", File::kModeReadWrite), File::kOk);
    EXPECT_EQ(file.GetSize(), 10u);

    // Inside the file: unchanged.
    ASSERT_EQ(file.Seek(2, 0), File::kOk);
    EXPECT_EQ(file.Write("ab", 2), 2);
    EXPECT_EQ(file.GetSize(), 10u);
    EXPECT_FALSE(file.IsEof());

    // Across the end: raised to the position after the write.
    ASSERT_EQ(file.Seek(-1, 2), File::kOk);
    EXPECT_EQ(file.Write("xyz", 3), 3);
    EXPECT_EQ(file.GetSize(), 12u);
    EXPECT_TRUE(file.IsEof());

    // Truncate leaves the cached size alone.
    EXPECT_EQ(file.Truncate(4), File::kOk);
    EXPECT_EQ(file.GetSize(), 12u);
    file.Close();
    EXPECT_EQ(root.ReadFile("\\data.bin"), "01ab");
}

TEST(FileTest, PositionedReadsAndWritesLeaveThePositionAlone) {
    TempDeviceRoot root;
    root.WriteFile("\\data.bin", "0123456789");
    File file;
    ASSERT_EQ(file.Open("\\data.bin", File::kModeReadWrite), File::kOk);
    ASSERT_EQ(file.Seek(3, 0), File::kOk);

    char buf[8] = {};
    EXPECT_EQ(file.ReadAt(6, buf, 8), 4);  // short at the end
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(file.WriteAt(8, "XYZ", 3), 3);  // across the end
    EXPECT_EQ(file.GetSize(), 11u);
    EXPECT_EQ(file.WriteAt(1, "a", 1), 1);  // inside: size unchanged
    EXPECT_EQ(file.GetSize(), 11u);
    EXPECT_EQ(file.ReadAt(-1, buf, 1), 0);
    EXPECT_EQ(file.GetStatus(), File::kReadFailed);
    EXPECT_EQ(file.Tell(), 3u);
    EXPECT_EQ(file.Read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "34");
    file.Close();
    EXPECT_EQ(root.ReadFile("\\data.bin"), "0a234567XYZ");

    File closed;
    EXPECT_EQ(closed.ReadAt(0, buf, 1), 0);
    EXPECT_EQ(closed.GetStatus(), File::kNotOpen);
    EXPECT_EQ(closed.WriteAt(0, "a", 1), 0);
    EXPECT_EQ(closed.GetStatus(), File::kNotOpen);
}

// Each handle keeps its own position; the end is the file's end as it is
// when the seek is made, also after another writer made the file longer.
TEST(FileTest, SeeksFromTheStartTheHereAndTheEndOfEachHandle) {
    TempDeviceRoot root;
    root.WriteFile("\\data.bin", "0123456789");
    File reader, writer;
    ASSERT_EQ(reader.Open("\\data.bin", File::kModeRead), File::kOk);
    ASSERT_EQ(writer.Open("\\data.bin", File::kModeReadWrite), File::kOk);
    char buf[4] = {};
    ASSERT_EQ(reader.Seek(3, 0), File::kOk);
    EXPECT_EQ(reader.Read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "34");
    ASSERT_EQ(reader.Seek(-2, 1), File::kOk);
    EXPECT_EQ(reader.Tell(), 3u);
    EXPECT_EQ(writer.Tell(), 0u);

    ASSERT_EQ(writer.Seek(0, 2), File::kOk);
    EXPECT_EQ(writer.Write("AB", 2), 2);
    ASSERT_EQ(reader.Seek(-3, 2), File::kOk);
    EXPECT_EQ(reader.Tell(), 9u);
    EXPECT_EQ(reader.Read(buf, 4), 3);
    EXPECT_EQ(std::string(buf, 3), "9AB");
    EXPECT_EQ(reader.Read(buf, 4), 0);
    EXPECT_EQ(reader.GetStatus(), File::kOk);

    EXPECT_EQ(reader.Seek(-13, 1), File::kSeekFailed);
    EXPECT_EQ(reader.Seek(-13, 2), File::kSeekFailed);
    EXPECT_EQ(reader.Seek(0, 3), File::kSeekFailed);
    EXPECT_EQ(reader.Tell(), 12u);  // a failed seek moves nothing
}

TEST(FileTest, AppendModeLearnsTheSizeFromTheFirstWrite) {
    TempDeviceRoot root;
    root.WriteFile("\\log.txt", "12345");
    File file;
    ASSERT_EQ(file.Open("\\log.txt", File::kModeAppend), File::kOk);
    EXPECT_EQ(file.Tell(), 5u);
    EXPECT_EQ(file.GetSize(), 0u);
    file.Write("67", 2);
    EXPECT_EQ(file.GetSize(), 7u);
}

TEST(FileTest, StatusCodesOfFailures) {
    TempDeviceRoot root;
    root.WriteFile("\\plain.txt", "abc");
    std::filesystem::create_symlink("/proc/self/mem", root.HostPath("\\unreadable"));
    std::filesystem::create_symlink("/dev/full", root.HostPath("\\full"));
    // Links out of the root are refused unless the test allows their targets.
    struct AllowedTargets {
        AllowedTargets() { platform::AllowLinkTargetsForTest({"/proc/self/mem", "/dev/full"}); }
        ~AllowedTargets() { platform::AllowLinkTargetsForTest({}); }
    } allowed;

    File closed;
    char buf[8];
    EXPECT_EQ(closed.Read(buf, 1), 0);
    EXPECT_EQ(closed.GetStatus(), File::kNotOpen);
    EXPECT_EQ(closed.Write("a", 1), 0);
    EXPECT_EQ(closed.GetStatus(), File::kNotOpen);
    EXPECT_EQ(closed.Seek(0, 0), File::kNotOpen);
    EXPECT_EQ(closed.Truncate(0), File::kNotOpen);
    EXPECT_EQ(closed.Close(), 0);

    File file;
    ASSERT_EQ(file.Open("\\plain.txt", File::kModeRead), File::kOk);
    EXPECT_EQ(file.Truncate(-1), File::kBadArgument);
    EXPECT_EQ(file.Truncate(1), File::kTruncateFailed);  // read-only handle
    EXPECT_EQ(file.Seek(-10, 0), File::kSeekFailed);
    EXPECT_EQ(file.Write("z", 1), 0);
    EXPECT_EQ(file.GetStatus(), File::kShortWrite);
    ASSERT_EQ(file.Seek(0, 0), File::kOk);
    EXPECT_EQ(file.Read(buf, 8), 3);
    EXPECT_EQ(file.GetStatus(), File::kOk);

    File unreadable;
    ASSERT_EQ(unreadable.Open("\\unreadable", File::kModeRead), File::kOk);
    EXPECT_EQ(unreadable.Read(buf, 8), 0);
    EXPECT_EQ(unreadable.GetStatus(), File::kReadFailed);
    EXPECT_EQ(unreadable.Flush(), 0);
    EXPECT_EQ(unreadable.GetStatus(), File::kBadArgument);

    File full;
    ASSERT_EQ(full.Open("\\full", File::kModeReadWrite), File::kOk);
    EXPECT_EQ(full.Write("abc", 3), 0);
    EXPECT_EQ(full.GetStatus(), File::kShortWrite);

    // A folder is not a file.
    root.MakeDir("\\folder");
    EXPECT_EQ(file.Open("\\folder", File::kModeRead), File::kOpenFailed);
    EXPECT_EQ(file.Open("\\folder", File::kModeCreateAlways), File::kCreateFailed);
}

TEST(FileTest, ReadLineSplitsAtLineFeedsAndKeepsCarriageReturns) {
    TempDeviceRoot root;
    root.WriteFile("\\crlf.txt", "ab\r\ncd");
    File file;
    ASSERT_EQ(file.Open("\\crlf.txt", File::kModeRead), File::kOk);
    std::string line;
    EXPECT_EQ(file.ReadLine(line), 0);
    EXPECT_EQ(line, "ab\r");
    EXPECT_EQ(file.Tell(), 4u);
    file.ReadLine(line);
    EXPECT_EQ(line, "cd");
    EXPECT_TRUE(file.IsEof());
    file.ReadLine(line);
    EXPECT_EQ(line, "");
}

TEST(FileTest, ReadLineAcrossChunkBoundaries) {
    // Lines around the 255-byte chunk, including a line feed as the first and
    // the last byte of a chunk, empty lines and a last line without a feed.
    const std::vector<std::string> lines = {std::string(254, 'a'),
                                            std::string(255, 'b'),
                                            "",
                                            std::string(256, 'c'),
                                            std::string(600, 'd'),
                                            "",
                                            "",
                                            std::string(509, 'e'),
                                            "tail"};
    std::string content;
    for (size_t i = 0; i < lines.size(); ++i) {
        content += lines[i];
        if (i + 1 < lines.size()) content += '\n';
    }
    TempDeviceRoot root;
    root.WriteFile("\\lines.txt", content);
    File file;
    ASSERT_EQ(file.Open("\\lines.txt", File::kModeRead), File::kOk);
    size_t offset = 0;
    for (const std::string& expected : lines) {
        ASSERT_FALSE(file.IsEof());
        std::string line;
        file.ReadLine(line);
        EXPECT_EQ(line, expected);
        offset = std::min(content.size(), offset + expected.size() + 1);
        EXPECT_EQ(file.Tell(), offset);
    }
    EXPECT_TRUE(file.IsEof());
}

TEST(FileTest, ReadLineEndsWhenTheFileWasCutMeanwhile) {
    TempDeviceRoot root;
    root.WriteFile("\\shrinking.txt", "first\nsecond line that will vanish");
    File file;
    ASSERT_EQ(file.Open("\\shrinking.txt", File::kModeRead), File::kOk);
    std::string line;
    file.ReadLine(line);
    EXPECT_EQ(line, "first");
    std::filesystem::resize_file(root.HostPath("\\shrinking.txt"), 6);
    file.ReadLine(line);  // must return although the cached size is larger
    EXPECT_EQ(line, "");
}

TEST(FileTest, WriteWholeFileReplacesTheContentOrReportsTheFailedOpen) {
    TempDeviceRoot root;
    root.WriteFile("\\f.txt", "a longer old content");
    EXPECT_EQ(WriteWholeFile("\\f.txt", "new", 3), File::kOk);
    EXPECT_EQ(root.ReadFile("\\f.txt"), "new");
    EXPECT_EQ(WriteWholeFile("\\f.txt", nullptr, 0), File::kOk);
    EXPECT_EQ(root.ReadFile("\\f.txt"), "");
    EXPECT_EQ(WriteWholeFile("\\missing\\f.txt", "x", 1), File::kCreateFailed);
    EXPECT_FALSE(root.Exists("\\missing"));
}

}  // namespace
