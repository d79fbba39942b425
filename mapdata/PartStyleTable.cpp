/*
 * Stores and looks up part styles by id and turns style-file words into kinds; a miss is answered
 * with one shared constant record instead of null.
 */
#include "mapdata/PartStyleTable.h"

void PartStyle::SetFont(std::string_view face) { CopyFontFace(font, face); }

// The match is exact, including case: "bitmap" gives kNone.
int32_t PartStyle::KindFromText(std::string_view word) {
    if (word == "Bitmap") return kBitmap;
    if (word == "Rectangle") return kRectangle;
    if (word == "Diamond") return kDiamond;
    return kNone;
}

const PartStyle& PartStyleTable::DefaultRecord() {
    static const PartStyle record;
    return record;
}

const PartStyle* PartStyleTable::Get(int32_t id) const {
    auto it = records_.find(id);
    return it == records_.end() ? &DefaultRecord() : &it->second;
}

bool PartStyleTable::Add(int32_t id, const PartStyle& record) {
    return records_.try_emplace(id, record).second;
}
