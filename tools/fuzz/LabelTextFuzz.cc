// Fuzz target of the label-text readers: the input is a composite label text
// walked part by part, a search text normalised with and without separators,
// and a name cut by a count taken from the input. Any bytes, valid UTF-8 or
// not, give texts, never a crash or a read outside the text.
// fuzz-max-len: 4096
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/LabelPartReader.h"
#include "graphics/SearchText.h"
#include "tools/fuzz/FuzzTarget.h"

// Composite labels and search texts as the map and the keyboard give them.
std::vector<std::string> FuzzSeeds() {
    return {"~1_A4*2_E40",
            "~1_A4*E40*3_B1",
            "~300_X",
            "  a--b  ",
            "\xC3\xA9tienne/saint",
            "ab\xFF"
            "cd"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (IsCompositeLabel(text)) {
        LabelPartReader reader(text);
        LabelPart part;
        for (int i = 0; i < 1000 && reader.Next(); ++i) reader.Current(part);
        reader.Next();
    }
    ptrdiff_t invalid = 0;
    NormaliseSearchText(text, "-/,.", invalid);
    NormaliseSearchText(text, "", invalid);
    NormaliseSearchText(text, text.substr(0, 4), invalid);
    TrimSpaces(text);
    CutFirstChars(text, size > 0 ? static_cast<int8_t>(data[0]) : 0);
    return 0;
}
