#pragma once
// The list of the route's points in the route dialogs: the start on top
// (id 2), one row per via point (ids 4 on), empty slots up to a page, an
// add button in the first empty slot while fewer than eight via points are
// set (an extra slot when the page is full), and the destination at the
// bottom (id 3). It builds its rows itself from a RouteListPoints, the row
// class chosen by each point's kind; ListBox::AddRow is not used. Besides
// the list's 1 (tap) and 2 (long press) it tells its listeners 14 (rebuilt,
// or a press made another row current), 15 and 16 (any event of the start
// or destination row) and 17 (an add button). UI thread only.

#include <cstdint>
#include <string>

#include "ui/ListBox.h"

class Location;
class RouteListPoints;
class TypedListRow;

class RouteListBox : public ListBox {
public:
    static constexpr int kStartId = 2;
    static constexpr int kDestinationId = 3;
    static constexpr int kFirstViaId = 4;
    static constexpr int kMaxViaPoints = 8;
    static constexpr int kChanged = 14;
    static constexpr int kStartEvent = 15;
    static constexpr int kDestinationEvent = 16;
    static constexpr int kAddPressed = 17;
    static constexpr int32_t kStartText = 76;
    static constexpr int32_t kDestinationText = 78;

    RouteListBox(std::string text, int id, std::string name);

    // The points the rows are built from; borrowed, null for none (a rebuild
    // then only empties the list).
    void SetRoutePoints(const RouteListPoints* points) { points_ = points; }
    // Deletes every row and builds them again from the route points; no
    // current row afterwards; tells 14.
    void Rebuild();

    // The row for the location's kind (0 position, 1 address, 2 POI, 3
    // favourite, 4 map point) showing it with the label, visible and not
    // yet added anywhere; null for any other kind.
    static TypedListRow* CreateRouteRow(const Location& location, int id, const std::string& label,
                                        bool locked, int32_t type);

    // Never used: null.
    ListRow* CreateRow(const std::string&, int) override { return nullptr; }
    // Id - 3, so that a via row's index is its place in the row list.
    int GetRowIndex(const ListRow* row) const override { return row->Id() - kDestinationId; }
    // The list's layout, then a rebuild when the node gives rows per page.
    void ApplyLayout(const LayoutNode* node) override;
    // Every row a page row's height: the page holds rows per page + 2.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;

    TypedListRow* StartRow() const { return start_; }
    TypedListRow* DestinationRow() const { return destination_; }

private:
    const RouteListPoints* points_ = nullptr;
    TypedListRow* start_ = nullptr;        // owned as a child
    TypedListRow* destination_ = nullptr;  // owned as a child
};
