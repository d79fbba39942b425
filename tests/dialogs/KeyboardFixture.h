// The keyboard over the kit skin at 320x240 in the headless window, with
// the place search the program builds (the history pool asked before the
// address search, next characters collected, starting at the towns of the
// map's area) over an address database: KeyboardSteps leaves the database
// to the test, KeyboardTest writes a geocoder of towns around Monaco (one
// with streets and house numbers) and 130 towns "Vald.." so that a prefix
// has more than a hundred matches. Steps tap keys by their text on the
// panel on show.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/KeyboardDlg.h"
#include "mapdata/GeocoderAddressDatabase.h"
#include "search/AddressRelocation.h"
#include "search/History.h"
#include "search/SearchController.h"
#include "search/SearchProviders.h"
#include "tests/dialogs/DestinationFixture.h"
#include "tests/search/GeocoderFixture.h"
#include "ui/GridPanel.h"

inline GeocoderSource KeyboardTowns() {
    GeoWriterArea area;
    area.id = 1;
    GeoWriterTown monaco{"Monaco", 742000, 4373000, -1, 7, 0, {}};
    GeoWriterStreet moulins{"Boulevard des Moulins", 742500, 4374000, 0, {}};
    for (const char* number : {"1", "3", "12"}) moulins.houses.push_back({number, 742500, 4374000});
    monaco.streets.push_back(moulins);
    monaco.streets.push_back({"Avenue de la Costa", 742300, 4374100, 0, {}});
    area.towns.push_back(monaco);
    area.towns.push_back({"Monte Carlo", 742700, 4374200, -1, 7, 0, {}});
    area.towns.push_back({"Moneghetti", 741800, 4373800, -1, 7, 0, {}});
    area.towns.push_back({"Menton", 750000, 4377000, -1, 7, 0, {}});
    for (char a = 'a'; a <= 'e'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            area.towns.push_back({std::string("Vald") + a + b, 700000, 4300000, -1, 7, 0, {}});
        }
    }
    GeocoderSource source;
    source.areas.push_back(area);
    return source;
}

class KeyboardSteps : public DestinationTest {
public:
    // The place search over the database (taken over).
    void SearchOver(std::unique_ptr<GeocoderAddressDatabase> database) {
        db = std::move(database);
        resolver = std::make_unique<AddressResultResolver>(*db);
        pool.SetResolver(resolver.get());
        address = std::make_unique<AddressSearchProvider>(*db);
        composite.Add(pool);
        composite.Add(*address);
        controller = std::make_unique<SearchController>(composite);
        controller->SetCollectNextChars(true);
        StartAtTowns();
    }

    // The controller at the towns of the map's area, nothing typed.
    void StartAtTowns() {
        SearchResult country;
        country.type = kResultCountry;
        country.areaId = db->GetCurrentArea();
        controller->SetFromResult(country);
    }

    static KeyboardDlg* Top(UiHarness& h) { return dynamic_cast<KeyboardDlg*>(h.TopDialog()); }

    // Steps: tap the key of that text on the panel on show (it must be
    // there; a disabled key takes no tap, unless `enabled` asks that every
    // key be enabled in its turn); tap a control of the keyboard.
    KeyboardSteps& Type(const std::string& keys, bool enabled = false) {
        for (char c : keys) {
            const std::string text(1, c);
            ui.Then([text, enabled](UiHarness& h) {
                KeyboardDlg* k = Top(h);
                ASSERT_NE(k, nullptr);
                UiElement* key =
                    text == " " ? static_cast<UiElement*>(k->SpaceKey()) : k->Key(k->Mode(), text);
                ASSERT_NE(key, nullptr) << text;
                if (enabled) {
                    EXPECT_TRUE(key->IsEnabled()) << text;
                }
                TapOn(h, key);
            });
        }
        return *this;
    }
    KeyboardSteps& Erase() { return Tap("BackSpace"); }
    // Steps: tap the control that opens the keyboard, type the keys, OK.
    KeyboardSteps& Enter(const std::string& opener, const std::string& keys) {
        Tap(opener);
        Type(keys);
        return Tap("OK");
    }
    // The fixture's steps, chaining on as the keyboard's.
    KeyboardSteps& Tap(const std::string& name) {
        DestinationTest::Tap(name);
        return *this;
    }
    KeyboardSteps& TapRow(int row) {
        DestinationTest::TapRow(row);
        return *this;
    }
    KeyboardSteps& Answer(int button) {
        DestinationTest::Answer(button);
        return *this;
    }
    KeyboardSteps& Then(UiHarness::Step step) {
        DestinationTest::Then(std::move(step));
        return *this;
    }
    // A hardware key to the top dialog.
    KeyboardSteps& Key(uint32_t key) {
        ui.Key(key);
        return *this;
    }
    KeyboardSteps& Check(std::function<void(KeyboardDlg&)> check) {
        ui.Then([check](UiHarness& h) {
            KeyboardDlg* k = Top(h);
            ASSERT_NE(k, nullptr);
            check(*k);
        });
        return *this;
    }

    // The coordinate entry's separator key on the digit panel, found by the
    // one mark it shows: the degree sign, the minute mark or the point it
    // adds next.
    static UiElement* SeparatorKey(const KeyboardDlg& k) {
        for (const char* mark : {"\xC2\xB0", "'", "."})
            if (UiElement* key = k.Key(KeyboardDlg::kModeDigits, mark)) return key;
        return nullptr;
    }

    // The texts of the enabled keys of the panel on show, in grid order.
    static std::string EnabledKeys(const KeyboardDlg& k) {
        std::string out;
        if (GridPanel* panel = k.Panel(k.Mode())) {
            for (UiElement* key : panel->GetCells()) {
                if (key && key->IsEnabled()) out += key->Text();
            }
        }
        return out;
    }

    std::unique_ptr<GeocoderAddressDatabase> db;
    std::unique_ptr<AddressResultResolver> resolver;
    HistoryPool pool;
    std::unique_ptr<AddressSearchProvider> address;
    CompositeSearchProvider composite;
    std::unique_ptr<SearchController> controller;
};

class KeyboardTest : public KeyboardSteps {
public:
    KeyboardTest() {
        WriteGeoFolder(kit.Root(), "mco", KeyboardTowns());
        geo = std::make_unique<GeoSet>(std::vector<std::string>{"mco"});
        SearchOver(std::make_unique<GeocoderAddressDatabase>(std::move(geo->geocoder)));
    }

    std::unique_ptr<GeoSet> geo;
};
