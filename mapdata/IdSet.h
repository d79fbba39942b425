// Sorted sets of 32-bit ids, stored plain or as Elias-delta coded gaps.
#pragma once

#include "mapdata/IdSetBase.h"

// Gap form: walking the ascending list, each value whose predecessor is not 0
// becomes value - predecessor - 1; the first value and any value after a 0
// stay whole. [0, 5, 9] encodes to [0, 5, 3].
class IdSet : public IdSetBase {
public:
    IdSet() = default;

    void Assign(const std::vector<int32_t>& values, bool sorted) override;
    void CopyTo(std::vector<int32_t>& out) override;
    void AssignSwap(std::vector<int32_t>& values, bool sorted) override;
    void SwapOut(std::vector<int32_t>& values) override;
    void AssignEncoded(const std::vector<int32_t>& gaps) override;
    void CopyEncodedTo(std::vector<int32_t>& out) override;
    void SwapInEncoded(std::vector<int32_t>& gaps) override;
    void SwapOutEncoded(std::vector<int32_t>& gaps) override;
    void AssignArray(const int32_t* values, size_t count, bool sorted) override;
    void AppendTo(std::vector<int32_t>& out) const override;
    void InsertInto(std::set<int32_t>& out) const override;
    void Encode() override;
    void Decode() override;
    void IntersectWith(IdSetBase& other) override;
    void UnionWith(IdSetBase& other) override;
    bool Contains(int32_t id) override;
    int Remove(int32_t id) override;
    void Clear() override;
    bool IsEmpty() const override { return ids_.empty(); }
    size_t Count() const override { return ids_.size(); }
    void Write(BitWriter& writer) const override;
    bool Read(BitReader& reader) override;
    void Swap(IdSetBase& other) override;

    bool IsEncoded() const { return encoded_; }
    bool IsSorted() const { return sorted_; }
    // The stored values as they are.
    const std::vector<int32_t>& Values() const { return ids_; }

private:
    void Adopt(bool sorted);

    bool encoded_ = false;
    std::vector<int32_t> ids_;
    bool sorted_ = false;
};
