#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "mapdata/LabelStyle.h"

// How one part of a composite label (a road-number plate) is drawn.
struct PartStyle {
    enum Kind : int32_t { kNone = 0, kBitmap = 1, kRectangle = 2, kDiamond = 3 };

    char font[kFontFaceBytes] = {};  // face name, NUL-terminated
    int32_t fontSize = 0;
    int32_t fontColour = 0;     // 0x00BBGGRR
    int32_t cutFirstChars = 0;  // leading characters removed from the part's text
    uint8_t bold = 0;
    int32_t kind = kNone;
    int32_t boxColour = 0;
    int32_t boxBorderColour = 0;
    int32_t iconId = -1;
    int32_t iconMargins[4] = {0, 0, 0, 0};  // left, right, top, bottom

    // Copies the face, cut to 63 bytes.
    void SetFont(std::string_view face);
    // The style-file words: "Bitmap" 1, "Rectangle" 2, "Diamond" 3, else 0.
    static int32_t KindFromText(std::string_view word);
};

// The part styles of the map set by id (label style group × 100 + part code).
// Lookups never fail: an unknown id yields one shared default record, whose
// kind 0 callers recognise.
class PartStyleTable {
public:
    // The record of the id, or the shared default. Valid while the table lives.
    const PartStyle* Get(int32_t id) const;
    // Stores a copy under the id; false, keeping the first record, when the id
    // is already there.
    bool Add(int32_t id, const PartStyle& record);

    int32_t Count() const { return static_cast<int32_t>(records_.size()); }
    // Drops every record (before a reload).
    void Clear() { records_.clear(); }

    static const PartStyle& DefaultRecord();

private:
    std::map<int32_t, PartStyle> records_;
};
