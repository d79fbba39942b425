// Interface of a set of 32-bit object ids as the search structures of the map
// data hand it around. A set holds its values either plain (absolute ids) or
// encoded (gaps between ascending ids) and converts lazily: an operation that
// needs one form converts the set to it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class BitReader;
class BitWriter;

class IdSetBase {
public:
    virtual ~IdSetBase() = default;

    // Copies the values; sorts them ascending when `sorted`. Result plain.
    virtual void Assign(const std::vector<int32_t>& values, bool sorted) = 0;
    // Needs plain; copies the values out.
    virtual void CopyTo(std::vector<int32_t>& out) = 0;
    // Takes the vector's contents by swapping; sorts when `sorted`. Result plain.
    virtual void AssignSwap(std::vector<int32_t>& values, bool sorted) = 0;
    // Needs plain; swaps the values with the vector.
    virtual void SwapOut(std::vector<int32_t>& values) = 0;
    // Copies a gap list. Result encoded.
    virtual void AssignEncoded(const std::vector<int32_t>& gaps) = 0;
    // Needs encoded; copies the gaps out.
    virtual void CopyEncodedTo(std::vector<int32_t>& out) = 0;
    // Swaps in a gap list. Result encoded.
    virtual void SwapInEncoded(std::vector<int32_t>& gaps) = 0;
    // Needs encoded; swaps the gaps out.
    virtual void SwapOutEncoded(std::vector<int32_t>& gaps) = 0;
    // Copies count values; sorts when `sorted`. Result plain.
    virtual void AssignArray(const int32_t* values, size_t count, bool sorted) = 0;
    // Appends the stored values as they are (gaps when encoded).
    virtual void AppendTo(std::vector<int32_t>& out) const = 0;
    // Inserts the stored values as they are (gaps when encoded).
    virtual void InsertInto(std::set<int32_t>& out) const = 0;
    virtual void Encode() = 0;
    virtual void Decode() = 0;
    // Both sets become plain; the values become the sorted intersection.
    virtual void IntersectWith(IdSetBase& other) = 0;
    // Both sets become plain; the values become the sorted union.
    virtual void UnionWith(IdSetBase& other) = 0;
    // Needs plain and ascending values.
    virtual bool Contains(int32_t id) = 0;
    // Needs plain; erases the first match. Returns 1 when removed, 0 when absent.
    virtual int Remove(int32_t id) = 0;
    virtual void Clear() = 0;
    virtual bool IsEmpty() const = 0;
    // The number of stored values.
    virtual size_t Count() const = 0;
    // Serialised form, every number in the Elias delta code: the encoded
    // flag, the count, then the stored values.
    virtual void Write(BitWriter& writer) const = 0;
    // Replaces the contents with a serialised set. Returns false, leaving the
    // set empty and plain, when the stream ends early or is malformed.
    virtual bool Read(BitReader& reader) = 0;
    // Exchanges values and form with another set.
    virtual void Swap(IdSetBase& other) = 0;
};
