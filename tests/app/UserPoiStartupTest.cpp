// The user POI database as the program opens it at start-up, one POI short
// of its limit: a POI added by hand goes into the index the start-up opened
// (every page read anew, the file past what the index keeps decoded) and is
// found where it was put; the next one is refused with the limit's message.
// The harness has no skin, so the POI catalogue's names are not resolved:
// the manager is handed a catalogue over the same definitions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramServices.h"
#include "search/PoiCategories.h"
#include "search/UserPoiManager.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"
#include "tests/app/StartupProgram.h"
#include "tools/CompleteMapSet.h"
#include "tools/PoiCategoryWriter.h"
#include "tools/UserPoiWriter.h"

namespace {

constexpr const char* kFolder = "\\SDMMC\\Trovika";
constexpr const char* kAddins = "\\SDMMC\\Trovika\\TrovikaAddins";

struct AnyTexts : PoiTextSource {
    std::string GetText(int32_t id) const override { return "text " + std::to_string(id); }
};

}  // namespace

TEST(UserPoiStartup, APoiAddedToADatabaseOneShortOfItsLimitIsFoundAndTheNextRefused) {
    TempDeviceRoot root;
    root.SetProgramPath();
    LinkHostFile(root, "\\SDMMC\\Trovika\\Vera.ttf", VeraFile("Vera.ttf"));
    PoiSubcategory parking;
    parking.categoryId = 5;
    parking.subcategoryId = 51;
    parking.categoryTextId = 1;
    parking.subcategoryTextId = 2;
    parking.visibility = 1;
    WritePoiDefinitions("\\SDMMC\\Trovika\\poi_VIZ.def", {parking});
    WritePanelStyleFile(kFolder);
    CompleteMapSetOptions demo;
    demo.folder = "\\SDMMC\\Trovika\\Demo";
    ASSERT_TRUE(WriteCompleteMapSet(demo));
    root.MakeDir(kAddins);
    std::vector<UserPoiFileRecord> records(19999);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].longitude = 7.0 + double(i % 300) * 0.001;
        records[i].latitude = 43.0 + double(i / 300) * 0.001;
        records[i].category = 5;
        records[i].subcategory = 51;
        records[i].name = "p" + std::to_string(i);
    }
    ASSERT_EQ(WriteUserPoiDatabase(kAddins, "poi", records, true), 0);

    int countBefore = 0, added = 0, countAfter = 0, found = 0, refused = -1;
    std::vector<std::string> limitMessages;
    auto mainView = [&](StartupProgram& program) {
        UserPoiManager* pois = program.GetUserPoiManager();
        ASSERT_NE(pois, nullptr);
        AnyTexts texts;
        PoiCategories catalogue("\\SDMMC\\Trovika\\poi_VIZ.txt", texts);
        pois->SetCategories(&catalogue);
        countBefore = pois->PoiCount();
        added = pois->AddPoi(7.4251, 43.7384, 5, 51, "Hand made", 0, "", "", "", "");
        countAfter = pois->PoiCount();
        std::vector<int64_t> ids;
        found = pois->Layer()->SearchNear(7.4251, 43.7384, 5, 51, "hand", ids, 10);
        program.messages.clear();
        refused = pois->AddPoi(7.43, 43.74, 5, 51, "One too many", 0, "", "", "", "");
        limitMessages = program.messages;
        pois->SetCategories(program.GetPoiCategories());
    };
    std::vector<std::string> messages;
    ASSERT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);
    EXPECT_EQ(countBefore, 19999);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(countAfter, 20000);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(limitMessages, std::vector<std::string>{"1377/7"});
}
