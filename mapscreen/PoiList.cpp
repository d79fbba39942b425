/*
 * Turns each round of warnings into rows of icon and distance, one announcement at most, and a
 * speed value. OnPoiWarnings drives it: UpdateVisibility decides from the tracked distances
 * whether an item is shown, ShowItem fills the row and finds the sound, Announce sends text and
 * sound, and Prune forgets what lies far behind. The tracked items and the announced ids persist
 * between rounds and are trimmed together, while the map from row to traffic event is rebuilt each
 * round.
 */
#include "mapscreen/PoiList.h"

#include <algorithm>
#include <cstdio>

#include "base/NumberText.h"
#include "mapdata/Geodesic.h"
#include "mapscreen/PoiListRow.h"
#include "mapscreen/PoiListServices.h"
#include "ui/Button.h"
#include "ui/LayoutNode.h"

// Integer division truncates throughout: 498 loses 498 % 5 = 3 and gives "495m", 1270 gives 1 and
// 270 / 100 = 2, so "1,2km", and 5999 gives "5km".
std::string PoiDistanceText(int metres) {
    if (metres <= 5) return {};
    char text[32];
    if (metres < 500) {
        std::snprintf(text, sizeof text, "%dm", metres - metres % 5);
    } else if (metres < 5000) {
        std::snprintf(text, sizeof text, "%d,%dkm", metres / 1000, (metres % 1000) / 100);
    } else {
        std::snprintf(text, sizeof text, "%dkm", metres / 1000);
    }
    return text;
}

PoiList::PoiList(std::string text, int id, int rowCount, std::string name,
                 PoiListServices& services, PoiWarningSource* warner)
    : UiElement(std::move(text), id, std::move(name)), services_(services), warner_(warner) {
    for (int i = 0; i < rowCount; ++i) {
        auto* row = new PoiListRow("", kFirstRowId + i, "");
        row->SetAutoSize(true);
        row->SetVisible(false);
        row->AddListener(this);
        AddChild(row);
        rows_.push_back(row);
    }
    rowIcons_.resize(rows_.size());
    SetAutoSize(true);
    // Registering comes last, so that the rows and their icon handles exist before a round can
    // arrive.
    if (warner_ != nullptr) warner_->AddListener(this);
}

PoiList::~PoiList() {
    if (warner_ != nullptr) warner_->RemoveListener(this);
}

void PoiList::OnPoiWarnings(const std::vector<PoiWarningItem>& items) {
    speedKmh_ = 0;
    eventRows_.clear();
    size_t row = 0;
    bool mayAnnounce = true;
    for (const PoiWarningItem& item : items) {
        // Items come nearest first, so a full list drops the farthest ones. They are not tracked
        // either until a round reaches them.
        if (row >= rows_.size()) break;
        const Key key{item.objectId, item.x, item.y};
        const bool show = UpdateVisibility(key, item);
        PoiListServices::Subcategory sub;
        const bool hasSub = services_.FindSubcategory(item.subcategoryId, sub);
        // A POI needs a known subcategory to be shown; a traffic event does not. A skipped item
        // uses up no row, so the shown ones stay packed at the top.
        if (!show || (!hasSub && item.trafficFlag == 0)) continue;
        // An event is recorded only for the row that shows it: a hidden
        // event must not lend its action to the item shown in that row next.
        if (item.trafficFlag == 1) eventRows_[rows_[row]->Id()] = {item.objectId, item.x, item.y};
        std::string sound;
        ShowItem(row, item, hasSub ? &sub : nullptr, sound);
        if (mayAnnounce &&
            std::find(announced_.begin(), announced_.end(), item.objectId) == announced_.end()) {
            // The nearest shown item not yet remembered takes the round's only announcement;
            // others wait for later rounds.
            mayAnnounce = false;
            Announce(item, sound);
        }
        if (row == 0) {
            speedKmh_ =
                services_.HasSpeedLimit(item.categoryId, item.subcategoryId) ? item.infoNumber : 0;
        }
        ++row;
    }
    for (; row < rows_.size(); ++row) rows_[row]->SetVisible(false);
    Prune();
    Relayout(false);
}

// The smallest distance seen decides. With 300 m as the smallest, 304 m still shows the item, but
// 306 m exceeds 300 + 5 and marks it as passed. From then on it stays hidden even if it comes
// nearer, until its record is erased.
bool PoiList::UpdateVisibility(const Key& key, const PoiWarningItem& item) {
    const int metres = int(item.distance);
    auto it = tracked_.find(key);
    if (it == tracked_.end()) {
        tracked_[key] = {metres, true, int(item.threshold)};
        return true;
    }
    Tracked& t = it->second;
    if (!t.approaching) return false;
    if (item.distance < t.smallest) {
        t.smallest = metres;
        return true;
    }
    if (t.smallest + 5 < item.distance) {
        t.approaching = false;
        return false;
    }
    return true;
}

void PoiList::ShowItem(size_t row, const PoiWarningItem& item,
                       const PoiListServices::Subcategory* sub, std::string& sound) {
    int32_t iconId = item.iconId;
    // The fallback also steers the sound: the lookup below tries the icon id chosen here, then the
    // subcategory's sound id, then the general sound for events or POIs.
    if (!services_.HasIcon(iconId) && sub != nullptr) iconId = sub->iconId;
    // The services assign into the handle without releasing what it held.
    rowIcons_[row].Release();
    services_.GetIcon(rowIcons_[row], iconId);
    sound = services_.GetSoundPath(iconId);
    if (sound.empty() && sub != nullptr) sound = services_.GetSoundPath(sub->soundId);
    if (sound.empty()) {
        sound = services_.GetSoundPath(item.trafficFlag == 1 ? kTrafficEventSound : kDefaultSound);
    }
    PoiListRow* r = rows_[row];
    r->SetLabelText(PoiDistanceText(int(item.distance)));
    // The row keeps only a bare pointer, so it must get the new picture each time the handle is
    // refilled.
    r->SetIcon(rowIcons_[row].Get());
    if (!r->IsVisible()) r->SetVisible(true);
}

void PoiList::Announce(const PoiWarningItem& item, const std::string& sound) {
    // At eight remembered ids the oldest makes room, and its tracking records go with it. If that
    // object is still ahead, the next round that reaches it treats it as new and may announce it
    // again.
    if (announced_.size() >= kAnnouncedKept) {
        const uint64_t dropped = announced_.front();
        announced_.pop_front();
        std::erase_if(tracked_,
                      [dropped](const auto& e) { return std::get<0>(e.first) == dropped; });
    }
    announced_.push_back(item.objectId);
    const std::string text =
        item.trafficFlag == 1 ? services_.TrafficEventText(ParseInt(item.name)) : item.name;
    // A callback may remove itself.
    for (PoiTextCallback* callback : std::vector<PoiTextCallback*>(textCallbacks_)) {
        callback->Invoke(text);
    }
    if (!sound.empty()) services_.PlaySound(sound);
}

void PoiList::Prune() {
    int32_t longitude = 0;
    int32_t latitude = 0;
    services_.GetGpsPosition(longitude, latitude);
    const double x = longitude * 1e-6;
    const double y = latitude * 1e-6;
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        const auto& [objectId, px, py] = it->first;
        // An item with radius 400 is forgotten once it is more than 800 away. The position is
        // scaled to degrees above to match the keys.
        if (HaversineDistance(x, y, px, py) > 2.0 * it->second.radius) {
            // This must precede the erase below, because objectId refers into the map entry that
            // the erase destroys.
            std::erase(announced_, objectId);
            it = tracked_.erase(it);
        } else {
            ++it;
        }
    }
}

void PoiList::AddTextCallback(PoiTextCallback* callback) {
    if (callback == nullptr) return;
    if (std::find(textCallbacks_.begin(), textCallbacks_.end(), callback) == textCallbacks_.end()) {
        textCallbacks_.push_back(callback);
    }
}

void PoiList::RemoveTextCallback(PoiTextCallback* callback) {
    std::erase(textCallbacks_, callback);
}

// The selection is a row id, so after a new round the answer is the event that row shows then. Row
// ids start at 5, so 0 matches nothing.
bool PoiList::GetSelectedEvent(EventKey& out) const {
    auto it = eventRows_.find(selectedEventRow_);
    if (it == eventRows_.end()) return false;
    out = it->second;
    return true;
}

// With both memories empty, the next round treats its items as new and may announce them again.
void PoiList::ClearAll() {
    announced_.clear();
    tracked_.clear();
    for (PoiListRow* row : rows_) row->SetVisible(false);
    speedKmh_ = 0;
}

void PoiList::ApplyLayout(const LayoutNode* node) {
    UiElement::ApplyLayout(node);
    if (node == nullptr || node->kind != LayoutNode::kPoiList) return;
    SetMaxSize(node->width, node->height);
    const auto* value = dynamic_cast<const LayoutValueNode*>(node);
    if (value != nullptr && value->value != -1) {
        for (PoiListRow* row : rows_) {
            // Each row needs a handle of its own, since SetBackground takes the picture over.
            BitmapHandle background;
            Button::SkinImage(background, value->value);
            row->SetBackground(background);
        }
    }
    if (node->extra != -1) {
        for (PoiListRow* row : rows_) row->SetFont(node->extra);
    }
}

// Measuring also places the rows. With three rows of 60 and a maximum height of 150, the bottoms
// are 60, 120 and 180, so the height is 120. Hidden rows count, which keeps the size independent
// of how many items are shown.
UiSize PoiList::GetSize() const {
    int y = 0;
    int bottom = 0;
    int width = 0;
    for (PoiListRow* row : rows_) {
        row->MoveTo(0, y);
        y += row->Height();
        if (maxHeight_ == 0 || y <= maxHeight_) bottom = y;
        width = row->Width();
    }
    return {width + 1, bottom};
}

void PoiList::OnControlEvent(UiElement* sender, int) {
    if (sender != nullptr && eventRows_.count(sender->Id()) != 0) {
        // Set before notifying, so that a listener can call GetSelectedEvent from its callback.
        selectedEventRow_ = sender->Id();
        NotifyListeners(this, kPressed);
    } else {
        selectedEventRow_ = 0;
    }
}
