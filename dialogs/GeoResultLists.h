// The two lists of the address search: the countries (geocoder areas) of
// the map set, and every match of the typed text. Both are standard screens
// with one list ("List", id 4) under the bars; a tap on a row enables OK, a
// long press on a row (or OK) ends with 0, Back with 1, BackBack with 3.
// The lists are filled again at every binding of the layout. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/SearchResult.h"
#include "ui/ListBox.h"
#include "ui/StdDialog.h"

// A list box that passes a row's secondary action (18) on to its own
// listeners with itself as sender, as every list box does; the two differ
// only in their rows: a number and a name, or a number, a title and details.
class CountryListBox : public ListBox {
public:
    CountryListBox(int id, std::string name) : ListBox("", id, std::move(name)) {}
    ListRow* CreateRow(const std::string& name, int id) override;
};

class GeoResultListBox : public ListBox {
public:
    GeoResultListBox(int id, std::string name) : ListBox("", id, std::move(name)) {}
    ListRow* CreateRow(const std::string& name, int id) override;
};

// The place text of a result's row: its context, or for a town with a
// municipality "municipality, context".
std::string ResultPlaceText(const SearchResult& result);
// A result's context as a person reads it: the address data joins the
// names of the areas around a place with bare commas ("La
// Condamine,Monaco"); shown, each comma is followed by a space.
std::string ContextText(const std::string& context);

// The frame both list screens share: the list and OK enabled only while a
// row is current.
class GeoListDlg : public StdDialog {
public:
    static constexpr int kListId = 4;

    explicit GeoListDlg(std::string layoutName) : StdDialog(std::move(layoutName)) {}
    int OnCreate() override;
    // The standard bars, OK disabled and the list filled again.
    void UpdateBars() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnOk() override;

    ListBox* List() const { return list_; }

protected:
    virtual ListBox* MakeList() = 0;
    virtual void Fill() = 0;
    // OK with the list's current row (-1: none).
    virtual void Choose(int row) = 0;

    ListBox* list_ = nullptr;
};

class MultiCountryDlg : public GeoListDlg {
public:
    // The area names are UI texts from this id on (id + area).
    static constexpr int32_t kAreaNameText = 15000;  // + area id

    MultiCountryDlg() : GeoListDlg("MultiCountryDlg") {}
    // The geocoder areas of the map set, set by the opener before the loop.
    void SetAreas(std::vector<int32_t> areaIds) { areaIds_ = std::move(areaIds); }
    // The chosen area; -1 when none was chosen.
    int32_t ChosenArea() const { return chosenArea_; }

    struct Entry {
        std::string name;
        int32_t area;
    };
    // The listed areas in row order.
    const std::vector<Entry>& Entries() const { return entries_; }

protected:
    ListBox* MakeList() override;
    // One row (number from 1, name) per area with a name, in collating order
    // of the names; an area whose name text is empty is left out.
    void Fill() override;
    void Choose(int row) override;

private:
    std::vector<int32_t> areaIds_;
    std::vector<Entry> entries_;
    int32_t chosenArea_ = -1;
};

class MultiGeoResultsDlg : public GeoListDlg {
public:
    // The title: this text with its first "%s" replaced by the count, or
    // for a single result the text that says so.
    static constexpr int32_t kTitleText = 1514;
    static constexpr int32_t kOneResultTitleText = 31211;

    MultiGeoResultsDlg() : GeoListDlg("MultiGeoResultsDlg") {}
    // Set by the opener before the loop.
    void SetResults(std::vector<SearchResult> results) { results_ = std::move(results); }
    const std::vector<SearchResult>& Results() const { return results_; }
    // A copy of the chosen result; an empty result when none was chosen.
    SearchResult GetChosenResult() const;
    int ChosenRow() const { return chosenRow_; }

protected:
    ListBox* MakeList() override;
    // One row ("n.", name, place text) per result in order; the title with
    // the count.
    void Fill() override;
    void Choose(int row) override;

private:
    std::vector<SearchResult> results_;
    int chosenRow_ = -1;
};
