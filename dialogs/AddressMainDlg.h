// The address entry: country, town, street and house number built level by
// level on the keyboard with the address search, or recalled from the
// recent addresses of the location history (only those the opened map
// still holds), then used: handed back to the opener (select and return
// modes, optionally named as a favourite), the location actions, navigate
// now ("GoTo") or show on the map ("ShowOnMap"), the last two only in the
// go-to menu's variant (layout "AddressMainDlg_2").
//
// Each level is cleared when one above it changes. A street or house
// number taken from the keyboard is checked against the map as a whole
// address before the address is used; an address that fails stays in the
// dialog without a message, one whose house number is not found loses it.
// Every use records the address in the location history. With one country
// in the map set it is chosen at once and its button greyed; with none,
// every entry stays disabled. End codes: 0 the address was used or handed
// back, 1 back, 2 the route dialog is wanted, 3 back to the map, 4 the
// window closed. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Location.h"
#include "dialogs/DestinationServices.h"
#include "search/LocationHistory.h"
#include "search/SearchResult.h"
#include "ui/StdDialog.h"

class Label;
class LabelButton;
class Panel;

class AddressMainDlg : public StdDialog {
public:
    static constexpr int kCountryId = 9;
    static constexpr int kCityId = 4;
    static constexpr int kStreetId = 5;
    static constexpr int kNumberId = 6;
    static constexpr int kListSwitchId = 10;
    static constexpr int kNextId = 11;
    static constexpr int kGoToId = 20;
    static constexpr int kShowOnMapId = 21;
    // UI texts.
    static constexpr int32_t kChooseCityText = 38;
    static constexpr int32_t kCityPromptText = 39;
    static constexpr int32_t kStreetPromptText = 42;
    static constexpr int32_t kNumberButtonText = 43;
    static constexpr int32_t kNumberPromptText = 44;
    static constexpr int32_t kNoStreetCaption = 53, kNoStreetText = 54;
    static constexpr int32_t kShortCityCaption = 393, kShortCityText = 394;
    static constexpr int32_t kShortStreetCaption = 395, kShortStreetText = 396;
    static constexpr int32_t kNoCityCaption = 397, kNoCityText = 398;
    static constexpr int32_t kChooseCountryText = 853;
    static constexpr int32_t kNoStreetsText = 1023;
    // The street frame before a town is chosen, and why the house-number
    // frame of a street without numbers in the map is grey.
    static constexpr int32_t kTownFirstText = 31240, kNoNumbersText = 31241;
    static constexpr int32_t kCountryNameText = 15000;  // + area id
    // Search levels of the address search.
    static constexpr int kTownMode = 2, kStreetMode = 3, kNumberMode = 4;
    // How far a recalled address may lie from what the map holds (degrees):
    // a street is matched closely, a town alone more loosely.
    static constexpr double kStreetReach = 10e-6;
    static constexpr double kTownReach = 40e-6;

    explicit AddressMainDlg(DestinationServices services);

    // --- Set by the opener before the loop -------------------------------
    // OK hands the address back; with requireExact only one with a house
    // number (others go through the location actions). Ignored once the
    // dialog runs.
    void SetReturnMode(bool requireExact);
    // With the return mode: the address is named as a favourite first.
    void SetAskFavouriteName(bool on) { askFavouriteName_ = on; }
    // GoTo and ShowOnMap are offered; the layout becomes "AddressMainDlg_2".
    void ShowDestinationButtons(bool on);
    // OK hands back whatever address there is (a search centre).
    void SetSelectOnly(bool on) { selectOnly_ = on; }

    // The address built, after the loop.
    const AddressLocation& GetAddress() const { return address_; }

    int OnCreate() override;
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // A tap on the grey house-number frame of a street without numbers
    // says why it is grey.
    int OnPointerUp(int button, int x, int y) override;
    void OnOk() override;

    // Degrees to millionths: cut toward zero, then one more when the rest is
    // above one half (a half itself, and any negative rest, is not rounded).
    static int32_t ToMillionths(double degrees);
    // The address as the search result of that level, positions in degrees
    // (the city's and street's fall back to the address's while unset).
    static SearchResult SeedResult(const AddressLocation& address, int type);

    bool PendingVerify() const { return pendingVerify_; }
    bool CityHasStreets() const { return cityHasStreets_; }

private:
    struct Recent {
        LocationHistoryEntry entry;
        int state = 0;  // 0 not verified, 1 valid, 2 not in the map
    };

    // Levels.
    void SelectCountry(int32_t areaId);
    bool ChooseCountry(bool ask);
    void GreyCountry();
    static void ShowLevel(LabelButton* button, bool enabled);
    void ClearCity();
    void ClearStreet();
    void EnterCity();
    void EnterStreet();
    void EnterNumber();
    // Runs the keyboard over the search at that level; its end code.
    int RunKeyboard(int32_t prompt, int mode, int searchMode);
    bool EndedEverything(int code);
    void SeedSearch();

    // Recent addresses.
    void RestartRecent();
    // From the cursor on: the first entry found in the map becomes valid and
    // the cursor stays on it; entries not found are passed over for good.
    void VerifyRecent();
    bool LocateRecent(LocationHistoryEntry& entry);
    void ApplyRecent(const LocationHistoryEntry& entry);
    void NextRecent();
    void StoreLastPosition();

    // Use of the address.
    bool VerifyAddress();
    bool PrepareUse();
    void SaveToHistory();
    void GoTo();
    void ShowOnMap();

    void Refresh();
    void RefreshCountry();
    void UpdateButtons();
    int32_t AreaCount() const;

    DestinationServices services_;
    AddressLocation address_;
    std::vector<Recent> recent_;
    size_t cursor_ = 0;
    bool pendingVerify_ = false;
    bool cityHasStreets_ = false;
    bool returnAddress_ = false;
    bool requireExact_ = false;
    bool askFavouriteName_ = false;
    bool destinationButtons_ = false;
    bool selectOnly_ = false;
    bool created_ = false;

    LabelButton* country_ = nullptr;  // children, owned by the element tree
    LabelButton* city_ = nullptr;
    Panel* cityBox_ = nullptr;
    Label* region_ = nullptr;
    LabelButton* street_ = nullptr;
    LabelButton* number_ = nullptr;
    LabelButton* listSwitch_ = nullptr;
    LabelButton* prev_ = nullptr;
    LabelButton* next_ = nullptr;
    LabelButton* goTo_ = nullptr;
    LabelButton* showOnMap_ = nullptr;
};
