// Where each column of an object container sits in an object's packed
// attribute words.
#pragma once

#include <cstdint>
#include <vector>

class AttributeLayout {
public:
    // widths: the container's bits per column (column 0 the 5-bit type);
    // the 3-bit word count sits between columns 0 and 1.
    AttributeLayout(const std::vector<uint32_t>& widths, uint32_t container);

    int32_t ColumnCount() const { return static_cast<int32_t>(widths_.size()); }
    // Bit offset of the column from the object's first byte.
    const std::vector<int32_t>& Offsets() const { return offsets_; }
    const std::vector<uint32_t>& Widths() const { return widths_; }
    uint32_t Container() const { return container_; }

private:
    std::vector<uint32_t> widths_;
    std::vector<int32_t> offsets_;
    uint32_t container_;
};

// The value of a column of the object whose data starts at object; 0 for a
// column the layout does not have or one beyond the object's attribute words
// (the word count in its first byte). Reads nothing past those words.
uint32_t ReadAttributeBits(const AttributeLayout& layout, const uint8_t* object, int32_t column);
