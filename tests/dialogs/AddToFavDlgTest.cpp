// Adding a favourite from the favourites dialog's "Plus": each source lands
// in the favourites file under the typed or the default name, a pick on
// the map is added once, the GPS source waits for a position, and a full
// list refuses with a message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/AddFromMapDlg.h"
#include "dialogs/AddToFavDlg.h"
#include "dialogs/FavMainDlg.h"
#include "tests/dialogs/DestinationFixture.h"

namespace {

using Names = std::vector<std::string>;

class AddToFavDlgTest : public DestinationTest {
protected:
    AddToFavDlgTest() {
        MakeFavourites({FavRecord("Work", 7420000, 43730000, "Office")}, 3);
        ScriptTextEntry();
        services.describePosition = [](double, double) { return std::string("Quai Antoine 1er"); };
        services.gpsFix = [this](int32_t& x, int32_t& y) {
            x = 7425000;
            y = 43735000;
            return fix;
        };
    }
    // What a fresh reader of the favourites file finds besides "Work":
    // "name x y".
    Names AddedInFile() {
        FavouritesList reread(kFolder, false, nullptr);
        Names names;
        for (int i = 0; i < reread.GetCount(); ++i) {
            const FavouriteLocation& f = reread.GetLocationAt(i);
            if (f.name == "Work") continue;
            names.push_back(f.name + " " + std::to_string(f.x) + " " + std::to_string(f.y));
        }
        return names;
    }

    int fix = 2;
};

TEST_F(AddToFavDlgTest, EachSourceLandsInTheFavouritesFileOnce) {
    settings.SetDouble(SettingSection::LastAddress, SettingKey::LastAddrX, 7.4);
    settings.SetDouble(SettingSection::LastAddress, SettingKey::LastAddrY, 43.7);
    const struct {
        const char* name;
        std::function<void()> steps;
        std::string typed;
        std::string added;
    } cases[] = {
        {"GPS position", [this] { Tap("NewFavGps"); }, "Harbour", "Harbour 7425000 43735000"},
        {"GPS position, empty name", [this] { Tap("NewFavGps"); }, "", "2 7425000 43735000"},
        {"map",
         [this] {
             Tap("FromMap").Then([](UiHarness& h) {
                 auto* map = dynamic_cast<AddFromMapDlg*>(h.TopDialog());
                 ASSERT_NE(map, nullptr);
                 map->TakePoint(7.4246, 43.7384);
             });
         },
         "Quay", "Quay 7424600 43738400"},
        {"coordinates", [this] { Tap("PageNext").Tap("Coordinates").Tap("OK"); }, "Spot",
         "Spot 7400000 43700000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFavourites({FavRecord("Work", 7420000, 43730000, "Office")}, 3);
        typed = {{0, c.typed}};
        entered.clear();
        FavMainDlg dialog(services);
        Tap("Plus");
        c.steps();
        Then([&](UiHarness& h) { EXPECT_EQ(h.TopDialog(), &dialog) << "the menu closed"; });
        RunToEnd(dialog);
        EXPECT_EQ(AddedInFile(), (Names{c.added}));
        // The default name is offered first (without the language's
        // prefix: one more than the favourites).
        EXPECT_EQ(entered, (Names{"2"}));
    }
}

TEST_F(AddToFavDlgTest, WithoutAPositionTheGpsSourceIsDisabledAndCancellingAddsNothing) {
    fix = 3;
    {
        FavMainDlg dialog(services);
        Tap("Plus").Then([this](UiHarness& h) {
            EXPECT_FALSE(Enabled(*h.TopDialog(), "NewFavGps"));
            EXPECT_TRUE(Enabled(*h.TopDialog(), "FromMap"));
        });
        Tap("Back");
        RunToEnd(dialog);
    }
    fix = 1;
    typed = {{1, ""}};  // the keyboard's back
    AddToFavDlg menu(services);
    Tap("NewFavGps").Then([&](UiHarness& h) { EXPECT_EQ(h.TopDialog(), &menu); });
    EXPECT_EQ(RunToEnd(menu), Dialog::kEndWindowClosed);
    EXPECT_TRUE(AddedInFile().empty());
}

TEST_F(AddToFavDlgTest, AFullListRefusesPlusWithAMessage) {
    MakeFavourites({FavRecord("A", 1, 1), FavRecord("B", 2, 2), FavRecord("C", 3, 3)}, 3);
    FavMainDlg dialog(services);
    Tap("Plus").Then([](UiHarness& h) {
        EXPECT_NE(dynamic_cast<MessageDlg*>(h.TopDialog()), nullptr) << "no menu over a full list";
    });
    Answer(1);
    RunToEnd(dialog);
    EXPECT_EQ(boxes, (Names{"The list of favourites is full."}));
    EXPECT_EQ(AddedInFile().size(), 3u);
}

}  // namespace
