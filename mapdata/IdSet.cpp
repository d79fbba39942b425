/*
 * Keeps a list of ids in one vector whose meaning, absolute ids or gaps, depends on a flag.
 * Operations that need the other form convert the vector in place first, so even a query such as
 * Contains can change the stored form. Set operations merge two ascending lists in one pass.
 * Serialising keeps the current form and writes the flag ahead of the values.
 */
#include "mapdata/IdSet.h"

#include <algorithm>

#include "mapdata/BitReader.h"
#include "mapdata/BitWriter.h"
#include "mapdata/CodeTable.h"

namespace {

// Ids are 32-bit words: gap arithmetic wraps as on the files' writer.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// Both inputs must be ascending, because the smaller head is discarded for good. Equal heads are
// consumed as a pair, so duplicates match one to one: [2, 2, 5] and [2, 5] give [2, 5].
void IntersectSorted(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                     std::vector<int32_t>& out) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            out.push_back(a[i]);
            ++i;
            ++j;
        }
    }
}

void UniteSorted(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                 std::vector<int32_t>& out) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            out.push_back(a[i++]);
        } else if (b[j] < a[i]) {
            out.push_back(b[j++]);
        } else {
            out.push_back(a[i]);
            ++i;
            ++j;
        }
    }
    // At most one list still has values here, and all of them are no smaller than what was already
    // written.
    out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
}

}  // namespace

// Finishes an assignment of plain values. Without sorting, the order is kept as given and Remove
// falls back to a linear search.
void IdSet::Adopt(bool sorted) {
    sorted_ = sorted;
    if (sorted) std::sort(ids_.begin(), ids_.end());
    encoded_ = false;
}

void IdSet::Assign(const std::vector<int32_t>& values, bool sorted) {
    ids_ = values;
    Adopt(sorted);
}

void IdSet::CopyTo(std::vector<int32_t>& out) {
    Decode();
    out = ids_;
}

void IdSet::AssignSwap(std::vector<int32_t>& values, bool sorted) {
    ids_.swap(values);
    Adopt(sorted);
}

// The caller's former contents end up in this set and are taken as plain ids, so pass an empty
// vector to leave the set empty.
void IdSet::SwapOut(std::vector<int32_t>& values) {
    Decode();
    ids_.swap(values);
}

void IdSet::AssignEncoded(const std::vector<int32_t>& gaps) {
    ids_ = gaps;
    encoded_ = true;
}

void IdSet::CopyEncodedTo(std::vector<int32_t>& out) {
    Encode();
    out = ids_;
}

void IdSet::SwapInEncoded(std::vector<int32_t>& gaps) {
    ids_.swap(gaps);
    encoded_ = true;
}

void IdSet::SwapOutEncoded(std::vector<int32_t>& gaps) {
    Encode();
    ids_.swap(gaps);
}

void IdSet::AssignArray(const int32_t* values, size_t count, bool sorted) {
    ids_.assign(values, values + count);
    Adopt(sorted);
}

void IdSet::AppendTo(std::vector<int32_t>& out) const {
    out.insert(out.end(), ids_.begin(), ids_.end());
}

void IdSet::InsertInto(std::set<int32_t>& out) const { out.insert(ids_.begin(), ids_.end()); }

void IdSet::Encode() {
    if (encoded_) return;
    // Walk backwards so that each predecessor is still the original value.
    for (size_t i = ids_.size(); i-- > 1;) {
        const uint32_t previous = static_cast<uint32_t>(ids_[i - 1]);
        // [3, 7, 12] becomes [3, 3, 4]: 12 - 7 - 1 first, then 7 - 3 - 1. Going forwards, 12 would
        // be reduced by the gap 3 instead of the id 7.
        if (previous != 0) ids_[i] = Wrap(static_cast<uint32_t>(ids_[i]) - previous - 1);
    }
    encoded_ = true;
}

void IdSet::Decode() {
    if (!encoded_) return;
    for (size_t i = 1; i < ids_.size(); ++i) {
        const uint32_t previous = static_cast<uint32_t>(ids_[i - 1]);
        // Runs forwards because the predecessor must already be an id again: [3, 3, 4] gives 3 + 3
        // + 1 = 7, then 4 + 7 + 1 = 12. The test for 0 sees the same predecessor as in Encode, so
        // both leave the same values whole. Unsigned wrapping also restores a duplicate, whose gap
        // is -1.
        if (previous != 0) ids_[i] = Wrap(static_cast<uint32_t>(ids_[i]) + previous + 1);
    }
    encoded_ = false;
}

void IdSet::IntersectWith(IdSetBase& other) {
    Decode();
    std::vector<int32_t> theirs;
    other.CopyTo(theirs);
    std::vector<int32_t> out;
    IntersectSorted(ids_, theirs, out);
    ids_.swap(out);
}

void IdSet::UnionWith(IdSetBase& other) {
    Decode();
    std::vector<int32_t> theirs;
    other.CopyTo(theirs);
    std::vector<int32_t> out;
    out.reserve(ids_.size() + theirs.size());
    UniteSorted(ids_, theirs, out);
    ids_.swap(out);
}

bool IdSet::Contains(int32_t id) {
    Decode();
    const auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    return it != ids_.end() && *it == id;
}

int IdSet::Remove(int32_t id) {
    Decode();
    auto it = sorted_ ? std::lower_bound(ids_.begin(), ids_.end(), id)
                      : std::find(ids_.begin(), ids_.end(), id);
    // The binary search can stop at the next larger id, so the value itself must be compared too.
    if (it == ids_.end() || *it != id) return 0;
    ids_.erase(it);
    return 1;
}

// The form flag may stay, since an empty list reads the same in both forms.
void IdSet::Clear() { ids_.clear(); }

void IdSet::Write(BitWriter& writer) const {
    EncodeDelta(encoded_ ? 1 : 0, writer);
    EncodeDelta(ids_.size(), writer);
    for (int32_t v : ids_) EncodeDelta(static_cast<uint32_t>(v), writer);
}

bool IdSet::Read(BitReader& reader) {
    ids_.clear();
    encoded_ = DecodeDelta(reader) != 0;
    const uint64_t count = DecodeDelta(reader);
    // Every value takes at least one bit, which bounds a damaged count before
    // anything is allocated for it.
    if (!reader.Failed() && count <= reader.SizeBits() - reader.Position()) {
        ids_.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count && !reader.Failed(); ++i) {
            ids_.push_back(Wrap(static_cast<uint32_t>(DecodeDelta(reader))));
        }
    } else {
        // Marks the reader as failed so that an impossible count takes the same clean-up path as a
        // stream that ends early.
        reader.Fail();
    }
    if (reader.Failed()) {
        ids_.clear();
        encoded_ = false;
        return false;
    }
    return true;
}

void IdSet::Swap(IdSetBase& other) {
    if (auto* set = dynamic_cast<IdSet*>(&other)) {
        ids_.swap(set->ids_);
        // The flag has to travel with the list, or gaps would be read as ids.
        std::swap(encoded_, set->encoded_);
        return;
    }
    // Another kind of set: exchange the plain values through the interface.
    Decode();
    std::vector<int32_t> theirs;
    other.SwapOut(theirs);
    // The other set takes our values and leaves its leftovers in ids_; the last swap replaces
    // those with the values taken from it before.
    other.AssignSwap(ids_, false);
    ids_.swap(theirs);
}
