// The recent destinations of the location history, newest first: addresses,
// typed or picked positions, favourites and POIs, each with its display text,
// its position and a kind icon. Choosing a row rebuilds the place from the
// history; OK hands it back (plain variant, end code 0) or opens the
// location actions for it (go-to variant, or for a via point); "GoTo"
// navigates to it and "ShowOnMap" shows it (go-to variant only); "ClearHist"
// deletes the chosen entry and, held, clears the whole history. Every use
// moves the entry to the front of the history; the history file is written
// by its owner later, never by this dialog. End codes: 0 a place was handed
// back, 1 back, 2 the route dialog is wanted, 3 back to the map. Show on map
// is hidden without that screen. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/DestinationServices.h"
#include "dialogs/PlaceListDlg.h"
#include "ui/ListRow.h"

struct LocationHistoryEntry;

class RecentPlacesDlg : public PlaceListDlg {
public:
    static constexpr int kClearId = 22;
    // UI texts: clear everything, delete one ("%s" the row), their caption.
    static constexpr int32_t kClearAllText = 1276;
    static constexpr int32_t kDeleteText = 1277;
    static constexpr int32_t kClearCaption = 1278;

    explicit RecentPlacesDlg(DestinationServices services);
    ~RecentPlacesDlg() override;

    // Before the dialog runs: "GoTo" and "ShowOnMap" are offered and OK
    // opens the location actions; the layout becomes "RecentPlacesDlg_2".
    void SetGoToVariant(bool on);
    // Before the dialog runs: OK opens the location actions for a via point.
    void SetViaOnly(bool on) { viaOnly_ = on; }
    // The place of the row chosen last; null before any. Owned by the dialog.
    const Location* GetLocation() const { return chosen_.get(); }

    int OnCreate() override;
    void OnOk() override;

    // The row texts of an entry: display text, position text, kind, x, y
    // and for a POI its icon number; false for an entry that is not listed
    // (another kind, an address without city). The position notation is
    // AddrFormat's.
    static bool RowOf(const LocationHistoryEntry& entry, int32_t notation, ListEntry& row);
    // "E "/"W " and the longitude, " N "/" S " and the latitude, in the
    // notation of FormatDegrees; a coordinate below 1 counts as west or
    // south.
    static std::string PositionText(int32_t x, int32_t y, int32_t notation);

protected:
    void Fill() override;
    // Any event while a row is current chooses it.
    void OnListEvent(int code) override;
    void GoTo() override;
    void ShowOnMap() override;
    void DeleteRow() override;
    void DeleteAll() override;

private:
    void Choose();
    // The first entry of the current row's kind (invalid ones passed over)
    // at the row's position; null without one.
    const LocationHistoryEntry* FindRowEntry() const;
    bool Promote();

    bool goToVariant_ = false;
    bool viaOnly_ = false;
    std::unique_ptr<Location> chosen_;
    // Kind, x and y of each row, in list order.
    struct RowKey {
        int32_t kind;
        int32_t x;
        int32_t y;
    };
    std::vector<RowKey> rowKeys_;
};
