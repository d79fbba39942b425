// The country list and the list of matches on the kit skin, and the choice
// pop-up: what their rows show, in which order, and what ends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/ChoiceListDlg.h"
#include "dialogs/GeoResultLists.h"
#include "tests/dialogs/DestinationFixture.h"
#include "ui/Label.h"
#include "ui/TextRows.h"

namespace {

using GeoResultLists = DestinationTest;

// Flattens a list's entries into one string per row, so that a test can compare the whole list,
// order included, in one expectation. The tests fill a dialog, queue checks and taps through the
// fixture, then run it and compare the end code and the choice. In these dialogs 0 ends with a
// choice, 1 comes from Back and 3 from BackBack.
std::vector<std::string> RowTexts(const ListBox& list) {
    std::vector<std::string> out;
    for (const ListEntry& e : list.Entries()) {
        std::string row;
        // The bar is added once the row has text, so "1" and "France" become "1|France", while an
        // empty first cell leaves no bar.
        for (const std::string& t : e) row += (row.empty() ? "" : "|") + t;
        out.push_back(row);
    }
    return out;
}

TEST_F(GeoResultLists, CountriesAreOrderedByCollationAndNumberedInThatOrder) {
    MultiCountryDlg dialog;
    // 7 has no name in the language package: left out. Raw bytes would put
    // Österreich after Polska.
    dialog.SetAreas({1, 2, 3, 4, 5, 6, 7});
    Then([](UiHarness& h) {
        auto* d = dynamic_cast<MultiCountryDlg*>(h.TopDialog());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(RowTexts(*d->List()),
                  (std::vector<std::string>{"1|Deutschland", "2|France", "3|Italia", "4|Monaco",
                                            "5|\xC3\x96sterreich", "6|Polska"}));
        // Rows count from 0, so index 4 is the row numbered 5. The bytes C3 96 are the UTF-8 form
        // of the capital O with umlaut; the hex escape ends there because s is not a hex digit.
        auto* row = dynamic_cast<CountryRow*>(d->List()->Rows()[4]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Name()->Text(), "\xC3\x96sterreich");
        EXPECT_FALSE(d->OkButton()->IsEnabled());
    });
    // A tap just selects: the dialog is still on top afterwards, and OK, disabled until now,
    // becomes usable.
    TapRow(3).Then([](UiHarness& h) {
        EXPECT_TRUE(dynamic_cast<StdDialog*>(h.TopDialog())->OkButton()->IsEnabled());
    });
    Tap("OK");
    EXPECT_EQ(ui.Run(dialog), 0);
    // The result is the area's id and not its row: row index 3 is shown as number 4 and stands for
    // id 1.
    EXPECT_EQ(dialog.ChosenArea(), 1);  // Monaco
}

TEST_F(GeoResultLists, WithoutNamedAreasOnlyBackEndsTheCountryList) {
    MultiCountryDlg dialog;
    // Neither id yields a row, so there is nothing to select and OK stays disabled.
    dialog.SetAreas({40, 41});
    Then([](UiHarness& h) {
        auto* d = dynamic_cast<MultiCountryDlg*>(h.TopDialog());
        EXPECT_TRUE(d->List()->Entries().empty());
        EXPECT_FALSE(d->OkButton()->IsEnabled());
    });
    Tap("Back");
    EXPECT_EQ(ui.Run(dialog), 1);
    EXPECT_EQ(dialog.ChosenArea(), -1);
}

// The municipality defaults to empty for results that carry none.
SearchResult Result(int32_t type, std::string name, std::string context,
                    std::string municipality = "") {
    SearchResult r;
    r.type = type;
    r.subId = 7;
    r.name = std::move(name);
    r.context = std::move(context);
    r.municipality = std::move(municipality);
    return r;
}

TEST_F(GeoResultLists, ResultRowsShowTheNumberTheNameAndThePlace) {
    MultiGeoResultsDlg dialog;
    // The municipality goes before the context for towns alone: "Monaco-Ville, Monaco". A town
    // without one shows its context with no leading comma, and "Ignored" must not appear for the
    // street or the house number.
    dialog.SetResults({Result(kResultTown, "Monaco", "Monaco", "Monaco-Ville"),
                       Result(kResultTown, "Menton", "Alpes-Maritimes"),
                       Result(kResultStreet, "Quai Albert 1er", "Monaco", "Ignored"),
                       Result(kResultHouseNumber, "4", "Quai Albert 1er, Monaco", "Ignored")});
    Then([](UiHarness& h) {
        auto* d = dynamic_cast<MultiGeoResultsDlg*>(h.TopDialog());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Title()->Text(), "4 matches");
        EXPECT_EQ(RowTexts(*d->List()),
                  (std::vector<std::string>{
                      "1.|Monaco|Monaco-Ville, Monaco", "2.|Menton|Alpes-Maritimes",
                      "3.|Quai Albert 1er|Monaco", "4.|4|Quai Albert 1er, Monaco"}));
    });
    // A long press on a row chooses it at once.
    HoldRow(1);
    EXPECT_EQ(RunToEnd(dialog), 0);
    // ChosenRow counts from 0, so 1 is the row shown as "2." and its result is Menton.
    EXPECT_EQ(dialog.ChosenRow(), 1);
    EXPECT_EQ(dialog.GetChosenResult().name, "Menton");
}

TEST_F(GeoResultLists, NoChoiceGivesAnEmptyResult) {
    MultiGeoResultsDlg dialog;
    dialog.SetResults({});
    Tap("BackBack");
    EXPECT_EQ(ui.Run(dialog), 3);
    EXPECT_EQ(dialog.ChosenRow(), -1);
    // With ChosenRow at -1 there is no entry to look up, so the getter has to return a blank
    // result instead of indexing the list.
    EXPECT_EQ(dialog.GetChosenResult().subId, 0);
    EXPECT_EQ(dialog.GetChosenResult().name, "");
}

TEST_F(GeoResultLists, TheChoicePopupEndsWithTheTappedRowOrBack) {
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        ChoiceListDlg choice;
        // An icon number of -1 means no icon, so this row's text starts at x 0.
        choice.AddItem("English", -1);
        choice.AddItem("Deutsch", 125);
        // Queued ahead of the tap, so both passes check the rows while the pop-up is still open.
        Then([](UiHarness& h) {
            auto* d = dynamic_cast<ChoiceListDlg*>(h.TopDialog());
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->IsOverlay());
            ASSERT_EQ(d->List()->Rows().size(), 2u);
            auto* row = dynamic_cast<ChoiceRow*>(d->List()->Rows()[1]);
            EXPECT_EQ(row->TextLabel()->Text(), "Deutsch");
            // The text starts right of the icon; without an icon at the edge.
            EXPECT_GT(row->Icon()->Width(), 0);
            // With an icon 20 wide the text would start at 20 plus kTextGap.
            EXPECT_EQ(row->TextLabel()->X(), row->Icon()->Width() + ChoiceRow::kTextGap);
            auto* plain = dynamic_cast<ChoiceRow*>(d->List()->Rows()[0]);
            EXPECT_EQ(plain->TextLabel()->X(), 0);
        });
        if (back) {
            Tap("Back");
            EXPECT_EQ(ui.Run(choice), 1);
            // Leaving by Back keeps the selection at -1, whereas a tapped row ends the pop-up at
            // once, without OK, and gives its index.
            EXPECT_EQ(choice.GetSelection(), -1);
        } else {
            TapRow(1);
            EXPECT_EQ(ui.Run(choice), 0);
            EXPECT_EQ(choice.GetSelection(), 1);
        }
    }
}

}  // namespace
