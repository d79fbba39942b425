// The POIs one corridor box yielded, keyed by object id (as an unsigned
// 64-bit number: high word, then low word). Walked with the enumerator
// calls or by range; an id is held once, and inserting an id already there
// keeps the item that came first. UI thread only.
#pragma once

#include <cstdint>
#include <map>

#include "base/ListEnumerator.h"
#include "mapscreen/PoiWarnings.h"

class PoiWarningSet : public Enumerator<PoiWarningItem> {
public:
    using Items = std::map<uint64_t, PoiWarningItem>;

    PoiWarningSet() { Reset(); }

    void Reset() override;
    // The first item after a reset, then each following one; null past the
    // last (and the walk starts over).
    PoiWarningItem* Next() override;
    // The item before the current one; null at the first or before a walk.
    PoiWarningItem* Prev() override;
    // The item at index n, which becomes the current one; null outside.
    PoiWarningItem* Seek(int n) override;
    void Clear();
    // The item under the cursor; null before a walk or past the end.
    PoiWarningItem* Current();

    // False (and nothing changes) when the id is there already.
    bool Insert(const PoiWarningItem& item);
    // Null when absent.
    PoiWarningItem* Find(uint64_t objectId);
    // Whether it was there. A removal ends a walk.
    bool Remove(uint64_t objectId);
    int Size() const { return static_cast<int>(items_.size()); }

    Items::iterator begin() { return items_.begin(); }
    Items::iterator end() { return items_.end(); }

private:
    Items items_;
    Items::iterator it_;
    int index_ = -1;
};
