#include <gtest/gtest.h>

#include "base/TextArgument.h"

namespace {

// A translated text is never a format: only its first "%s" is filled, and
// conversions it carries besides stay as they are.
TEST(TextArgument, OnlyTheFirstPlaceholderIsFilledLiterally) {
    const struct {
        const char* text;
        const char* argument;
        const char* out;
    } cases[] = {
        {"%s matches", "12", "12 matches"},
        {"No placeholder", "12", "No placeholder"},
        {"%s of %s", "1", "1 of %s"},
        {"%d%% %n %s", "x", "%d%% %n x"},
        {"%s", "%s%n", "%s%n"},
        {"100%", "7", "100%"},
        {"", "7", ""},
        {"end %", "7", "end %"},
        {"%s", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FillFirstArgument(c.text, c.argument), c.out);
    }
}

}  // namespace
