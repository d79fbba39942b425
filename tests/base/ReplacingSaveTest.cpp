/*
 * Checks that SaveFileReplacing either puts the complete new contents in place or leaves the old
 * file as it was. The new contents go through a temporary file, named like the target with ".new"
 * added. ScopedSaveFault makes one step of the save fail while it is in scope.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/ReplacingSave.h"
#include "support/TempDeviceRoot.h"

TEST(ReplacingSaveTest, ASaveReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    TempDeviceRoot root;
    root.WriteFile("\\d\\f.txt", "old contents, longer than the new");
    // A temporary file left by an earlier crash is simply written over.
    root.WriteFile("\\d\\f.txt.new", "half");
    EXPECT_TRUE(SaveFileReplacing("\\d\\f.txt", "new", 3));
    EXPECT_EQ(root.ReadFile("\\d\\f.txt"), "new");
    EXPECT_FALSE(root.Exists("\\d\\f.txt.new"));
    // No data with length 0 is a valid save that creates an empty file.
    EXPECT_TRUE(SaveFileReplacing("\\d\\g.txt", nullptr, 0));
    EXPECT_TRUE(root.Exists("\\d\\g.txt"));
    EXPECT_EQ(root.ReadFile("\\d\\g.txt"), "");
}

TEST(ReplacingSaveTest, EveryFailedStepLeavesTheOldFileByteForByte) {
    const struct {
        const char* what;
        SaveFault fault;
        bool blockTemporary;  // a folder where the temporary file would go
    } cases[] = {
        {"temporary file not writable", SaveFault::kNone, true},
        {"temporary file refused", SaveFault::kTemporaryFile, false},
        {"short write", SaveFault::kShortWrite, false},
        {"replace refused", SaveFault::kReplace, false},
    };
    // The length is given because the text holds a NUL, at which a plain literal would end.
    const std::string old("old\0bytes", 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot root;
        root.WriteFile("\\f.bin", old);
        if (c.blockTemporary) root.MakeDir("\\f.bin.new");
        {
            ScopedSaveFault fault(c.fault);
            EXPECT_FALSE(SaveFileReplacing("\\f.bin", "new contents", 12));
        }
        EXPECT_TRUE(root.ReadFile("\\f.bin") == old);
        // A failed save removes its own temporary file; only the folder placed there by the test
        // remains.
        EXPECT_EQ(root.Exists("\\f.bin.new"), c.blockTemporary);
        // Without the fault the same save goes through.
        if (!c.blockTemporary) {
            EXPECT_TRUE(SaveFileReplacing("\\f.bin", "new contents", 12));
            EXPECT_EQ(root.ReadFile("\\f.bin"), "new contents");
        }
    }
}

TEST(ReplacingSaveTest, AMissingFolderFailsWithoutCreatingAnything) {
    TempDeviceRoot root;
    // The missing folder is not created on the way.
    EXPECT_FALSE(SaveFileReplacing("\\missing\\f.txt", "x", 1));
    EXPECT_FALSE(root.Exists("\\missing"));
}
