#include "search/PoiCategories.h"

#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/ReplacingSave.h"
#include "ui/IconImageCache.h"

namespace {

constexpr size_t kLineBytes = 511;  // what a line's 512-byte buffer holds
constexpr size_t kRequiredFields = 8;
constexpr size_t kKnownFields = 12;

// Blanks skipped, an optional sign, digits up to the first other character;
// no digits read as 0. Values beyond 32 bits are held at the limit.
int32_t ParseCategoryInt(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > int64_t(1) << 31) value = int64_t(1) << 31;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(value);
}

float ParseDecimal(std::string_view field) {
    const std::string text(field);
    return std::strtof(text.c_str(), nullptr);
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

std::string DefinitionPathOf(const std::string& userFile) {
    const size_t dot = userFile.find_last_of(".\\");
    if (dot == std::string::npos || userFile[dot] != '.') return userFile + ".def";
    return userFile.substr(0, dot) + ".def";
}

}  // namespace

std::string FormatPoiDefinitionLine(const PoiSubcategory& s) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << s.categoryId << '\t' << s.subcategoryId << '\t' << s.iconId << '\t' << s.categoryTextId
        << '\t' << s.subcategoryTextId << '\t' << s.value5 << '\t' << s.value6 << '\t'
        << s.visibility << '\t' << s.soundId << '\t' << s.warningMetres << '\t' << s.corridorMetres
        << '\t' << s.speedFlag;
    return out.str();
}

bool ParsePoiDefinitionLine(std::string_view line, const PoiTextSource& texts,
                            PoiSubcategory& out) {
    line = line.substr(0, kLineBytes);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < kRequiredFields) return false;
    PoiSubcategory s;
    s.categoryId = ParseCategoryInt(fields[0]);
    if (s.categoryId == 0) return false;
    s.subcategoryId = ParseCategoryInt(fields[1]);
    if (s.subcategoryId == 0) return false;
    s.iconId = ParseCategoryInt(fields[2]);
    s.categoryTextId = ParseCategoryInt(fields[3]);
    if (s.categoryTextId == 0) return false;
    s.categoryName = texts.GetText(s.categoryTextId);
    if (s.categoryName.empty()) return false;
    s.subcategoryTextId = ParseCategoryInt(fields[4]);
    if (s.subcategoryTextId == 0) return false;
    s.subcategoryName = texts.GetText(s.subcategoryTextId);
    if (s.subcategoryName.empty()) return false;
    s.value5 = ParseDecimal(fields[5]);
    s.value6 = ParseDecimal(fields[6]);
    s.visibility = ParseCategoryInt(fields[7]);
    int32_t* optional[] = {&s.soundId, &s.warningMetres, &s.corridorMetres, &s.speedFlag};
    for (size_t i = kRequiredFields; i < fields.size() && i < kKnownFields; ++i) {
        *optional[i - kRequiredFields] = ParseCategoryInt(fields[i]);
    }
    out = std::move(s);
    return true;
}

PoiSubcategory* PoiCategory::GetSubcategoryAt(int index) const {
    return index >= 0 && index < GetSubcategoryCount() ? subcategories_[size_t(index)] : nullptr;
}

PoiSubcategory* PoiCategory::FindSubcategory(int32_t subcategoryId) const {
    for (PoiSubcategory* s : subcategories_) {
        if (s->subcategoryId == subcategoryId) return s;
    }
    return nullptr;
}

PoiCategories::PoiCategories(std::string userFile, const PoiTextSource& texts)
    : userFile_(std::move(userFile)), definitionFile_(DefinitionPathOf(userFile_)), texts_(texts) {
    Reload();
}

PoiCategories::~PoiCategories() {
    // A row drawn after the catalogue is gone must not reach it.
    if (PoiIconSource::Current() == this) PoiIconSource::SetCurrent(nullptr);
}

void PoiCategories::SetIconFolders(const std::string& poi, const std::string& textures,
                                   const std::string& rn, bool largeScreen) {
    icons_ = std::make_unique<IconImageCache>(poi, textures, rn, largeScreen);
    KeepShippedIconsWherePicturesAreMissing();
}

void PoiCategories::KeepShippedIconsWherePicturesAreMissing() {
    // Without icon folders no number names a picture, and there is nothing
    // to choose between.
    if (!icons_) return;
    for (const auto& s : subcategories_) {
        const auto shipped = shippedIconIds_.find(s->subcategoryId);
        if (shipped == shippedIconIds_.end() || shipped->second == s->iconId) continue;
        if (!HasIcon(s->iconId)) s->iconId = shipped->second;
    }
}

bool PoiCategories::HasIcon(int32_t iconId) const {
    if (!icons_) return false;
    std::string path;
    icons_->FindPath(path, iconId);
    return !path.empty();
}

void PoiCategories::GetIcon(BitmapHandle& out, int32_t iconId) {
    out.Release();
    if (icons_) icons_->GetBitmap(out, iconId);
    if (out.IsEmpty() && skin_ != nullptr) skin_->GetImage(out, kDefaultIconImage);
}

void PoiCategories::Clear() {
    subcategoryById_.clear();
    subcategoryByName_.clear();
    categoryById_.clear();
    categoryByName_.clear();
    shippedIconIds_.clear();
    categories_.clear();
    subcategories_.clear();
}

int PoiCategories::Load() {
    Clear();
    if (!ParseFile(definitionFile_)) return 0;
    for (const auto& s : subcategories_) shippedIconIds_[s->subcategoryId] = s->iconId;
    return 1;
}

int PoiCategories::Reload() {
    if (Load() == 0) return 0;
    const bool read = ParseFile(userFile_);
    KeepShippedIconsWherePicturesAreMissing();
    return read ? 1 : 0;
}

void PoiCategories::OnLanguageChanged(const std::string&) {
    Save();
    Reload();
}

void PoiCategories::SetSoundFolders(const std::string& voiceFolder, const std::string& voicesBase,
                                    const std::string& voiceRoot) {
    sounds_ = std::make_unique<PoiSoundMap>(voiceFolder, voicesBase, voiceRoot);
}

void PoiCategories::SetVoice(const std::string& voiceFolder) {
    if (sounds_) sounds_->SetVoiceFolder(voiceFolder);
}

void PoiCategories::SetVoiceFolders(const std::string& voicesBase, const std::string& voiceRoot) {
    if (sounds_) sounds_->SetFolders(voicesBase, voiceRoot);
}

std::string PoiCategories::GetSoundPath(int32_t soundId) const {
    return sounds_ ? sounds_->GetSoundPath(soundId) : std::string();
}

bool PoiCategories::ParseFile(const std::string& path) {
    std::string text;
    if (!ReadWholeFile(path, text)) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        PoiSubcategory line;
        if (ParsePoiDefinitionLine(std::string_view(text).substr(start, end - start), texts_,
                                   line)) {
            Merge(line);
        }
        start = end + 1;
    }
    return true;
}

void PoiCategories::Merge(const PoiSubcategory& line) {
    const auto known = subcategoryById_.find(line.subcategoryId);
    if (known != subcategoryById_.end()) {
        // Overwritten in place: it stays in the category it first joined and
        // keeps its name entries.
        *subcategories_[known->second] = line;
        return;
    }
    subcategories_.push_back(std::make_unique<PoiSubcategory>(line));
    PoiSubcategory* added = subcategories_.back().get();
    subcategoryById_[line.subcategoryId] = subcategories_.size() - 1;
    subcategoryByName_[line.subcategoryName] = subcategories_.size() - 1;
    for (size_t i = categories_.size(); i-- > 0;) {
        if (categories_[i]->id == line.categoryId) {
            categories_[i]->subcategories_.push_back(added);
            return;
        }
    }
    auto category = std::make_unique<PoiCategory>();
    category->id = line.categoryId;
    category->name = line.categoryName;
    category->subcategories_.push_back(added);
    categories_.push_back(std::move(category));
    categoryById_[line.categoryId] = categories_.size() - 1;
    categoryByName_[line.categoryName] = categories_.size() - 1;
}

bool PoiCategories::Save() const {
    std::string text;
    for (const auto& s : subcategories_) text += FormatPoiDefinitionLine(*s) + "\n";
    return SaveFileReplacing(userFile_, text.data(), text.size());
}

PoiSubcategory* PoiCategories::GetSubcategoryAt(int index) const {
    return index >= 0 && index < GetSubcategoryCount() ? subcategories_[size_t(index)].get()
                                                       : nullptr;
}

PoiCategory* PoiCategories::GetCategoryAt(int index) const {
    return index >= 0 && index < GetCategoryCount() ? categories_[size_t(index)].get() : nullptr;
}

PoiSubcategory* PoiCategories::FindSubcategory(int32_t subcategoryId) const {
    const auto it = subcategoryById_.find(subcategoryId);
    return it == subcategoryById_.end() ? nullptr : subcategories_[it->second].get();
}

PoiCategory* PoiCategories::FindCategory(int32_t categoryId) const {
    const auto it = categoryById_.find(categoryId);
    return it == categoryById_.end() ? nullptr : categories_[it->second].get();
}

PoiSubcategory* PoiCategories::FindSubcategoryByName(const std::string& name) const {
    const auto it = subcategoryByName_.find(name);
    return it == subcategoryByName_.end() ? nullptr : subcategories_[it->second].get();
}

PoiCategory* PoiCategories::FindCategoryByName(const std::string& name) const {
    const auto it = categoryByName_.find(name);
    return it == categoryByName_.end() ? nullptr : categories_[it->second].get();
}

void PoiCategories::SetSubcategoryVisibility(int32_t subcategoryId, int32_t visibility) {
    if (PoiSubcategory* s = FindSubcategory(subcategoryId)) s->visibility = visibility;
}

bool PoiCategories::HasSpeedLimit(int32_t categoryId, int32_t subcategoryId) const {
    if (categoryId != 23) return false;
    const PoiCategory* category = FindCategory(categoryId);
    const PoiSubcategory* s = category ? category->FindSubcategory(subcategoryId) : nullptr;
    return s != nullptr && s->speedFlag == 1;
}
