/*
 * Checks the text form of remote requests and replies in both directions. RemoteMessage takes a
 * return code item out of the text, then splits the rest into a name and typed values, which
 * MatchSignature compares with a signature; the Append functions build replies and
 * RemoteRequestWriter builds requests. Whole value lists are compared, so a missing or surplus
 * item fails as well as a wrong one. The last test feeds the writer's text back to the reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "remote/RemoteMessage.h"
#include "tools/RemoteRequestWriter.h"

// GoogleTest finds this printer through the namespace of its argument, so it must stand in the
// global namespace beside RemoteValue, not in the unnamed one below.
void PrintTo(const RemoteValue& v, std::ostream* os) {
    *os << "{type " << v.type << ", int " << v.intValue << ", float " << v.floatValue << ", text \""
        << v.text << "\", list";
    for (float f : v.floatList) *os << ' ' << f;
    *os << '}';
}

namespace {

// A default value has no type, which is also what an unreadable item and an index out of range
// give.
RemoteValue None() { return RemoteValue(); }
RemoteValue Int(int32_t n) {
    RemoteValue v;
    v.type = kRemoteInt;
    v.intValue = n;
    return v;
}
RemoteValue Float(float f) {
    RemoteValue v;
    v.type = kRemoteFloat;
    v.floatValue = f;
    return v;
}
RemoteValue Str(std::string s) {
    RemoteValue v;
    v.type = kRemoteString;
    v.text = std::move(s);
    return v;
}
RemoteValue List(std::vector<float> list) {
    RemoteValue v;
    v.type = kRemoteFloatList;
    v.floatList = std::move(list);
    return v;
}

std::vector<RemoteValue> ValuesOf(const RemoteMessage& m) {
    std::vector<RemoteValue> values;
    for (int32_t i = 0; i < m.GetValueCount(); ++i) values.push_back(m.GetValue(i));
    return values;
}

// The name ends at the first colon. A semicolon ends an item, so "f:" has no items and "f:;" has
// one empty item. Without a colon the whole text is the name, its semicolon included, with one
// untyped item.
TEST(RemoteMessageTest, RequestsReadAsNameAndTypedValues) {
    struct Case {
        const char* label;
        std::string text;
        std::string name;
        std::vector<RemoteValue> values;
    };
    // The type is what stands before an item's first comma, compared exactly. "f:int;;string,"
    // splits into "int", which has no comma, an empty item, and a string of no characters. Numbers
    // are read as far as they go: 12abc is 12, abc is 0, and 99999999999 stops at 2147483647.
    const Case cases[] = {
        {"no arguments", "get_gps_status:;", "get_gps_status", {None()}},
        {"colon only", "get_gps_status:", "get_gps_status", {}},
        {"bare name is one untyped item", "get_remote_version", "get_remote_version", {None()}},
        {"no colon, trailing semicolon", "close;", "close;", {None()}},
        {"two floats",
         "set_destination:float,21.01;float,52.23;",
         "set_destination",
         {Float(21.01f), Float(52.23f)}},
        {"mixed",
         "set_fav:string,Home;float,21.01;float,52.23;int,3;",
         "set_fav",
         {Str("Home"), Float(21.01f), Float(52.23f), Int(3)}},
        {"last item without semicolon", "f:int,4;int,5", "f", {Int(4), Int(5)}},
        {"float list",
         "set_destination_list:float[],21.0,52.2,19.9,50.1;",
         "set_destination_list",
         {List({21.0f, 52.2f, 19.9f, 50.1f})}},
        {"float list empty pieces", "f:float[],1,,2;", "f", {List({1, 0, 2})}},
        {"float list empty text", "f:float[],;", "f", {List({0})}},
        {"float list trailing comma", "f:float[],3,;", "f", {List({3, 0})}},
        {"int atoi rules",
         "f:int,12abc;int,abc;int, -7;int,+8;int,-;",
         "f",
         {Int(12), Int(0), Int(-7), Int(8), Int(0)}},
        {"int clamped",
         "f:int,99999999999;int,-99999999999;",
         "f",
         {Int(std::numeric_limits<int32_t>::max()), Int(std::numeric_limits<int32_t>::min())}},
        {"float atof rules",
         "f:float,1e3;float, -2.5x;float,.5;float,x;float,+-1;",
         "f",
         {Float(1000), Float(-2.5f), Float(0.5f), Float(0), Float(0)}},
        {"float beyond single precision",
         "f:float,1e39;float,-1e400;float,1e-400;",
         "f",
         {Float(INFINITY), Float(-INFINITY), Float(0)}},
        {"type words are exact",
         "f:Int,1;float ,2;strings,x;float[] ,1;",
         "f",
         {None(), None(), None(), None()}},
        {"item without comma or empty", "f:int;;string,", "f", {None(), None(), Str("")}},
        {"string keeps commas", "f:string,a,b,,c;", "f", {Str("a,b,,c")}},
        {"nothing at all", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RemoteMessage m(c.text);
        EXPECT_EQ(m.GetName(), c.name);
        EXPECT_EQ(ValuesOf(m), c.values);
    }
}

// Only the first mark counts, and only with a colon and a later semicolon. At the start of the
// text its item alone is removed; further in, everything from the mark on is dropped, even inside
// a string value. Without a return code the result is int 0.
TEST(RemoteMessageTest, ReturnCodeItemIsTakenOutBeforeReading) {
    struct Case {
        const char* label;
        std::string text;
        std::string remaining;
        RemoteValue returnCode;
    };
    const Case cases[] = {
        {"none", "get_gps_status:;", "get_gps_status:;", Int(0)},
        {"leading", "ret_code:int,7;get_gps_status:;", "get_gps_status:;", Int(7)},
        {"leading alone", "ret_code:int,7;", "", Int(7)},
        {"trailing cuts from the mark", "get_gps_status:;ret_code:int,9;", "get_gps_status:;",
         Int(9)},
        {"inside a string value counts", "set_fav:string,ret_code:int,1;float,1;float,2;int,3;",
         "set_fav:string,", Int(1)},
        {"no colon after the mark", "set_fav:string,ret_code;", "set_fav:string,ret_code;", Int(0)},
        {"no semicolon after its colon", "f:;ret_code:int,4", "f:;ret_code:int,4", Int(0)},
        {"only the first mark", "ret_code:int,1;ret_code:int,2;", "ret_code:int,2;", Int(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RemoteMessage m(c.text);
        EXPECT_EQ(m.GetText(), c.remaining);
        EXPECT_EQ(m.GetReturnCode(), c.returnCode);
    }
    // What a cut set_fav leaves is one empty string.
    const RemoteMessage cut("set_fav:string,ret_code:int,1;float,1;float,2;int,3;");
    EXPECT_EQ(ValuesOf(cut), std::vector<RemoteValue>{Str("")});
}

TEST(RemoteMessageTest, IndexesOutOfRangeGiveTypeNone) {
    const RemoteMessage m("f:int,5;");
    EXPECT_EQ(m.GetValueType(0), kRemoteInt);
    // The index is signed, so -1 has to be refused as well as 1, the first index past the end.
    for (int32_t index : {-1, 1, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(m.GetValueType(index), kRemoteNone);
        EXPECT_EQ(m.GetValue(index), None());
    }
}

TEST(RemoteMessageTest, SignaturesMatchTypesAndCountExactly) {
    struct Case {
        const char* text;
        const char* signature;
        bool matches;
    };
    // V needs exactly one untyped item: "f:;" and "f" have it, "f:" has none and "f:;;" has two.
    // An unknown letter, a lower-case one or a lone [ matches nothing.
    const Case cases[] = {
        {"f:;", "V", true},
        {"f:", "V", false},
        {"f", "V", true},
        {"f:;;", "V", false},
        {"f:int,1;", "V", false},
        {"f:float,1;float,2;int,3;", "FFI", true},
        {"f:float,1;float,2;", "FFI", false},
        {"f:float,1;float,2;int,3;int,4;", "FFI", false},
        {"f:float,1;int,2;int,3;", "FFI", false},
        {"f:float[],1,2;", "[F", true},
        {"f:float,1;", "[F", false},
        {"f:float[],1;", "[", false},
        {"f:string,a;float,1;float,2;int,3;", "SFFI", true},
        {"f:int,1;", "X", false},
        {"f:int,1;", "i", false},
        {"f:", "", true},
        {"f:;", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " vs " + c.signature);
        EXPECT_EQ(MatchSignature(RemoteMessage(c.text), c.signature), c.matches);
    }
}

// Each Append call takes the reply so far and returns it with one more item, so nested calls add
// items from the inside out.
TEST(RemoteMessageTest, RepliesChainItemsWithFiveDecimalFloats) {
    EXPECT_EQ(AppendString(AppendInt(BeginReply("result"), 0), "1.0.0"),
              "result:int,0;string,1.0.0;");
    EXPECT_EQ(AppendInt(BeginReply("result"), -6), "result:int,-6;");
    struct Case {
        float value;
        const char* printed;
    };
    // The float nearest to 21.012345 is about 21.0123444, so five decimals give 21.01234 and not
    // 21.01235. 1e30f prints the exact digits of its float, without an exponent.
    const Case cases[] = {
        {52.2f, "52.20000"},
        {-21.012345f, "-21.01234"},
        {0.0f, "0.00000"},
        {0.000004f, "0.00000"},
        {1e30f, "1000000015047466219876688855040.00000"},
        {-0.5f, "-0.50000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(AppendFloat(BeginReply("r"), c.value), std::string("r:float,") + c.printed + ";");
    }
    // The largest float has 39 digits before the point; the item must still end with its decimals
    // and semicolon.
    const std::string huge = AppendFloat("", std::numeric_limits<float>::max());
    EXPECT_EQ(huge.substr(0, 6), "float,");
    EXPECT_EQ(huge.substr(huge.size() - 7), ".00000;");
}

TEST(RemoteMessageTest, WrittenRequestsReadBackToTheSameValues) {
    // Five decimals, as in replies, would turn 1e-7 into 0, so requests carry as many digits as
    // each float needs to read back the same.
    const std::vector<float> list = {21.0f, 52.2f, -19.900002f, 1e-7f};
    const std::string text = RemoteRequestWriter("set_fav")
                                 .String("Home, sweet")
                                 .Float(21.013456f)
                                 .Float(-52.23f)
                                 .Int(-2147483647 - 1)
                                 .FloatList(list)
                                 .NoArgument()
                                 .Text();
    // Of the two semicolons at the end, the first closes the list and the second is the empty item
    // of NoArgument, which reads back as None.
    EXPECT_EQ(text,
              "set_fav:string,Home, sweet;float,21.013456;float,-52.23;int,-2147483648;"
              "float[],21,52.2,-19.900002,1e-07;;");
    const RemoteMessage m(text);
    EXPECT_EQ(m.GetName(), "set_fav");
    EXPECT_EQ(ValuesOf(m),
              (std::vector<RemoteValue>{Str("Home, sweet"), Float(21.013456f), Float(-52.23f),
                                        Int(-2147483647 - 1), List(list), None()}));
    // Read back, "a;b" would end at the semicolon and leave "b" as an item of its own, so the
    // writer refuses it. Commas may stay, as in "Home, sweet".
    EXPECT_THROW(RemoteRequestWriter("f").String("a;b"), std::invalid_argument);
}

}  // namespace
