// The POI dialogs over the kit skin: the destination dialogs' harness plus
// a small POI catalogue written by the catalogue writer (two categories,
// "Fuel" with two kinds and "Sights" with nine), and on demand the user
// POI manager in the add-ins folder that the settings name.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/PoiMainDlg.h"
#include "search/PoiCategories.h"
#include "search/UserPoiManager.h"
#include "support/FakePoiIcons.h"
#include "tests/dialogs/DestinationFixture.h"
#include "tools/PoiCategoryWriter.h"

class NamedPoiTexts : public PoiTextSource {
public:
    std::string GetText(int32_t id) const override {
        const auto it = names.find(id);
        return it != names.end() ? it->second : "t" + std::to_string(id);
    }
    std::map<int32_t, std::string> names = {
        {101, "Fuel"}, {102, "Sights"}, {1011, "Petrol"}, {1012, "Charging"}};
};

class PoiDialogTest : public DestinationTest {
public:
    static constexpr const char* kAddins = "\\SDMMC\\AddIns";
    static constexpr const char* kDefinitions = "\\SDMMC\\Trovika\\poi_VIZ.def";
    static constexpr const char* kUserFile = "\\SDMMC\\Trovika\\poi_VIZ.txt";

    static PoiSubcategory Sub(int32_t category, int32_t subcategory, int32_t visibility) {
        PoiSubcategory s;
        s.categoryId = category;
        s.subcategoryId = subcategory;
        s.iconId = subcategory * 1000 + 1;
        s.categoryTextId = 100 + category;
        s.subcategoryTextId = 1000 + subcategory;
        s.visibility = visibility;
        return s;
    }

    PoiDialogTest() {
        std::vector<PoiSubcategory> subs = {Sub(1, 11, 1), Sub(1, 12, 2)};
        for (int32_t s = 21; s <= 29; ++s) subs.push_back(Sub(2, s, 0));
        WritePoiDefinitions(kDefinitions, subs);
        catalogue = std::make_unique<PoiCategories>(kUserFile, texts);
        settings.SetString(SettingSection::AddIns, SettingKey::AddInsPath, kAddins);
    }

    // The manager over the add-ins folder, made when missing.
    UserPoiManager& UserPois() {
        if (!userPois) {
            kit.Root().MakeDir(kAddins);
            userPois = std::make_unique<UserPoiManager>(kAddins, catalogue.get(), nullptr);
            EXPECT_TRUE(userPois->OpenDatabase());
        }
        return *userPois;
    }

    // Steps: wait (a minute at most) for the search thread to end, then let
    // the 300 ms timer see it and the posted message open the list.
    PoiDialogTest& AwaitResults(PoiMainDlg& search) {
        ui.Then([this, &search](UiHarness&) { AwaitSearch(&search); });
        ui.Wait(3);
        return *this;
    }
    // The same for the search dialog on top.
    PoiDialogTest& AwaitResults() {
        ui.Then([this](UiHarness& h) { AwaitSearch(dynamic_cast<PoiMainDlg*>(h.TopDialog())); });
        ui.Wait(3);
        return *this;
    }
    void AwaitSearch(PoiMainDlg* search) {
        ASSERT_NE(search, nullptr) << "no POI search on top";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!search->SearchEnded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(search->SearchEnded()) << "the search thread did not end";
        clock.Advance(PoiMainDlg::kPollMs + 10);
    }

    NamedPoiTexts texts;
    FakePoiIcons icons{11001, 12001};
    std::unique_ptr<PoiCategories> catalogue;
    std::unique_ptr<UserPoiManager> userPois;
};
