// The result list of the POI search: one row per result that passes the
// row filter (0 every result, 1 map POIs, 2 user POIs), numbered by its
// place among all results so that a filtered list keeps gaps, with name,
// kind, icon and distance ("999 m", "1.2 km"). A row's detail button shows
// the POI's details in a second list of at least 7 rows (name, kind,
// street, place, phone, information, web address); Back returns to the
// rows. For a user POI the details offer "Edit" and "Delete" (which asks
// first, as the map-point dialog does).
//
// OK or a long press on a row uses the POI: it is remembered in the
// location history, then handed back (pick mode, after renaming it on the
// keyboard in rename mode) or its location actions open. "DirectGoto"
// navigates to it and "ShowOnMap" shows it, both only in the alternative
// layout ("MultiPoiDlg_2") of the go-to menu. End codes: 0 used (or the
// POI deleted), 1 back, 2 the route dialog is wanted, 3 back to the map.
// The results belong to the search and outlive the dialog. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Location.h"
#include "dialogs/PoiDialogServices.h"
#include "ui/ListRow.h"
#include "ui/StdDialog.h"

class LabelButton;
class ListBox;
class PoiInfo;

class MultiPoiDlg : public StdDialog {
public:
    static constexpr int kList1Id = 4;
    static constexpr int kList2Id = 10;
    static constexpr int kDirectGotoId = 20;
    static constexpr int kShowOnMapId = 21;
    static constexpr int kDeleteId = 38;
    static constexpr int kEditId = 39;
    static constexpr int kDetailRows = 7;
    static constexpr int32_t kDeleteText = 1349;

    using Results = std::vector<std::unique_ptr<PoiInfo>>;

    explicit MultiPoiDlg(PoiDialogServices services);

    // Before the dialog runs; the results are borrowed.
    void SetResults(const Results* results) { results_ = results; }
    void SetPickMode(bool on) { pickMode_ = on; }
    void SetRenameMode(bool on) { renameMode_ = on; }
    // The layout "MultiPoiDlg_2" with "DirectGoto" and "ShowOnMap".
    void SetAltLayout(bool on);
    void SetRowFilter(int32_t filter) { rowFilter_ = filter; }
    // The POI that OK, "DirectGoto" or "ShowOnMap" acted on.
    const PoiLocation& GetChosen() const { return chosen_; }

    // The row texts of result `index`: number, short name, kind name, icon
    // id and distance in metres.
    static ListEntry RowOf(int index, const PoiInfo& poi, const PoiCategories* categories);
    // The detail rows of the result: text, row type and for type "0" an
    // icon id; padded with empty rows of type "6" to 7.
    static std::vector<ListEntry> DetailsOf(const PoiInfo& poi, const PoiCategories* categories);

    int OnCreate() override;
    // The standard bars, then the rows filled again.
    void UpdateBars() override;
    // The standard layout; OK and the row buttons disabled.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnOk() override;
    // From the details back to the rows; from the rows end code 1.
    void OnBack() override;

    ListBox* Rows() const { return list1_; }
    ListBox* Details() const { return list2_; }
    const std::vector<int>& RowToResult() const { return rowToResult_; }

private:
    void Fill();
    void EnableRowButtons(bool enable);
    const PoiInfo* CurrentResult() const;
    void ShowDetails();
    void ShowRows();
    // Remembers the current row's POI in the history and fills chosen_;
    // false without a current result.
    bool TakeCurrent();
    void DirectGoto();
    void ShowOnMap();
    void DeleteUserPoi();
    void EditUserPoi();

    PoiDialogServices services_;
    const Results* results_ = nullptr;
    LabelButton* directGoto_ = nullptr;
    LabelButton* showOnMap_ = nullptr;
    LabelButton* delete_ = nullptr;
    LabelButton* edit_ = nullptr;
    ListBox* list1_ = nullptr;
    ListBox* list2_ = nullptr;
    PoiLocation chosen_;
    std::vector<int> rowToResult_;
    int32_t rowFilter_ = 0;
    bool pickMode_ = false;
    bool renameMode_ = false;
    bool altLayout_ = false;
};
