#include "graphics/FontDesc.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<std::string> SplitFields(std::string_view spec) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = spec.find(',', start);
        fields.emplace_back(
            spec.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// Like scanf's "%X" (base 16) and "%i" (base 0): leading blanks, a sign and
// a prefix are accepted; false when no digit follows.
bool ParseNumber(const std::string& field, int base, int32_t& out) {
    const char* begin = field.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, base);
    if (end == begin) return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

const FontSpecSource* g_fontSpecSource = nullptr;

}  // namespace

void SetFontSpecSource(const FontSpecSource* skin) { g_fontSpecSource = skin; }

const FontSpecSource* CurrentFontSpecSource() { return g_fontSpecSource; }

bool SkinHasFont(const FontSpecSource* skin, int32_t fontId) {
    return skin && !skin->GetFontSpec(fontId).empty();
}

bool SkinHasFont(int32_t fontId) { return SkinHasFont(g_fontSpecSource, fontId); }

FontDesc FontDesc::Parse(std::string_view spec) {
    FontDesc desc;
    const std::vector<std::string> f = SplitFields(spec);
    auto flag = [&f](size_t i, bool& out) {
        if (i < f.size()) out = f[i] == "1";
    };
    if (!f.empty()) desc.faceName = f[0];
    if (f.size() > 1) ParseNumber(f[1], 16, desc.textColour);
    if (f.size() > 2) ParseNumber(f[2], 16, desc.effectColour);
    if (f.size() > 3) ParseNumber(f[3], 0, desc.size);
    flag(5, desc.shadow);
    flag(6, desc.fontFlag1);
    flag(7, desc.fontFlag2);
    flag(8, desc.fontFlag3);
    return desc;
}

FontDesc FontDesc::LoadFromSkin(const FontSpecSource* skin, int32_t fontId) {
    if (!SkinHasFont(skin, fontId)) return FontDesc();
    return Parse(skin->GetFontSpec(fontId));
}

FontDesc FontDesc::LoadFromSkin(int32_t fontId) { return LoadFromSkin(g_fontSpecSource, fontId); }
