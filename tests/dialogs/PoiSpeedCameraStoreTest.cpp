// The speed-camera store over a POI catalogue written by the catalogue
// writer and a user-POI manager in a scratch device: which subcategories
// are camera types, what a stored camera looks like, and the visibility.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/PoiSpeedCameraStore.h"
#include "search/PoiCategories.h"
#include "search/UserPoiDatabase.h"
#include "search/UserPoiManager.h"
#include "support/TempDeviceRoot.h"
#include "tools/PoiCategoryWriter.h"

namespace {

constexpr const char* kFolder = "\\SDMMC\\AddIns";

class NumberTexts : public PoiTextSource {
public:
    std::string GetText(int32_t id) const override { return "t" + std::to_string(id); }
};

PoiSubcategory Sub(int32_t category, int32_t subcategory, int32_t speedFlag, int32_t visible) {
    PoiSubcategory s;
    s.categoryId = category;
    s.subcategoryId = subcategory;
    s.iconId = 5;
    s.categoryTextId = 100 + category;
    s.subcategoryTextId = 1000 + subcategory;
    s.visibility = visible;
    s.speedFlag = speedFlag;
    return s;
}

class PoiSpeedCameraStoreTest : public ::testing::Test {
protected:
    PoiSpeedCameraStoreTest() {
        root.MakeDir(kFolder);
        root.MakeDir("\\app");
        // Category 23: two flagged cameras around an unflagged one and one
        // flagged with 2; a flagged subcategory of another category.
        WritePoiDefinitions("\\app\\poi_VIZ.def",
                            {Sub(23, 231, 1, 0), Sub(23, 232, 0, 1), Sub(23, 233, 1, 1),
                             Sub(23, 234, 2, 1), Sub(5, 51, 1, 1)});
        catalogue = std::make_unique<PoiCategories>("\\app\\poi_VIZ.txt", texts);
    }

    TempDeviceRoot root;
    NumberTexts texts;
    std::unique_ptr<PoiCategories> catalogue;
};

TEST_F(PoiSpeedCameraStoreTest, CameraTypesAreTheFlaggedSubcategoriesOfTheCameraCategory) {
    PoiSpeedCameraStore store(catalogue.get(), nullptr);
    const std::vector<SpeedCameraType> types = store.CameraTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].subcategoryId, 231);
    EXPECT_EQ(types[0].name, "t1231");
    EXPECT_EQ(types[1].subcategoryId, 233);
    EXPECT_TRUE(PoiSpeedCameraStore(nullptr, nullptr).CameraTypes().empty());
}

TEST_F(PoiSpeedCameraStoreTest, ACameraIsStoredOnlyInAnOpenStoreForAKnownType) {
    UserPoiManager closed(kFolder, catalogue.get(), nullptr);
    EXPECT_FALSE(PoiSpeedCameraStore(catalogue.get(), &closed).AddSpeedCamera(7.4, 43.7, 231, 50));
    EXPECT_FALSE(PoiSpeedCameraStore(catalogue.get(), nullptr).AddSpeedCamera(7.4, 43.7, 231, 50));

    UserPoiManager pois(kFolder, catalogue.get(), nullptr);
    ASSERT_TRUE(pois.OpenDatabase());
    PoiSpeedCameraStore store(catalogue.get(), &pois);
    EXPECT_FALSE(store.AddSpeedCamera(7.4, 43.7, 999, 50)) << "unknown subcategory";
    EXPECT_TRUE(store.AddSpeedCamera(7.4246, 43.7384, 233, 90));
    EXPECT_EQ(pois.PoiCount(), 1);
    UserPoiDatabase& db = pois.Layer()->Database();
    int64_t id = 0;
    ASSERT_EQ(db.ListIds(&id, 1), 1);
    std::vector<uint8_t> record(db.LongestRecord() + 1);
    int32_t xy[2] = {};
    db.SetCurrent(record.data(), uint32_t(record.size()), xy);
    ASSERT_EQ(db.ReadCurrent(uint32_t(id)), 0);
    EXPECT_EQ(db.GetCategory(), 23);
    EXPECT_EQ(db.GetSubcategory(), 233);
    EXPECT_EQ(db.GetText3(), "90");
    // The store keeps hundred-thousandths of a degree.
    EXPECT_EQ(xy[0], 742460);
    EXPECT_EQ(xy[1], 4373840);
    db.SetCurrent(nullptr, 0, nullptr);
}

TEST_F(PoiSpeedCameraStoreTest, AHiddenTypeIsShownAndTheCatalogueSaved) {
    PoiSpeedCameraStore store(catalogue.get(), nullptr);
    EXPECT_TRUE(store.IsHiddenOnMap(231));
    EXPECT_FALSE(store.IsHiddenOnMap(233));
    EXPECT_FALSE(store.IsHiddenOnMap(999)) << "an unknown type is not hidden";
    store.ShowOnMap(231);
    EXPECT_FALSE(store.IsHiddenOnMap(231));
    // The saved user file keeps it visible for the next catalogue.
    PoiCategories reread("\\app\\poi_VIZ.txt", texts);
    EXPECT_FALSE(PoiSpeedCameraStore(&reread, nullptr).IsHiddenOnMap(231));
}

}  // namespace
