// The map screen's column of POIs and traffic events ahead. Every round of
// the POI warner fills the rows from the top with the nearest items the
// vehicle still approaches: the item's icon and its distance ("15m",
// "1,2km", "12km"). An item stays while the vehicle comes nearer; once the
// distance has grown more than 5 m over the smallest seen, it is gone until
// the vehicle is farther than twice its radius, when it is forgotten and may
// come back. Each round announces at most one item not announced lately (a
// text to the text callbacks and a sound). The nearest shown item's speed
// value feeds the speed-limit sign. A tap on a row that shows a traffic
// event selects that event and reports 3 to the list's listeners; a tap on
// any other row clears the selection and reports nothing.
//
// The list registers with the warner (when given) for its lifetime. It does
// not own the services, the warner or the text callbacks. UI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "mapscreen/PoiListServices.h"
#include "mapscreen/PoiWarnings.h"
#include "mapscreen/SpeedLimitSource.h"
#include "ui/UiElement.h"

class PoiListRow;

// Receives the text of each announced item.
class PoiTextCallback {
public:
    virtual ~PoiTextCallback() = default;
    virtual void Invoke(const std::string& text) = 0;
};

// The distance text under an icon: empty up to 5 m, then metres rounded
// down to 5 ("495m"), from 500 m kilometres with one truncated decimal
// after a comma ("4,9km"), from 5000 m whole kilometres ("12km").
std::string PoiDistanceText(int metres);

class PoiList : public UiElement, public PoiWarningListener, public SpeedLimitSource {
public:
    static constexpr int kFirstRowId = 5;
    static constexpr int kPressed = 3;
    // How many announced object ids are remembered.
    static constexpr size_t kAnnouncedKept = 8;
    // Sound ids used when an item has no sound of its own.
    static constexpr int32_t kTrafficEventSound = 9999000;
    static constexpr int32_t kDefaultSound = 0;

    struct EventKey {
        uint64_t objectId = 0;
        double x = 0;
        double y = 0;
        friend bool operator==(const EventKey&, const EventKey&) = default;
    };

    // rowCount hidden rows with ids 5, 6, ... reporting to the list; the
    // list sizes itself. warner may be null.
    PoiList(std::string text, int id, int rowCount, std::string name, PoiListServices& services,
            PoiWarningSource* warner);
    ~PoiList() override;

    // One round: fills the rows, announces, offers the speed value, forgets
    // the items left far behind, then relayouts.
    void OnPoiWarnings(const std::vector<PoiWarningItem>& items) override;

    // Registered once; removing an unknown callback does nothing.
    void AddTextCallback(PoiTextCallback* callback);
    void RemoveTextCallback(PoiTextCallback* callback);
    // The traffic event of the row tapped last; false when that row showed
    // no event.
    bool GetSelectedEvent(EventKey& out) const;
    // Forgets every tracked and announced item, hides the rows and offers
    // no speed.
    void ClearAll();

    bool ShouldShow(int) override { return true; }
    bool IsExceeded(int) override { return false; }
    int GetPriority() override { return 0; }
    int GetLimit() override { return speedKmh_; }

    // Layout first; a POILIST node's size becomes the maximum size, its
    // field 7 (unless -1) every row's background image and its field 6
    // (unless -1) every row label's font.
    void ApplyLayout(const LayoutNode* node) override;
    // Stacks the rows from the top (hidden ones too) and answers the width
    // of the last row + 1 and the bottom of the last row inside the maximum
    // height (every row when there is none).
    UiSize GetSize() const override;
    bool ChildAffectsAutoSize(UiElement*) override { return false; }
    void OnControlEvent(UiElement* sender, int code) override;

    int RowCount() const { return int(rows_.size()); }
    PoiListRow* Row(int index) const { return rows_.at(size_t(index)); }

private:
    using Key = std::tuple<uint64_t, double, double>;
    struct Tracked {
        int smallest = 0;
        bool approaching = true;
        int radius = 0;
    };

    // Whether the item is to be shown this round (tracking it on first
    // sight).
    bool UpdateVisibility(const Key& key, const PoiWarningItem& item);
    void ShowItem(size_t row, const PoiWarningItem& item, const PoiListServices::Subcategory* sub,
                  std::string& sound);
    void Announce(const PoiWarningItem& item, const std::string& sound);
    void Prune();

    PoiListServices& services_;
    PoiWarningSource* warner_;
    std::vector<PoiListRow*> rows_;  // owned as children
    std::vector<BitmapHandle> rowIcons_;
    std::map<Key, Tracked> tracked_;
    std::deque<uint64_t> announced_;
    std::map<int, EventKey> eventRows_;
    int selectedEventRow_ = 0;
    int speedKmh_ = 0;
    std::vector<PoiTextCallback*> textCallbacks_;
};
