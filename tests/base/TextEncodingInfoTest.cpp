#include <gtest/gtest.h>

#include <string>

#include "base/FileStream.h"
#include "base/MemoryStream.h"
#include "base/TextEncodingInfo.h"
#include "support/TempDeviceRoot.h"

TEST(TextEncodingInfoTest, TheByteOrderMarkTable) {
    struct Case {
        std::string bytes;
        int32_t kind;
        int32_t length;
        int32_t encodingClass;
    };
    const Case cases[] = {
        {"", kMarkNone, 0, kEncodingClass8Bit},
        {"A", kMarkNone, 0, kEncodingClass8Bit},
        {"\xEF\xBB\xBF", kMarkUtf8, 3, kEncodingClass8Bit},
        {"\xEF\xBB\xBF"
         "A",
         kMarkUtf8, 3, kEncodingClass8Bit},
        {"\xEF\xBB", kMarkNone, 0, kEncodingClass8Bit},
        {"\xFF\xFE", kMarkUtf16Le, 2, kEncodingClassUtf16},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         kMarkUtf16Le, 2, kEncodingClassUtf16},
        {"\xFE\xFF", kMarkUtf16Be, 2, kEncodingClassUtf16},
        {std::string("\xFE\xFF\0A", 4), kMarkUtf16Be, 2, kEncodingClassUtf16},
        {std::string("\xFF\xFE\0\0", 4), kMarkUtf32Le, 4, kEncodingClassUtf32},
        {std::string("\xFF\xFE\0", 3), kMarkUtf16Le, 2, kEncodingClassUtf16},
        {std::string("\0\0\xFE\xFF", 4), kMarkUtf32Be, 4, kEncodingClassUtf32},
        {std::string("\0\0\xFE", 3), kMarkNone, 0, kEncodingClass8Bit},
        {"\xBB\xBF", kMarkNone, 0, kEncodingClass8Bit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        MemoryStream s(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        TextEncodingInfo info;
        info.markKind = 9;  // every field is filled anew
        DetectTextEncoding(info, s, true);
        EXPECT_EQ(info.markKind, c.kind);
        EXPECT_EQ(info.markLength, c.length);
        EXPECT_EQ(info.encodingClass, c.encodingClass);
        EXPECT_EQ(info.defaultKind, kMarkNone);
        EXPECT_EQ(s.Tell(), c.length);
    }
}

TEST(TextEncodingInfoTest, TheFileIsLeftJustAfterTheMark) {
    TempDeviceRoot root;
    root.WriteFile("\\bom.txt", "\xEF\xBB\xBFkey=value\n" + std::string(60, 'x'));
    FileStream s("\\bom.txt", false);
    TextEncodingInfo info;
    DetectTextEncoding(info, s, false);
    EXPECT_EQ(info.markKind, kMarkUtf8);
    char b[4];
    ASSERT_EQ(s.Read(b, 4), 4);
    EXPECT_EQ(std::string(b, 4), "key=");
    EXPECT_FALSE(s.IsAtEnd());
}

TEST(TextEncodingInfoTest, AStreamThatIsNotOpenGivesThePlainDefaults) {
    MemoryStream s(nullptr, 0);
    TextEncodingInfo info;
    info.markLength = 7;
    DetectTextEncoding(info, s, false);
    EXPECT_EQ(info.markKind, kMarkNone);
    EXPECT_EQ(info.markLength, 0);
    EXPECT_EQ(info.encodingClass, kEncodingClass8Bit);
}
