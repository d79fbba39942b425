#include <gtest/gtest.h>

#include <string>

#include "base/File.h"
#include "base/ReplacingSave.h"
#include "navigation/RouteFile.h"
#include "support/TempDeviceRoot.h"

namespace {

RouteFilePoint Point(double x, double y, int type, int source, std::string label) {
    RouteFilePoint p;
    p.x = x;
    p.y = y;
    p.type = type;
    p.source = source;
    p.label = std::move(label);
    return p;
}

RouteFileData Sample() {
    RouteFileData d;
    d.name = "Fish & chips <run> \"A\"";
    d.vehicleType = 1;
    d.roadChoice = 1;
    d.optimisation = 3;
    d.points = {Point(21012345, 52229676, 0, 0, "Here"),
                Point(7420000, 43730000, 1, 1, "Exact via"),
                Point(7421000, 43731000, 2, 2, "Near via"),
                Point(-73985130, -40748440, 3, 3, "Gdansk, Dluga 12")};
    return d;
}

TEST(RouteFileTest, TheFileIsWrittenLineByLine) {
    RouteFileData d;
    d.name = "a&b";
    d.points = {Point(21012345, 52229676, 2, 4, "Home <1>")};
    EXPECT_EQ(FormatRouteFile(d),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ZXD>\n"
              "  <ROUTE name=\"a&amp;b\" type=\"vtCar\" rtype=\"rtAllRoutes\" stype=\"stTime\">\n"
              "    <LOC x=\"21.012345\" y=\"52.229676\" n=\"via2\" t=\"favourite\" "
              "l=\"Home &lt;1>\"/>\n"
              " </ROUTE>\n"
              "</ZXD>\n");
}

TEST(RouteFileTest, WrittenRoutesReadBackWhole) {
    TempDeviceRoot root;
    RouteFileData d = Sample();
    d.points[1].label = std::string(300, 'L');  // longer than any fixed line buffer
    ASSERT_EQ(WriteRouteFile(d, "\\route.trs"), kRouteFileRead);
    int status = -1;
    const RouteFileData back = ReadRouteFile("\\route.trs", status);
    EXPECT_EQ(status, kRouteFileRead);
    EXPECT_EQ(back.name, d.name);
    EXPECT_EQ(back.vehicleType, 1);
    EXPECT_EQ(back.roadChoice, 1);
    EXPECT_EQ(back.optimisation, 3);
    ASSERT_EQ(back.points.size(), d.points.size());
    for (size_t i = 0; i < d.points.size(); ++i) {
        SCOPED_TRACE(i);
        // To the millionth: 21.012345 comes back as 21012345, not one lower.
        EXPECT_EQ(back.points[i].x, d.points[i].x);
        EXPECT_EQ(back.points[i].y, d.points[i].y);
        EXPECT_EQ(back.points[i].type, d.points[i].type);
        EXPECT_EQ(back.points[i].source, d.points[i].source);
        EXPECT_EQ(back.points[i].label, d.points[i].label);
    }
}

TEST(RouteFileTest, ReadingTakesEveryAttributeWhateverItsPlace) {
    struct Case {
        const char* name;
        std::string text;
        int status;
        size_t points;
        double x;
        int type, source;
    };
    const std::string head = "<?xml version=\"1.0\"?><ZXD><ROUTE name=\"r\" type=\"vtCar\">";
    const std::string tail = "</ROUTE></ZXD>";
    const Case cases[] = {
        {"label first", head + "<LOC l=\"A\" t=\"map\" n=\"end\" x=\"1.5\" y=\"2\"/>" + tail,
         kRouteFileRead, 1, 1500000, 3, 1},
        {"no label: no point", head + "<LOC x=\"1\" y=\"2\" n=\"end\" t=\"map\"/>" + tail,
         kRouteFileRead, 0, 0, 0, 0},
        {"unknown texts", head + "<LOC x=\"1\" y=\"2\" n=\"mid\" t=\"sky\" l=\"A\"/>" + tail,
         kRouteFileRead, 1, 1000000, RouteFileData::kUnknown, RouteFileData::kUnknown},
        {"empty file", "", kRouteFileMalformed, 0, 0, 0, 0},
        {"cut after a point", head + "<LOC x=\"3\" y=\"4\" n=\"start\" t=\"gps\" l=\"A\"/><LO",
         kRouteFileMalformed, 1, 3000000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        const RouteFileData d = ParseRouteFile(c.text, status);
        EXPECT_EQ(status, c.status);
        ASSERT_EQ(d.points.size(), c.points);
        if (c.points == 0) continue;
        EXPECT_EQ(d.points[0].x, c.x);
        EXPECT_EQ(d.points[0].type, c.type);
        EXPECT_EQ(d.points[0].source, c.source);
    }
    // Unknown route texts: car, main roads, by time.
    int status = -1;
    const RouteFileData d = ParseRouteFile(
        "<ZXD><ROUTE type=\"x\" rtype=\"y\" stype=\"z\"></ROUTE></ZXD>", status);
    EXPECT_EQ(status, kRouteFileRead);
    EXPECT_EQ(d.vehicleType, 0);
    EXPECT_EQ(d.roadChoice, 1);
    EXPECT_EQ(d.optimisation, 0);
}

TEST(RouteFileTest, MissingAndUnwritableFiles) {
    TempDeviceRoot root;
    int status = -1;
    EXPECT_TRUE(ReadRouteFile("\\none.trs", status).points.empty());
    EXPECT_EQ(status, kRouteFileMissing);
    EXPECT_EQ(WriteRouteFile(Sample(), "\\no\\such\\folder\\r.trs"), kRouteFileUnopenable);
    // A failed write leaves the earlier file as it was.
    ASSERT_EQ(WriteRouteFile(Sample(), "\\r.trs"), kRouteFileRead);
    std::string before;
    ASSERT_TRUE(ReadWholeFile("\\r.trs", before));
    // Whichever step of the replacing save fails, the old file stays whole
    // and no temporary file is left.
    for (SaveFault fault :
         {SaveFault::kTemporaryFile, SaveFault::kShortWrite, SaveFault::kReplace}) {
        SCOPED_TRACE(int(fault));
        ScopedSaveFault failing(fault);
        EXPECT_EQ(WriteRouteFile(RouteFileData{}, "\\r.trs"), kRouteFileUnopenable);
        std::string after;
        ASSERT_TRUE(ReadWholeFile("\\r.trs", after));
        EXPECT_EQ(after, before);
        EXPECT_FALSE(root.Exists("\\r.trs.new"));
    }
    root.MakeDir("\\r.trs.new");  // the temporary name is taken by a folder
    EXPECT_EQ(WriteRouteFile(RouteFileData{}, "\\r.trs"), kRouteFileUnopenable);
    std::string after;
    ASSERT_TRUE(ReadWholeFile("\\r.trs", after));
    EXPECT_EQ(after, before);
}

}  // namespace
