#include <gtest/gtest.h>

#include "platform/filereplace.h"
#include "platform/files.h"
#include "support/TempDeviceRoot.h"

namespace {

TEST(FileReplaceTest, ReplacesOrRefuses) {
    struct Case {
        const char* name;
        bool sourceExists;
        const char* existingTarget;  // host-side name of what is already there, or null
        bool targetIsFolder;
        int result;
        const char* targetAfter;  // content under "\d\t.txt" afterwards
    };
    const Case cases[] = {
        {"over an existing file", true, "t.txt", false, 0, "new"},
        {"to a new name", true, nullptr, false, 0, "new"},
        {"over the same name in other letter case", true, "T.TXT", false, 0, "new"},
        {"missing source", false, "t.txt", false, platform::kErrorFileNotFound, "old"},
        {"over a folder", true, "t.txt", true, platform::kErrorAccessDenied, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        root.MakeDir("\\d");
        if (c.sourceExists) root.WriteFile("\\d\\s.new", "new");
        if (c.existingTarget != nullptr) {
            const std::string target = std::string("\\d\\") + c.existingTarget;
            if (c.targetIsFolder) {
                root.MakeDir(target);
            } else {
                root.WriteFile(target, "old");
            }
        }
        EXPECT_EQ(platform::ReplaceFile("\\d\\s.new", "\\d\\t.txt"), c.result);
        if (c.targetAfter != nullptr) {
            std::vector<platform::FindEntry> entries;
            ASSERT_EQ(platform::FindFiles("\\d\\*", entries), 0);
            ASSERT_EQ(entries.size(), 1u);  // the source is gone, no second target
            const std::string name = std::string("\\d\\") + entries[0].name;
            EXPECT_EQ(root.ReadFile(name), c.targetAfter);
        }
        if (c.result != 0 && c.sourceExists) {
            EXPECT_TRUE(root.Exists("\\d\\s.new"));
        }
    }
}

TEST(FileReplaceTest, RefusesPathsOutsideTheRoot) {
    TempDeviceRoot root;
    root.WriteFile("\\s.new", "new");
    EXPECT_EQ(platform::ReplaceFile("\\s.new", "\\..\\..\\escaped.txt"),
              platform::kErrorPathNotFound);
    EXPECT_TRUE(root.Exists("\\s.new"));
}

}  // namespace
