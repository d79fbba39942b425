// The keyboard over the address search compiled from the shared Monaco
// extract, as a person types a town and a street on the kit skin: the
// field shows the best match, only continuing keys can be pressed, and the
// list button opens every match. Skipped when the extract is absent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/GeoResultLists.h"
#include "tests/dialogs/MonacoSearchFixture.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"

namespace {

using KeyboardMonacoTest = MonacoSearchSteps;

TEST_F(KeyboardMonacoTest, ATownAndAStreetTypedOnTheKeysOfTheRealMap) {
    {
        KeyboardDlg k(1, &settings);
        k.SetSearchController(controller.get());
        k.SetInputFilter(std::make_unique<CityNameFilter>());
        Type("MONTE C", true);
        ui.Then([](UiHarness& h) {
            auto* k = dynamic_cast<KeyboardDlg*>(h.TopDialog());
            EXPECT_EQ(k->ValueLabel()->Text(), "Monte-Carlo");
            EXPECT_EQ(k->EnteredLabel()->Text(), "MONTE C");
            EXPECT_EQ(k->ListButton()->Text(), "1");
            // Only the next letter of CARLO is offered.
            EXPECT_EQ(KeyboardTest::EnabledKeys(*k), "A");
            // What a person sees: the key frames of enabled and disabled
            // keys differ on screen.
            const LabelButton* a = k->Key(k->Mode(), "A");
            const LabelButton* b = k->Key(k->Mode(), "B");
            const UiPoint pa = a->GetAbsolutePos();
            const UiPoint pb = b->GetAbsolutePos();
            EXPECT_NE(h.Pixel(pa.x + a->Width() / 2, pa.y + 3),
                      h.Pixel(pb.x + b->Width() / 2, pb.y + 3));
        });
        Tap("OK");
        ASSERT_EQ(ui.Run(k), 0);
    }
    ASSERT_EQ(controller->GetCurrentResult().name, "Monte-Carlo");
    controller->SetFromResult(controller->GetCurrentResult());
    ASSERT_EQ(controller->Mode(), kResultStreet);

    KeyboardDlg k(1, &settings);
    k.SetSearchController(controller.get());
    k.SetInputFilter(std::make_unique<StreetNameFilter>());
    Type("BOULEVARD", true);
    ui.Then([](UiHarness& h) {
        auto* k = dynamic_cast<KeyboardDlg*>(h.TopDialog());
        EXPECT_TRUE(k->SpaceKey()->IsEnabled());
        EXPECT_NE(k->ListButton()->Text(), "");
        EXPECT_NE(k->ListButton()->Text(), "1");
    });
    Type(" DES M", true);
    Tap("BtnList");
    Then([](UiHarness& h) {
        auto* list = dynamic_cast<MultiGeoResultsDlg*>(h.TopDialog());
        ASSERT_NE(list, nullptr);
        ASSERT_FALSE(list->Results().empty());
        EXPECT_EQ(list->Results()[0].name, "Boulevard des Moulins");
    });
    TapRow(0);
    Tap("OK");
    Tap("OK");
    EXPECT_EQ(ui.Run(k), 0);
    EXPECT_EQ(controller->GetCurrentResult().name, "Boulevard des Moulins");
    EXPECT_EQ(pool.Main().Entries().size(), 1u);
}

}  // namespace
