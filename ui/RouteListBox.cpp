/*
 * Turns the points of a route into list rows and reports what the user does with them. A rebuild
 * throws the old rows away, makes new ones from the borrowed points, dresses them in skin frames
 * and then fits the scroll range to the new row count. Layout and scrolling place rows by their
 * index alone, while presses are traced back from row ids, so ids and row order must stay in step:
 * a via row's id minus 3 is its index.
 */
#include "ui/RouteListBox.h"

#include <algorithm>

#include "base/Location.h"
#include "ui/Button.h"
#include "ui/MapPointRow.h"
#include "ui/NinePieces.h"
#include "ui/PlaceRows.h"
#include "ui/RouteListPoints.h"
#include "ui/ScrollBar.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

// Nine skin images by id, in frame piece order.
void LoadPieces(NinePieceImages& pieces, const int32_t (&ids)[9]) {
    for (size_t i = 0; i < 9; ++i) Button::SkinImage(pieces[i], ids[i]);
}

// The normal and selected looks of a kind of row.
struct Look {
    int32_t normal[9];
    int32_t selected[9];
};
constexpr Look kEndLook = {{263, 264, 265, 266, 267, 268, 269, 270, 271},
                           {272, 273, 274, 275, 276, 277, 278, 279, 280}};
constexpr Look kExactLook = {{235, 236, 237, 238, 239, 240, 241, 242, 243},
                             {244, 245, 246, 247, 248, 249, 250, 251, 252}};
// Empty slots and inexact via points share the ends' centre piece.
constexpr Look kSlotLook = {{438, 439, 440, 441, 267, 443, 444, 445, 446},
                            {447, 448, 449, 450, 276, 452, 453, 454, 455}};

void ApplyLook(ListRow* row, const Look& look) {
    NinePieceImages normal, selected;
    LoadPieces(normal, look.normal);
    LoadPieces(selected, look.selected);
    row->SetImages(normal);
    row->SetSelectedImages(selected);
}

}  // namespace

RouteListBox::RouteListBox(std::string text, int id, std::string name)
    : ListBox(std::move(text), id, std::move(name)) {}

TypedListRow* RouteListBox::CreateRouteRow(const Location& location, int id,
                                           const std::string& label, bool locked, int32_t type) {
    TypedListRow* row = nullptr;
    switch (location.kind) {
        case kLocationGps:
            row = new PositionRow("", id, locked, type);
            break;
        case kLocationAddress:
            row = new AddressRow("", id, locked, type);
            break;
        case kLocationPoi:
            row = new PoiRow("", id, locked, type);
            break;
        case kLocationFavourite:
            row = new FavouriteRow("", id, locked, type);
            break;
        case kLocationMapPoint:
            row = new MapPointRow("", id, locked, type);
            break;
        default:
            return nullptr;
    }
    row->SetLocation(location, label);
    row->SetVisible(true);
    return row;
}

void RouteListBox::Rebuild() {
    Clear();
    // Clear deletes the rows these two point to, and without route points nothing below sets them
    // again, so they must not keep the old addresses.
    start_ = destination_ = nullptr;
    std::vector<ListRow*>& rows = MutableRows();
    if (points_) {
        // Common finish for a new row: frame images, events sent to this list, ownership as a
        // child and, with append, a place in the row order. A null row, which CreateRouteRow
        // returns for an unknown kind, is passed over.
        auto adopt = [this, &rows](TypedListRow* row, const Look& look, bool append) {
            if (!row) return;
            ApplyLook(row, look);
            row->AddListener(this);
            AddChild(row);
            if (append) rows.push_back(row);
        };
        start_ = CreateRouteRow(points_->GetStart(), kStartId, SkinText(kStartText), true, 0);
        destination_ = CreateRouteRow(points_->GetDestination(), kDestinationId,
                                      SkinText(kDestinationText), true, 1);
        adopt(start_, kEndLook, true);
        // The destination becomes a child now but enters the row order only after all slots, so
        // that the via rows start at index 1.
        adopt(destination_, kEndLook, false);

        const int32_t n = std::max(points_->ViaPointCount(), 0);
        const int32_t perPage = RowsPerPage();
        // At least a page of slots is filled: with 4 rows per page, 2 via points give 4 slots and
        // 6 give 6.
        const int32_t slots = std::max(perPage, n);
        // The location of slots without a point. The extra slot below uses its row without a null
        // test, so this kind must be one that CreateRouteRow knows.
        const GpsLocation empty;
        for (int32_t i = 0; i < slots; ++i) {
            TypedListRow* row;
            bool exact = false;
            if (i < n) {
                const Location& via = points_->GetViaPoint(i);
                exact = via.GetExact();
                row = CreateRouteRow(via, int(i) + kFirstViaId, std::to_string(i + 1) + ".", false,
                                     exact ? 2 : 3);
            } else {
                row =
                    CreateRouteRow(empty, int(i) + kFirstViaId, "", false, TypedListRow::kNoMarker);
            }
            // Exact via points on the light look: their rows write dark.
            adopt(row, exact ? kExactLook : kSlotLook, true);
        }
        // With 4 rows per page and 2 via points the rows are start, via, via, empty, empty, so
        // index 3 gets the add button.
        if (n < perPage) {
            // The first empty slot (row 0 is the start).
            if (size_t(n) + 1 < rows.size())
                static_cast<TypedListRow*>(rows[size_t(n) + 1])->ShowAddButton();
        } else if (n < kMaxViaPoints) {
            // No slot is free, so one more is made after the last: 4 via points on a page of 4
            // give it id 8 and index 5.
            TypedListRow* row =
                CreateRouteRow(empty, int(slots) + kFirstViaId, "", false, TypedListRow::kNoMarker);
            row->ShowAddButton();
            adopt(row, kSlotLook, true);
        }
        if (destination_) rows.push_back(destination_);
    }
    // Rows beyond one page, which also shows start and destination. A page of 4 holds 6 rows: 4
    // via points make 7 with the add slot, so k is 1; 8 make 10, so k is 4.
    const int32_t k = int32_t(rows.size()) - RowsPerPage() - 2;
    ScrollBar* bar = GetScrollBar();
    bar->SetMax(k > 0 ? k : 0);
    bar->SetValue(bar->GetValue());
    bar->SetEnabled(k > 0);
    Relayout(false);
    NotifyListeners(this, kChanged);
}

void RouteListBox::ApplyLayout(const LayoutNode* node) {
    if (!node) return;
    ListBox::ApplyLayout(node);
    if (RowsPerPage() > 0) Rebuild();
}

void RouteListBox::OnLayout() {
    if (width_ == 0 && height_ == 0) return;
    const int32_t slots = RowsPerPage() + 2;
    // Rounded down, so a page may fall short of the list's height: 252 over 5 slots gives 50 and a
    // bottom limit of 250.
    const int32_t h = height_ / slots;
    const int32_t bar = ScrollBarWidth();
    const int32_t x = ScrollBarOnLeft() ? bar : 0;
    const std::vector<ListRow*>& rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) rows[i]->SetRect({x, int32_t(i) * h, width_ - bar, h});
    SetBottomLimit(slots * h);
    ListBox::OnLayout();
}

void RouteListBox::OnControlEvent(UiElement* sender, int code) {
    if (!sender) return;
    const std::vector<ListRow*>& rows = Rows();
    // Tested before the ids, so that the bar's own id cannot pass for the start or destination.
    if (sender == GetScrollBar()) {
        if (rows.empty()) return;
        const int32_t page = GetScrollBar()->GetValue();
        const int32_t h = rows[0]->Height();
        // The bar's value is the index of the top row: with value 2 and height 50, row 0 moves to
        // -100 and row 2 to 0.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i]->SetPos(rows[i]->X(), (int32_t(i) - page) * h);
        KillTimer(this);
        InvalidateSelf();
        UpdateNow();
        return;
    }
    if (sender->Id() == kStartId) {
        NotifyListeners(this, kStartEvent);
        return;
    }
    if (sender->Id() == kDestinationId) {
        NotifyListeners(this, kDestinationEvent);
        return;
    }
    if (code == kAddPressed) {
        NotifyListeners(this, kAddPressed);
        return;
    }
    // The last comparison turns away a sender whose id falls in the range without being that row.
    const int i = sender->Id() - kDestinationId;
    if (i < 1 || size_t(i) >= rows.size() || rows[size_t(i)] != sender) return;
    ListRow* row = rows[size_t(i)];
    if (!BeginRowPress(row)) return;
    if (i != CurrentRow()) {
        SetCurrentRow(i);
        for (ListRow* r : rows) r->SetSelected(false);
        row->SetSelected(true);
        // Sent after the selection is complete. A listener that rebuilds the list deletes row, so
        // nothing may use it after this call.
        NotifyListeners(this, kChanged);
    }
}
