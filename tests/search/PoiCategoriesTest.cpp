#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "search/PoiCategories.h"
#include "support/TempDeviceRoot.h"
#include "tools/PoiCategoryWriter.h"

namespace {

// Texts 100.. name categories, 200.. subcategories; 999 has no text.
class FakeTexts : public PoiTextSource {
public:
    std::string GetText(int32_t id) const override {
        const auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
    std::map<int32_t, std::string> texts = {
        {101, "Fuel"},  {102, "Food"},  {123, "Cameras"}, {201, "Petrol"}, {202, "Diesel"},
        {203, "Pizza"}, {204, "Fixed"}, {205, "Mobile"},  {206, "Petrol"}, {207, "Bistro"},
    };
};

PoiSubcategory Sub(int32_t category, int32_t subcategory, int32_t icon, int32_t categoryText,
                   int32_t subcategoryText, int32_t visibility, int32_t speedFlag = 0) {
    PoiSubcategory s;
    s.categoryId = category;
    s.subcategoryId = subcategory;
    s.iconId = icon;
    s.categoryTextId = categoryText;
    s.subcategoryTextId = subcategoryText;
    s.visibility = visibility;
    s.speedFlag = speedFlag;
    return s;
}

class PoiCategoriesTest : public ::testing::Test {
protected:
    void SetUp() override { root_.MakeDir("\\app"); }
    void WriteDef(const std::string& text) { root_.WriteFile("\\app\\poi_VIZ.def", text); }

    TempDeviceRoot root_;
    FakeTexts texts_;
    const std::string userFile_ = "\\app\\poi_VIZ.txt";
};

TEST_F(PoiCategoriesTest, LinesFormCategoriesInOrderOfFirstAppearance) {
    WritePoiDefinitions(
        "\\app\\poi_VIZ.def",
        {Sub(1, 11, 5, 101, 201, 1), Sub(2, 21, 6, 102, 203, 0), Sub(1, 12, 7, 101, 202, 2),
         Sub(23, 31, 8, 123, 204, 2, 1), Sub(2, 22, 9, 102, 206, 1)});
    PoiCategories catalogue(userFile_, texts_);
    ASSERT_EQ(catalogue.GetSubcategoryCount(), 5);
    ASSERT_EQ(catalogue.GetCategoryCount(), 3);
    const PoiCategory* fuel = catalogue.GetCategoryAt(0);
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(fuel->name, "Fuel");
    ASSERT_EQ(fuel->GetSubcategoryCount(), 2);
    EXPECT_EQ(fuel->GetSubcategoryAt(1)->subcategoryName, "Diesel");
    EXPECT_EQ(fuel->GetSubcategoryAt(2), nullptr);
    EXPECT_EQ(catalogue.GetCategoryAt(1)->id, 2);
    EXPECT_EQ(catalogue.GetCategoryAt(3), nullptr);
    EXPECT_EQ(catalogue.GetSubcategoryAt(-1), nullptr);
    EXPECT_EQ(catalogue.FindSubcategory(12)->iconId, 7);
    EXPECT_EQ(catalogue.FindCategory(23)->name, "Cameras");
    EXPECT_EQ(catalogue.FindCategory(99), nullptr);
    // Two subcategories named "Petrol": the later one is found by name.
    EXPECT_EQ(catalogue.FindSubcategoryByName("Petrol")->subcategoryId, 22);
    EXPECT_EQ(catalogue.FindCategoryByName("Food")->id, 2);
    EXPECT_EQ(catalogue.FindSubcategoryByName("Nothing"), nullptr);
}

TEST_F(PoiCategoriesTest, MalformedLinesAreSkippedAndShortOnesTakeDefaults) {
    struct Case {
        const char* what;
        std::string line;
        bool kept;
    };
    const Case cases[] = {
        {"eight fields", "1\t11\t5\t101\t201\t0.5\t2\t1", true},
        {"eight fields, CR LF", "1\t11\t5\t101\t201\t0.5\t2\t1\r", true},
        {"blanks before numbers, junk after", "  1x\t 11\t5\t101\t201\t0.5\t2\t1", true},
        {"seven fields", "1\t11\t5\t101\t201\t0.5\t2", false},
        {"category 0", "0\t11\t5\t101\t201\t0.5\t2\t1", false},
        {"subcategory 0", "1\t0\t5\t101\t201\t0.5\t2\t1", false},
        {"category text 0", "1\t11\t5\t0\t201\t0.5\t2\t1", false},
        {"subcategory text 0", "1\t11\t5\t101\t0\t0.5\t2\t1", false},
        {"text without words", "1\t11\t5\t999\t201\t0.5\t2\t1", false},
        {"not a number", "x\t11\t5\t101\t201\t0.5\t2\t1", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PoiSubcategory s;
        ASSERT_EQ(ParsePoiDefinitionLine(c.line, texts_, s), c.kept);
        if (!c.kept) continue;
        EXPECT_EQ(s.categoryId, 1);
        EXPECT_EQ(s.subcategoryId, 11);
        EXPECT_EQ(s.subcategoryName, "Petrol");
        EXPECT_FLOAT_EQ(s.value5, 0.5f);
        EXPECT_EQ(s.visibility, 1);
        EXPECT_EQ(s.soundId, 0);
        EXPECT_EQ(s.warningMetres, 1000);
        EXPECT_EQ(s.corridorMetres, 800);
        EXPECT_EQ(s.speedFlag, 0);
    }
    // Fields past the twelfth are ignored; the twelve are read in order.
    PoiSubcategory s;
    ASSERT_TRUE(
        ParsePoiDefinitionLine("1\t11\t5\t101\t201\t0\t0\t2\t44\t500\t300\t1\t77\t88", texts_, s));
    EXPECT_EQ(s.soundId, 44);
    EXPECT_EQ(s.warningMetres, 500);
    EXPECT_EQ(s.corridorMetres, 300);
    EXPECT_EQ(s.speedFlag, 1);
    // Only a line's first 511 bytes count: a speed flag beyond them is lost.
    const std::string head = "1\t11\t5\t101\t201\t0\t0\t2\t44\t500\t" + std::string(490, '3');
    ASSERT_TRUE(ParsePoiDefinitionLine(head + "\t1", texts_, s));
    EXPECT_EQ(s.speedFlag, 0);
}

TEST_F(PoiCategoriesTest, UserFileOverridesShippedLinesInPlace) {
    WritePoiDefinitions("\\app\\poi_VIZ.def",
                        {Sub(1, 11, 5, 101, 201, 1), Sub(2, 21, 6, 102, 203, 1)});
    // The user line moves subcategory 11 to another category, icon and name;
    // it stays where it first went and its old name still finds it.
    WritePoiDefinitions(userFile_, {Sub(2, 11, 9, 102, 207, 0)});
    PoiCategories catalogue(userFile_, texts_);
    const PoiSubcategory* s = catalogue.FindSubcategory(11);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->visibility, 0);
    EXPECT_EQ(s->iconId, 9);
    EXPECT_EQ(s->subcategoryName, "Bistro");
    EXPECT_EQ(catalogue.FindCategory(1)->FindSubcategory(11), s);
    EXPECT_EQ(catalogue.FindSubcategoryByName("Petrol"), s);
    EXPECT_EQ(catalogue.FindSubcategoryByName("Bistro"), nullptr);
    EXPECT_EQ(catalogue.GetSubcategoryCount(), 2);
}

// A user file saved from a catalogue whose icons were numbered otherwise:
// a number that names no picture gives way to the shipped one, a number that
// does stays, and the user's visibility holds either way. Saving writes the
// mended number, so the copy stays sound after the next start.
TEST_F(PoiCategoriesTest, UserIconNumbersWithoutAPictureGiveWayToTheShippedOnes) {
    root_.MakeDir("\\app\\poi");
    for (const char* name : {"fuel_5001.png", "food_6001.png", "own_9.png"})
        root_.WriteFile(std::string("\\app\\poi\\") + name, "");
    WritePoiDefinitions("\\app\\poi_VIZ.def",
                        {Sub(1, 11, 5001, 101, 201, 1), Sub(2, 21, 6001, 102, 203, 1),
                         Sub(2, 22, 7001, 102, 206, 1)});
    // 22 names no picture in either file: the catalogue's number is taken.
    WritePoiDefinitions(userFile_, {Sub(1, 11, 11, 101, 201, 0), Sub(2, 21, 9, 102, 203, 2),
                                    Sub(2, 22, 22, 102, 206, 0)});
    PoiCategories catalogue(userFile_, texts_);
    catalogue.SetIconFolders("\\app\\poi", "", "", true);
    const struct {
        int32_t subcategory, icon, visibility;
    } expected[] = {{11, 5001, 0}, {21, 9, 2}, {22, 7001, 0}};
    const auto check = [&](const char* when) {
        for (const auto& e : expected) {
            SCOPED_TRACE(std::string(when) + ", subcategory " + std::to_string(e.subcategory));
            const PoiSubcategory* s = catalogue.FindSubcategory(e.subcategory);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->iconId, e.icon);
            EXPECT_EQ(s->visibility, e.visibility);
        }
    };
    check("after start-up");
    catalogue.OnLanguageChanged();  // saves, then reads both files again
    check("after a language change");
    EXPECT_EQ(root_.ReadFile(userFile_).substr(0, 10), "1\t11\t5001\t");
}

TEST_F(PoiCategoriesTest, MissingFilesGiveTheirResults) {
    PoiCategories none(userFile_, texts_);
    EXPECT_EQ(none.GetSubcategoryCount(), 0);
    EXPECT_EQ(none.Reload(), 0);
    EXPECT_FALSE(root_.Exists(userFile_));

    WritePoiDefinitions("\\app\\poi_VIZ.def", {Sub(1, 11, 5, 101, 201, 1)});
    PoiCategories shippedOnly(userFile_, texts_);
    EXPECT_EQ(shippedOnly.GetSubcategoryCount(), 1);
    EXPECT_EQ(shippedOnly.Reload(), 0);
    EXPECT_EQ(shippedOnly.Load(), 1);
}

TEST_F(PoiCategoriesTest, SavedVisibilitySurvivesReloadAndLanguageChange) {
    PoiSubcategory odd = Sub(1, 11, 5, 101, 201, 1);
    odd.value5 = 3.14159265f;
    odd.value6 = 1234567.0f;
    WritePoiDefinitions("\\app\\poi_VIZ.def", {odd, Sub(1, 12, 6, 101, 202, 1)});
    PoiCategories catalogue(userFile_, texts_);
    catalogue.SetSubcategoryVisibility(12, 2);
    catalogue.SetSubcategoryVisibility(55, 2);  // not in the catalogue: nothing
    ASSERT_TRUE(catalogue.Save());
    EXPECT_EQ(root_.ReadFile(userFile_),
              "1\t11\t5\t101\t201\t3.14159\t1.23457e+06\t1\t0\t1000\t800\t0\n"
              "1\t12\t6\t101\t202\t0\t0\t2\t0\t1000\t800\t0\n");

    texts_.texts[202] = "Gazole";
    catalogue.OnLanguageChanged();
    EXPECT_EQ(catalogue.FindSubcategory(12)->visibility, 2);
    EXPECT_EQ(catalogue.FindSubcategory(12)->subcategoryName, "Gazole");
    EXPECT_FLOAT_EQ(catalogue.FindSubcategory(11)->value5, 3.14159f);
    EXPECT_EQ(catalogue.Load(), 1);
    EXPECT_EQ(catalogue.FindSubcategory(12)->visibility, 1);
}

TEST_F(PoiCategoriesTest, FailedSaveKeepsThePreviousUserFile) {
    WritePoiDefinitions("\\app\\poi_VIZ.def", {Sub(1, 11, 5, 101, 201, 1)});
    root_.WriteFile(userFile_, "1\t11\t5\t101\t201\t0\t0\t0\n");
    PoiCategories catalogue(userFile_, texts_);
    catalogue.SetSubcategoryVisibility(11, 2);
    root_.MakeDir("\\app\\poi_VIZ.txt.new");  // the temporary cannot be created
    EXPECT_FALSE(catalogue.Save());
    EXPECT_EQ(root_.ReadFile(userFile_), "1\t11\t5\t101\t201\t0\t0\t0\n");
}

TEST_F(PoiCategoriesTest, SpeedLimitOnlyForFlaggedSubcategoriesOfCategory23) {
    WritePoiDefinitions("\\app\\poi_VIZ.def",
                        {Sub(23, 31, 8, 123, 204, 2, 1), Sub(23, 32, 8, 123, 205, 2, 0),
                         Sub(1, 11, 5, 101, 201, 1, 1)});
    PoiCategories catalogue(userFile_, texts_);
    struct Case {
        int32_t category, subcategory;
        bool speed;
    };
    for (const Case& c : {Case{23, 31, true}, Case{23, 32, false}, Case{23, 11, false},
                          Case{1, 11, false}, Case{23, 99, false}}) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.subcategory));
        EXPECT_EQ(catalogue.HasSpeedLimit(c.category, c.subcategory), c.speed);
    }
}

}  // namespace

namespace {

TEST_F(PoiCategoriesTest, WarningSoundsFollowTheChosenVoice) {
    WritePoiDefinitions("\\app\\poi_VIZ.def", {Sub(6, 601, 601, 101, 206, 2)});
    const std::string base = "\\app\\komunikaty", root = base + "\\en_GB";
    root_.WriteFile(root + "\\woman\\poi\\pharmacy_601.wav", "x");
    root_.WriteFile(base + "\\default\\poi\\chemist_601.ogg", "x");
    PoiCategories catalogue(userFile_, texts_);
    EXPECT_EQ(catalogue.GetSoundPath(601), "");  // no voice folders yet
    catalogue.SetVoice("woman");                  // nothing to follow yet
    catalogue.SetSoundFolders("woman", base, root);
    EXPECT_EQ(catalogue.GetSoundPath(601), root + "\\woman\\poi\\pharmacy_601.wav");
    catalogue.SetVoice("man");
    EXPECT_EQ(catalogue.GetSoundPath(601), base + "\\default\\poi\\chemist_601.ogg");
    // Through the skin manager's listener interface, as a language switch
    // reaches it: the visibility chosen survives the reload.
    catalogue.SetSubcategoryVisibility(601, 0);
    LanguageListener& listener = catalogue;
    listener.OnLanguageChanged("de");
    ASSERT_NE(catalogue.FindSubcategory(601), nullptr);
    EXPECT_EQ(catalogue.FindSubcategory(601)->visibility, 0);
}

}  // namespace
