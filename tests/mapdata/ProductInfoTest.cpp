/*
 * Checks how pr.inf, an INI-style text, is turned into a ProductInfo. The tests write a text into
 * a temporary device root and read it back, or read a folder that has no such file. The return
 * value is 1 in each of these cases, invalid and missing files included, so the outcome has to be
 * judged by the fields and the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "mapdata/LogCapture.h"
#include "mapdata/ProductInfo.h"
#include "support/TempDeviceRoot.h"
#include "tools/ProductInfoWriter.h"

namespace {

constexpr const char* kFolder = "\\Trovika\\Demo\\mc";

const std::string kValid =
    "[technical]\nfmt_version=1\ntype=1\ncodepage=1250\nnormalization=1\nbuildings=0\n"
    "driveside=2\ncountryfield=1\ncountries=616,276\nspeedlimit=130\n"
    "[info]\nmap=Demo\nmapver=2026.12\ndate=2026-12-01\n";

// Only the first match is replaced, and a text without a match comes back unchanged, so `from` has
// to be spelled exactly as it stands in the text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ProductInfoTest : public ::testing::Test {
protected:
    ProductInfo Read(const std::string& text) {
        root_.WriteFile(std::string(kFolder) + "\\pr.inf", text);
        ProductInfo info;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that has a result.
        EXPECT_EQ(ReadProductInfo(kFolder, info), 1);
        return info;
    }

    TempDeviceRoot root_;
};

TEST_F(ProductInfoTest, WrittenInformationLoadsToTheValuesWritten) {
    ProductInfo written;
    written.fmtVersion = 1;
    written.typeIsOne = 0;
    written.codePage = 1259;
    written.normalization = 1;
    written.buildings = true;
    written.driveSide = 1;
    written.countryField = true;
    written.countries = {48, 492};
    written.speedLimit = 90;
    written.map = "Monaco demo";
    written.mapVer = "1.0 (OSM)";
    written.date = "12.12.2026";
    const ProductInfo read = Read(WriteProductInfoText(written));
    EXPECT_EQ(read.fmtVersion, 1);
    EXPECT_EQ(read.typeIsOne, 0);
    EXPECT_EQ(read.codePage, 1259);
    EXPECT_EQ(read.normalization, 1);
    EXPECT_TRUE(read.buildings);
    EXPECT_EQ(read.driveSide, 1);
    EXPECT_TRUE(read.countryField);
    EXPECT_EQ(read.countries, written.countries);
    EXPECT_EQ(read.speedLimit, 90);
    EXPECT_EQ(read.map, written.map);
    EXPECT_EQ(read.mapVer, written.mapVer);
    EXPECT_EQ(read.date, written.date);
}

TEST_F(ProductInfoTest, SectionsAndKeysAreReadCaseInsensitivelyAndOptionalKeysMayBeMissing) {
    std::string text = Replace(kValid, "[technical]", "[Technical]");
    text = Replace(text, "[info]", "[INFO]");
    text = Replace(text, "\nmap=Demo", "\nMAP=Demo");
    text = Replace(text, "speedlimit=130\n", "");
    text = Replace(text, "date=2026-12-01\n", "");
    // A key may stand in the other section.
    text = Replace(text, "codepage=1250\n", "");
    text += "codepage=1250\n";
    const ProductInfo info = Read(text);
    EXPECT_EQ(info.typeIsOne, 1);
    EXPECT_FALSE(info.buildings);
    EXPECT_EQ(info.codePage, 1250);
    EXPECT_EQ(info.countries, (std::set<int32_t>{276, 616}));
    EXPECT_EQ(info.map, "Demo");
    EXPECT_EQ(info.speedLimit, 0);
    EXPECT_EQ(info.date, "");
}

TEST_F(ProductInfoTest, InvalidFilesGetTheFallbacksOnWhatWasTakenAndAreReported) {
    struct Case {
        const char* what;
        std::string text;
        int32_t codePage;  // taken before the fault, or 0
        std::set<int32_t> countries;
    };
    // The code pages show the order of the checks: a wrong version, map, section or type is found
    // before the code page is taken and leaves 0, while a wrong drive side or country list is
    // found later and leaves 1250. Countries are added one by one, so "616,x" keeps 616.
    const Case cases[] = {
        {"format version 2", Replace(kValid, "fmt_version=1", "fmt_version=2"), 0, {}},
        {"map missing", Replace(kValid, "map=Demo\n", ""), 0, {}},
        {"info section missing", Replace(kValid, "[info]", ";"), 0, {}},
        {"type 3", Replace(kValid, "type=1", "type=3"), 0, {}},
        {"drive side 3", Replace(kValid, "driveside=2", "driveside=3"), 1250, {}},
        {"a country that is no number", Replace(kValid, "616,276", "616,x"), 1250, {616}},
        {"no country", Replace(kValid, "616,276", ""), 1250, {}},
    };
    for (const Case& c : cases) {
        // Begun anew for each case and before the read, so that the single line expected below
        // belongs to this text alone.
        LogCapture log("LIBMAP2");
        const ProductInfo info = Read(c.text);
        EXPECT_EQ(info.fmtVersion, 1) << c.what;
        EXPECT_EQ(info.typeIsOne, 1) << c.what;
        // kValid has buildings=0, so true here is the fallback and not a value from the file.
        EXPECT_TRUE(info.buildings) << c.what;
        EXPECT_EQ(info.codePage, c.codePage) << c.what;
        EXPECT_EQ(info.countries, c.countries) << c.what;
        EXPECT_EQ(info.map, "") << c.what;
        ASSERT_EQ(log.Lines().size(), 1u) << c.what;
        EXPECT_NE(log.Lines()[0].find("pr.inf"), std::string::npos) << log.Lines()[0];
    }
    LogCapture log("LIBMAP2");
    Read(kValid);
    EXPECT_TRUE(log.Lines().empty()) << "a valid file is not reported";
}

TEST_F(ProductInfoTest, MissingFileSetsOnlyTheFormatVersion) {
    ProductInfo info;
    EXPECT_EQ(ReadProductInfo("\\Trovika\\Demo\\none", info), 1);
    // A missing file does not get the fallbacks of an invalid one: typeIsOne and buildings are 0
    // and false here, where an invalid file gives 1 and true.
    EXPECT_EQ(info.fmtVersion, 1);
    EXPECT_EQ(info.typeIsOne, 0);
    EXPECT_FALSE(info.buildings);
    EXPECT_TRUE(info.countries.empty());
}

}  // namespace
