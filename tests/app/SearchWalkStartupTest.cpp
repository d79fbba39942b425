// A person's walk through the address entry and the POI search, as the
// program's own start-up sets them up on the demo device over the Monaco
// map set compiled from the extract, at both screen sizes. Every screen is
// kept as build/app-shots/walk-<size>-<page>.png for a person to look at.
// Skipped without data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/AddressMainDlg.h"
#include "dialogs/GeoResultLists.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/MultiPoiDlg.h"
#include "dialogs/PoiMainDlg.h"
#include "dialogs/ShowOnMapDlg.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/clock.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/ListBox.h"
#include "ui/MessageDlg.h"
#include "ui/ObjectInfoRow.h"
#include "ui/PlaceRows.h"
#include "ui/SkinManager.h"
#include "ui/StdDialog.h"
#include "ui/TextRows.h"

namespace {

using namespace dialog_script;

class SearchWalkStartupTest : public DemoDeviceRun,
                              public ::testing::WithParamInterface<const char*> {
protected:
    void Look(Dialog& d, const std::string& page) {
        KeepFrame(d, std::string("walk-") + GetParam() + "-" + page);
        CutTexts(&d, page, cut_);
    }
    void TearDown() override { EXPECT_TRUE(cut_.empty()) << ::testing::PrintToString(cut_); }

    std::vector<std::string> cut_;
};

// The names of the rows of a list of address matches, in row order.
std::vector<std::string> RowNames(Dialog* d) {
    std::vector<std::string> names;
    for (const ListEntry& e : static_cast<MultiGeoResultsDlg*>(d)->List()->Entries())
        names.push_back(e.size() > 1 ? e[1] : "");
    return names;
}

// A street chosen from the list of a few letters' matches: the list reads
// in the order the map's address index holds the names, whether the first
// word or a later one begins with the letters, the keyboard's best match is
// the first row, the name picked fills the field without a cut, and the map
// shows the street.
TEST_P(SearchWalkStartupTest, AStreetPickedFromTheListOfAFewLetters) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    size_t stepsDone = 0, stepsMade = 0;
    std::string town, best, picked, street;
    std::vector<std::string> streets;
    double streetX = 0, streetY = 0, shownX = 0, shownY = 0;
    bool numberOpens = true;
    int32_t numberColour = 0, countryColour = 1;
    program->onMapScreen = [&](MainViewDlg&) {
        Script script;
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(Shown(d, "Address")); });
        script.Add(Is<AddressMainDlg>(), [](Dialog* d) { TapOn(Shown(d, "CityFrame")); });
        TypeOnKeys(script, "MONTE", false);
        script.Add(Is<KeyboardDlg>(), [&](Dialog* d) {
            town = static_cast<KeyboardDlg*>(d)->ValueLabel()->Text();
            TapOn(static_cast<KeyboardDlg*>(d)->OkButton());
        });
        script.Add(Is<AddressMainDlg>(), [](Dialog* d) { TapOn(Shown(d, "StreetFrame")); });
        TypeOnKeys(script, "BOUL", false);
        script.Add(Is<KeyboardDlg>(), [&](Dialog* d) {
            Look(*d, "keyboard-street");
            best = static_cast<KeyboardDlg*>(d)->ValueLabel()->Text();
            TapOn(static_cast<KeyboardDlg*>(d)->ListButton());
        });
        script.Add(Is<MultiGeoResultsDlg>(), [&](Dialog* d) {
            Look(*d, "street-list");
            streets = RowNames(d);
            ListBox* list = static_cast<MultiGeoResultsDlg*>(d)->List();
            const auto& rows = list->Rows();
            for (size_t i = 0; i < streets.size() && i < rows.size(); ++i) {
                if (streets[i] != "Boulevard des Moulins") continue;
                return TapListRow(list, rows[i]);
            }
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<MultiGeoResultsDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->OkButton()); });
        script.Add(Is<KeyboardDlg>(), [&](Dialog* d) {
            Look(*d, "keyboard-picked");
            picked = static_cast<KeyboardDlg*>(d)->ValueLabel()->Text();
            TapOn(static_cast<KeyboardDlg*>(d)->OkButton());
        });
        script.Add(Is<AddressMainDlg>(), [&](Dialog* d) {
            Look(*d, "address-street");
            const AddressLocation& a = static_cast<AddressMainDlg*>(d)->GetAddress();
            street = a.streetName;
            // Boulevard des Moulins has no house numbers in the extract.
            auto* number = static_cast<LabelButton*>(Shown(d, "NumberFrame"));
            numberOpens = number->IsEnabled();
            numberColour = number->TextLabel()->GetFontDesc().textColour;
            countryColour = static_cast<LabelButton*>(Shown(d, "CountryFrame"))
                                ->TextLabel()->GetFontDesc().textColour;
            streetX = a.streetX / 1e6;
            streetY = a.streetY / 1e6;
            TapOn(Shown(d, "ShowOnMap"));
        });
        script.Add(
            MapShownASecond(),
            [&](Dialog* d) {
                Look(*d, "street-on-map");
                shownX = static_cast<ShowOnMapDlg*>(d)->View()->GetCentreX();
                shownY = static_cast<ShowOnMapDlg*>(d)->View()->GetCentreY();
                TapOn(static_cast<StdDialog*>(d)->BackButton());
            });
        script.Add(Is<AddressMainDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Add(Is<GoToDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        stepsMade = 14;
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
        stepsDone = script.Done();
    };
    Run(program);
    EXPECT_EQ(stepsDone, stepsMade) << "the script stopped there";
    EXPECT_EQ(town, "Monte-Carlo");
    // The street picked once comes first as a recent place when the test
    // runs again; the others keep the index's order, where a name whose
    // later word begins with the letters is not put behind the others.
    std::vector<std::string> others = streets;
    std::erase(others, "Boulevard des Moulins");
    EXPECT_EQ(others.size() + 1, streets.size()) << ::testing::PrintToString(streets);
    EXPECT_EQ(others, (std::vector<std::string>{"Boulevard Louis II", "Boulevard Princesse Charlotte",
                                                "Boulevard du Larvotto",
                                                "All\xC3\xA9" "es des Boulingrins",
                                                "Boulevard de Suisse"}));
    EXPECT_EQ(best, streets.empty() ? "" : streets.front());
    EXPECT_EQ(picked, "Boulevard des Moulins");
    EXPECT_EQ(street, "Boulevard des Moulins");
    EXPECT_FALSE(numberOpens);
    EXPECT_EQ(numberColour, countryColour) << "the house number looks as if it opened";
    EXPECT_NEAR(shownX, streetX, 1e-4);
    EXPECT_NEAR(shownY, streetY, 1e-4);
}

// The casinos found by name around the Casino square: each row's name
// keeps clear of its distance (a long name wraps in its box), and a row's
// details name the place and its kind, the kind with its own picture (not
// the picture of a missing icon).
TEST_P(SearchWalkStartupTest, PlacesFoundByNameListClearOfTheirDistances) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    size_t stepsDone = 0;
    std::vector<std::string> names, overlaps, details;
    // The kind's picture in the details, and the missing icon's picture.
    const auto pixelsOf = [](const Bitmap* b) {
        return b == nullptr ? std::vector<uint32_t>()
                            : std::vector<uint32_t>(b->Pixels(),
                                                    b->Pixels() + size_t(b->width) *
                                                                      size_t(b->FrameHeight()));
    };
    std::vector<uint32_t> kindIcon, missing;
    program->onMapScreen = [&](MainViewDlg&) {
        BitmapHandle fallback;
        if (SkinManager* skin = program->GetSkinManager()) skin->GetImage(fallback, 341);
        missing = pixelsOf(fallback.Get());
        Script script;
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(Shown(d, "Poi")); });
        script.Add(Is<PoiMainDlg>(), [](Dialog* d) { TapOn(Shown(d, "name")); });
        TypeOnKeys(script, "CASINO");
        script.Add(Is<PoiMainDlg>(), [&](Dialog* d) {
            Look(*d, "poi-named");
            TapOn(static_cast<StdDialog*>(d)->OkButton());
        });
        script.Add(Is<MultiPoiDlg>(), [&](Dialog* d) {
            Look(*d, "poi-casino");
            for (ListRow* r : static_cast<MultiPoiDlg*>(d)->Rows()->Rows()) {
                auto* row = static_cast<PoiRow*>(r);
                if (!row->IsVisible() || row->Name()->Text().empty()) continue;
                names.push_back(row->Name()->Text());
                const int32_t nameEnd = row->Name()->X() + row->Name()->GetSize().width;
                if (nameEnd > row->Distance()->X()) overlaps.push_back(row->Name()->Text());
            }
            auto* rows = static_cast<MultiPoiDlg*>(d)->Rows();
            if (rows->Rows().empty()) return TapOn(static_cast<StdDialog*>(d)->BackButton());
            TapOn(static_cast<PoiRow*>(rows->Rows()[0])->ActionButton());
        });
        script.Add(Is<MultiPoiDlg>(), [&](Dialog* d) {
            Look(*d, "poi-casino-details");
            for (const ListEntry& e : static_cast<MultiPoiDlg*>(d)->Details()->Entries())
                if (!e.empty() && !e[0].empty()) details.push_back(e[0]);
            for (ListRow* r : static_cast<MultiPoiDlg*>(d)->Details()->Rows()) {
                auto* row = dynamic_cast<ObjectInfoRow*>(r);
                if (row != nullptr && row->IsVisible() && row->Text()->Text() == "Casino")
                    kindIcon = pixelsOf(row->Icon()->GetImage().Get());
            }
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<MultiPoiDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Add(Is<PoiMainDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Add(Is<GoToDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
        stepsDone = script.Done();
    };
    // Public services (the casinos' kind) around the Casino square, typed
    // as the search centre.
    Run(program,
        "[Gps]\r\nGpsUsed=0\r\n[LastPoi]\r\nPoiCategory=9\r\nPoiSearchByGps=2\r\n"
        "[LastAddress]\r\nLastAddrX=7.4275\r\nLastAddrY=43.7394\r\n");
    EXPECT_EQ(stepsDone, 9u) << "the script stopped there";
    EXPECT_EQ(names, (std::vector<std::string>{"Casino de Monte Carlo",
                                               "Monte Carlo Sporting Club and Casino"}));
    EXPECT_TRUE(overlaps.empty()) << ::testing::PrintToString(overlaps);
    EXPECT_EQ(details, (std::vector<std::string>{"Casino de Monte Carlo", "Casino"}));
    ASSERT_FALSE(missing.empty());
    EXPECT_FALSE(kindIcon.empty()) << "the kind has no picture";
    EXPECT_TRUE(kindIcon != missing) << "the kind shows the missing picture";
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, SearchWalkStartupTest,
                         ::testing::Values("320x240", "640x480"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
