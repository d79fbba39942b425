#include "mapdata/AttributeLayout.h"

#include "mapdata/BitReader.h"
#include "mapdata/ObjectBlock.h"

AttributeLayout::AttributeLayout(const std::vector<uint32_t>& widths, uint32_t container)
    : widths_(widths), container_(container) {
    offsets_.resize(widths_.size());
    int32_t at = 0;
    for (size_t i = 0; i < widths_.size(); ++i) {
        offsets_[i] = at;
        at += static_cast<int32_t>(widths_[i]);
        if (i == 0) at += 3;
    }
}

uint32_t ReadAttributeBits(const AttributeLayout& layout, const uint8_t* object, int32_t column) {
    if (column < 0 || column >= layout.ColumnCount()) return 0;
    const size_t c = static_cast<size_t>(column);
    // The object's own word count bounds the read: an object that ends its
    // block may be as short as one word and a geometry word.
    BitReader reader(object, 4 * size_t{ObjectAttributeWords(object)});
    reader.SkipBits(static_cast<uint64_t>(layout.Offsets()[c]));
    return reader.ReadBits32(layout.Widths()[c]);
}
