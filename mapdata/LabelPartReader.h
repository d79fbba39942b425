// Composite labels: one label text that packs several road numbers, written
// as '~' followed by parts separated by '*', each part a decimal code, '_'
// and the name shown ("~1_A4*2_E40" holds (1, "A4") and (2, "E40")).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Whether the text is not empty and starts with '~'.
bool IsCompositeLabel(std::string_view text);

struct LabelPart {
    std::string name;
    int8_t code = 0;
};

// Walks the parts of a composite label. The first character is skipped
// whatever it is: callers test IsCompositeLabel first.
class LabelPartReader {
public:
    explicit LabelPartReader(std::string_view label);

    // Moves to the next part; false when none is left. A part without '_'
    // ends the walk: it yields no part and nothing after it is read.
    bool Next();
    // The current part (empty with code 0 before the first Next and after
    // the last).
    void Current(LabelPart& out) const;
    const std::string& Name() const { return part; }
    int8_t Code() const { return code; }

    std::string text;
    int32_t position = 1;
    std::string part;
    int8_t code = 0;
};
