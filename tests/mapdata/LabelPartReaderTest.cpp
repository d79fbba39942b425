#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mapdata/LabelPartReader.h"

namespace {

using Parts = std::vector<std::pair<int, std::string>>;

Parts ReadAll(const std::string& label) {
    LabelPartReader reader(label);
    Parts parts;
    while (reader.Next()) {
        LabelPart p;
        reader.Current(p);
        parts.emplace_back(p.code, p.name);
    }
    // Once the walk has ended the reader holds no part.
    LabelPart after;
    reader.Current(after);
    EXPECT_EQ(after.name, "");
    EXPECT_EQ(after.code, 0);
    return parts;
}

TEST(LabelPartReaderTest, CompositeOnlyWithLeadingTilde) {
    const std::pair<const char*, bool> cases[] = {
        {"~1_A4", true}, {"~", true}, {"A4", false}, {"", false}, {" ~1_A4", false}};
    for (const auto& [text, composite] : cases)
        EXPECT_EQ(IsCompositeLabel(text), composite) << text;
}

TEST(LabelPartReaderTest, PartsInOrder) {
    const struct {
        const char* label;
        Parts parts;
    } cases[] = {
        {"~1_A4*2_E40", {{1, "A4"}, {2, "E40"}}},
        {"~1_A4*2_E40*3_DK7", {{1, "A4"}, {2, "E40"}, {3, "DK7"}}},
        // Only the first '_' separates; the name may hold more.
        {"~5_S_1", {{5, "S_1"}}},
        // The code is kept in a signed byte.
        {"~300_X*-2_Y", {{44, "X"}, {-2, "Y"}}},
        // An empty code reads as 0, an empty name is still a part.
        {"~_A*7_", {{0, "A"}, {7, ""}}},
        // A trailing separator leaves nothing more to read.
        {"~1_A*", {{1, "A"}}},
        // A part without a code ends the walk.
        {"~1_A*B*2_C", {{1, "A"}}},
        {"~B", {}},
        {"~", {}},
        // The first character is skipped whatever it is.
        {"x9_Z", {{9, "Z"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadAll(c.label), c.parts) << c.label;
}

TEST(LabelPartReaderTest, CurrentIsEmptyBeforeTheFirstPart) {
    LabelPartReader reader("~1_A4");
    LabelPart p{"stale", 9};
    reader.Current(p);
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.code, 0);
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Name(), "A4");
    EXPECT_EQ(reader.Code(), 1);
    EXPECT_FALSE(reader.Next());
    EXPECT_FALSE(reader.Next());
}

}  // namespace
