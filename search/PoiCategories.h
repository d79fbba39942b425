// The POI catalogue: categories and their subcategories with names, icon,
// sound, visibility and warning distances, read from the shipped definitions
// "poi_VIZ.def" and then the user's copy "poi_VIZ.txt" on top of it, and
// saved back to the user's copy (which is how visibility choices survive).
// The user's copy holds whole lines, so it also carries the icon numbers of
// the catalogue it was saved from: where such a number names no picture
// (the catalogue has since renumbered its icons), the shipped line's icon
// number stays, and the user's other fields, visibility first, still win.
//
// Both files: one definition per line (LF or CR LF), TAB-separated fields
//   0 category id      (not 0)        6 value 6 (decimal, carried unchanged)
//   1 subcategory id   (not 0)        7 visibility: 0 hidden, 1 shown, 2 warned
//   2 icon id                         8 sound id             (optional, 0)
//   3 category text id (not 0)        9 warning metres       (optional, 1000)
//   4 subcategory text id (not 0)    10 corridor metres      (optional, 800)
//   5 value 5 (decimal)              11 speed flag           (optional, 0)
// Only a line's first 511 bytes count. A line with fewer than 8 fields, a 0
// where one is refused, or a text id without a text in the current language
// is skipped. Integers skip leading blanks and stop at the first non-digit.
//
// Also the source of the POI icons the list rows show: a picture found by
// the number in its file name in the icon folders, else the skin's default
// POI picture (image 341).
//
// UI thread only. Subcategory and category pointers stay valid until the
// next Load, Reload or language change.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/PoiSoundMap.h"
#include "ui/PoiIconSource.h"
#include "ui/SkinManager.h"

class IconImageCache;

// The UI texts of the current language by number (the skin manager's);
// empty for a number without a text.
class PoiTextSource {
public:
    virtual ~PoiTextSource() = default;
    virtual std::string GetText(int32_t id) const = 0;
};

struct PoiSubcategory {
    int32_t categoryId = 0;
    int32_t subcategoryId = 0;
    int32_t iconId = 0;
    std::string categoryName;
    std::string subcategoryName;
    int32_t categoryTextId = 0;
    int32_t subcategoryTextId = 0;
    int32_t visibility = 0;
    float value5 = 0;
    float value6 = 0;
    int32_t soundId = 0;
    int32_t warningMetres = 1000;
    int32_t corridorMetres = 800;
    int32_t speedFlag = 0;
};

// A definition line's fields without the names, as the user file is written
// (no line break). The two decimals in six significant digits.
std::string FormatPoiDefinitionLine(const PoiSubcategory& subcategory);
// False when the line is to be skipped; otherwise `out` holds its fields
// (the defaults for the absent optional ones) and the two names.
bool ParsePoiDefinitionLine(std::string_view line, const PoiTextSource& texts, PoiSubcategory& out);

class PoiCategory {
public:
    int32_t id = 0;
    std::string name;  // of the line that introduced the category

    int GetSubcategoryCount() const { return int(subcategories_.size()); }
    // Null outside 0..count-1.
    PoiSubcategory* GetSubcategoryAt(int index) const;
    // Null when the category does not hold it.
    PoiSubcategory* FindSubcategory(int32_t subcategoryId) const;

private:
    friend class PoiCategories;
    std::vector<PoiSubcategory*> subcategories_;  // in order of first appearance
};

// Also told of language switches (it reloads, keeping the visibility), and
// the keeper of the POI warning sounds of the current voice.
class PoiCategories : public LanguageListener, public PoiIconSource {
public:
    static constexpr int32_t kDefaultIconImage = 341;

    // `userFile` is the device path of "poi_VIZ.txt"; the shipped file is
    // the same path with the extension "def". The texts outlive the
    // catalogue. Runs Reload.
    PoiCategories(std::string userFile, const PoiTextSource& texts);
    ~PoiCategories() override;
    PoiCategories(const PoiCategories&) = delete;
    PoiCategories& operator=(const PoiCategories&) = delete;

    // Clears the catalogue and reads the shipped file: 1 when it could be
    // opened, else 0 (the catalogue stays empty).
    int Load();
    // Load, then the user file on top when Load succeeded: 1 when both files
    // could be opened. An icon number of the user file that names no picture
    // gives way to the shipped one (once the icon folders are known).
    int Reload();
    // Save, then Reload: the names follow the new language and the
    // visibility survives.
    void OnLanguageChanged(const std::string& language = {}) override;

    // The warning sounds: the "poi" folders of the voice voiceFolder under
    // voiceRoot, then of the voices base's default voice. Until this is
    // called there are none.
    void SetSoundFolders(const std::string& voiceFolder, const std::string& voicesBase,
                         const std::string& voiceRoot);
    // After another voice was chosen, or another language's voice folders.
    void SetVoice(const std::string& voiceFolder);
    void SetVoiceFolders(const std::string& voicesBase, const std::string& voiceRoot);
    // The sound file of an icon or sound id; empty when it has none.
    std::string GetSoundPath(int32_t soundId) const;
    // The icon folders (device paths, earlier ones win; an empty or missing
    // folder adds nothing). largeScreen keeps the pictures at their size,
    // else they are halved. Until this is called no id has an icon. Puts
    // back the shipped icon number of each kind whose number names no picture.
    void SetIconFolders(const std::string& poi, const std::string& textures,
                        const std::string& rn, bool largeScreen);
    // The skin that lends the default picture (borrowed; null: none).
    void SetIconSkin(SkinManager* skin) { skin_ = skin; }
    // Whether a file of the icon folders has the number.
    bool HasIcon(int32_t iconId) const override;
    // The picture of the id when a file has it and it decodes, otherwise the
    // default picture (empty without a skin).
    void GetIcon(BitmapHandle& out, int32_t iconId) override;

    // Writes the user file under a temporary name and puts it in place, so a
    // failed save leaves the previous file whole: true when written.
    bool Save() const;

    const std::string& UserFile() const { return userFile_; }
    const std::string& DefinitionFile() const { return definitionFile_; }

    int GetSubcategoryCount() const { return int(subcategories_.size()); }
    int GetCategoryCount() const { return int(categories_.size()); }
    // Null outside 0..count-1, or when absent.
    PoiSubcategory* GetSubcategoryAt(int index) const;
    PoiCategory* GetCategoryAt(int index) const;
    PoiSubcategory* FindSubcategory(int32_t subcategoryId) const;
    PoiCategory* FindCategory(int32_t categoryId) const;
    // Exact match of the name a subcategory or category was added with; of
    // two with one name the one added later.
    PoiSubcategory* FindSubcategoryByName(const std::string& name) const;
    PoiCategory* FindCategoryByName(const std::string& name) const;

    // Nothing happens for an id that is not in the catalogue. The caller
    // saves and announces the change.
    void SetSubcategoryVisibility(int32_t subcategoryId, int32_t visibility);
    // True only for category 23 when it exists, holds the subcategory and
    // that subcategory's speed flag is 1.
    bool HasSpeedLimit(int32_t categoryId, int32_t subcategoryId) const;

private:
    void Clear();
    bool ParseFile(const std::string& path);
    void Merge(const PoiSubcategory& line);
    void KeepShippedIconsWherePicturesAreMissing();

    std::string userFile_;
    std::string definitionFile_;
    const PoiTextSource& texts_;
    std::vector<std::unique_ptr<PoiSubcategory>> subcategories_;
    std::vector<std::unique_ptr<PoiCategory>> categories_;
    std::map<int32_t, size_t> subcategoryById_;
    std::map<std::string, size_t> subcategoryByName_;
    std::map<int32_t, size_t> categoryById_;
    std::map<std::string, size_t> categoryByName_;
    std::map<int32_t, int32_t> shippedIconIds_;  // by subcategory id, as the shipped file has them
    std::unique_ptr<PoiSoundMap> sounds_;
    std::unique_ptr<IconImageCache> icons_;
    SkinManager* skin_ = nullptr;
};
