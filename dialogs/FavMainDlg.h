// The favourites of the program's favourites list, one row each (number,
// name, description), with their actions: OK uses the current favourite
// (hands it back in select mode, else opens the location actions for it),
// "GoTo" navigates to it and "ShowOnMap" shows it (both only with the
// destination buttons, as the go-to menu opens it), "Minus" deletes it
// (held: deletes every favourite), "Plus" adds one and a long press on a
// row renames it (an emptied name keeps the old one). Every use of a favourite records it in the location
// history and writes the history file. End codes: 0 a favourite was handed
// back, 1 back, 2 the route dialog is wanted, 3 back to the map.
//
// "Plus" opens the menu of sources for a new favourite (refused with a
// message while the list is full); renaming needs the text entry and
// "ShowOnMap" the show-on-map screen, each skipped or hidden without it.
// After a deletion the settings observers of the map section are told, so
// that the favourites layer is drawn again. While open the dialog is a
// display of the remote-control server: a client that changes the
// favourites makes it list them again. UI thread only.
#pragma once

#include <cstdint>

#include "base/Location.h"
#include "dialogs/DestinationServices.h"
#include "dialogs/PlaceListDlg.h"
#include "mapscreen/MapDisplayApi.h"

class FavMainDlg : public PlaceListDlg {
public:
    static constexpr int kPlusId = 5;
    static constexpr int kMinusId = 6;
    // UI texts: delete one ("%s" the name), delete all.
    static constexpr int32_t kDeleteText = 57;
    static constexpr int32_t kDeleteAllText = 1274;
    // Posted to itself after a long press on a row.
    static constexpr int kRenameMessage = 2;

    explicit FavMainDlg(DestinationServices services);

    // Before the dialog runs: OK hands the current favourite back (unless
    // in via mode).
    void SetSelectMode(bool on) { selectMode_ = on; }
    // Before the dialog runs: "GoTo" and "ShowOnMap" are offered; the
    // layout becomes "FavMainDlg_2".
    void ShowDestinationButtons(bool on);
    // Before the dialog runs: the favourite is to become a via point.
    void SetViaMode(bool on) { viaMode_ = on; }
    // The favourite handed back (after end code 0 in select mode) or last
    // acted on.
    const FavouriteLocation& GetChosen() const { return chosen_; }
    // Whether a favourite was deleted while the dialog was open.
    bool Changed() const { return changed_; }

    // The standard bars, the buttons and the list.
    int OnCreate() override;
    void OnOk() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // With a deletion: the map section's observers are told.
    int OnClose() override;

protected:
    void Fill() override;
    // A long press renames the row's favourite (through a posted message),
    // anything else enables the row buttons when a row is current.
    void OnListEvent(int code) override;
    void GoTo() override;
    void ShowOnMap() override;
    void DeleteRow() override;
    void DeleteAll() override;
    void OnMessage(int code) override;

private:
    // The current row's favourite index; -1 without a current row.
    int CurrentIndex() const;
    void Use(const FavouriteLocation& favourite);
    void Rename();
    void Add();

    // The remote server's refresh lists the favourites again.
    class RemoteRefresh : public MapDisplayApi {
    public:
        explicit RemoteRefresh(FavMainDlg& dialog) : dialog_(dialog) {}
        void Refresh() override { dialog_.Fill(); }

    private:
        FavMainDlg& dialog_;
    };

    RemoteRefresh remoteRefresh_{*this};
    bool remoteRegistered_ = false;
    FavouriteLocation chosen_;
    bool changed_ = false;
    bool selectMode_ = false;
    bool showDestinationButtons_ = false;
    bool viaMode_ = false;
};
