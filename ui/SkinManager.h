#pragma once
// The single owner of the look of the user interface and of its language.
//
// Skins are PACK archives (version 1.1) in the program folder's "skins"
// subfolder. The open skin gives font texts by id (its "\styles" member,
// "id:face,colour,colour,size,...", first line of an id wins), layout texts
// by layout id ("Layout\3002") for the best-fitting screen size, and images
// by id from "PNG<w>X<h>\<id>.PNG", falling back to the folder of the
// screen's class ("PNG640X480" large, "PNG320X240" small) and then to the
// other class, doubled or halved. Images are shared through the image store:
// one bitmap per {id, skin, size folder}, freed after its last handle. The
// dialog background (114) is replaced by the user's own picture
// ("backgroundH.png" / "backgroundV.png" in the program folder) while the
// setting BackgroundImage is on; 1000001 always gives the skin's own.
//
// Language packages are the "*.txp" files of the program folder; the open
// one answers every UI text by id (no fallback language: a missing id gives
// an empty text). Listeners hear of every successful switch.
//
// While it exists the manager is the process's current one (Current) and the
// source of the skin font texts that FontDesc reads. It refuses nothing
// loudly: a missing or damaged skin, member or package gives false, -1, an
// empty text or an empty handle. User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "graphics/FontDesc.h"
#include "ui/KeyedStore.h"
#include "ui/SkinImageStore.h"

class Bitmap;
class ByteBuffer;
class PackArchive;
class SettingsStore;
class TextPackage;

struct LanguageEntry {
    std::string code;  // header name at offset 16, e.g. "en_GB"
    std::string name;  // header name at offset 32, shown to the user
    std::string path;  // the package's device path
};

// Told of every successful language switch, with the new code.
class LanguageListener {
public:
    virtual ~LanguageListener() = default;
    virtual void OnLanguageChanged(const std::string& code) = 0;
};

class SkinManager : public ResourceCache<SkinImageKey, Bitmap>, public FontSpecSource {
public:
    static constexpr int32_t kBackgroundImageId = 114;
    static constexpr int32_t kUserBackgroundId = 1000000;
    static constexpr int32_t kSkinBackgroundId = 1000001;

    // Nothing is read until the scans; programFolder is the folder of the
    // skins subfolder, the language packages and the user backgrounds.
    SkinManager();
    explicit SkinManager(std::string programFolder);
    // Closes the skin and the package. Images still held by handles stay
    // valid until their handles release them.
    ~SkinManager() override;
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // The newest manager still alive; null when there is none.
    static SkinManager* Current();

    // The settings read and written (BackgroundImage, UILanguage); null:
    // none, the background setting reads off and nothing is written.
    void SetSettings(SettingsStore* settings) { settings_ = settings; }

    // --- Skins ------------------------------------------------------------
    // Rebuilds the skin list: the "*.pak" files of the skins folder that open
    // as version 1.1 archives, in name order. The open skin stays open.
    void ScanSkins();
    // Index of the skin whose file name equals name ignoring letter case;
    // -1 when none does.
    int32_t FindSkin(const std::string& name) const;
    // Opens the named skin, else the first one; false when the list is empty
    // or the chosen skin does not open.
    bool SelectSkin(const std::string& name);
    // Opens skin number index; true at once when it is already open. The open
    // skin is closed first: on failure (index out of range, file not opening,
    // version not 1.1) no skin is open and the current index is -1.
    bool LoadSkin(int32_t index);
    // The file name of skin number index; empty when out of range.
    std::string GetSkinName(int32_t index) const;
    // The file name of the open skin; empty when none is open.
    std::string CurrentSkinName() const;
    int32_t CurrentSkinIndex() const { return currentSkin_; }
    const std::vector<std::string>& Skins() const { return skins_; }
    // Both version bytes of the open archive are 1; false when none is open.
    bool IsPackVersionOk() const;

    // The font text of the id; empty for an unknown id. On a large screen the
    // fourth field (size) is enlarged 1.8 times, fraction dropped, lowered to
    // an even number (9 -> 16, 11 -> 18); a text of fewer than four commas
    // comes back unchanged.
    std::string GetFontSpec(int32_t fontId) const override;
    // The font texts of the open skin by id, as read (never enlarged).
    const std::map<int32_t, std::string>& FontTable() const { return fonts_; }

    // Whether the open skin has the member "Layout\<id>".
    bool HasLayout(int32_t layoutId) const;
    // A copy of that member, owned by the caller; null when no skin is open
    // or the member is missing or unreadable.
    std::unique_ptr<ByteBuffer> GetLayoutText(int32_t layoutId) const;
    // The layout of the open skin that fits the screen best: of the same
    // orientation, no wider and no higher, and at least as wide and as high
    // as any better candidate before it in ascending order; -1 when none.
    int32_t FindLayoutId(int32_t width, int32_t height) const;
    // Chooses the size folder from the best-fitting layout size ("PNG0X0"
    // when none fits), the screen class (large above 639 pixels either way)
    // and loads the user background for the size.
    void SetScreenSize(int32_t width, int32_t height);
    const std::string& SizeFolder() const { return sizeFolder_; }
    bool IsLargeScreen() const { return largeScreen_; }

    // The image of the id (see the paragraph above); empty handle when no
    // skin is open or no folder has a decodable picture.
    void GetImage(BitmapHandle& out, int32_t imageId);
    // The store's loader: a new bitmap for the key, or null.
    Bitmap* LoadImage(const SkinImageKey& key);
    Bitmap* Load(const SkinImageKey& key) override { return LoadImage(key); }
    // Loads the user background of exactly width x height pixels
    // ("backgroundV.png" for a portrait size, else "backgroundH.png") into
    // the store. On failure the setting BackgroundImage is switched off and
    // an earlier user picture is dropped; the user's files stay.
    void LoadUserBackground(int32_t width, int32_t height);
    // Deletes both user background files (the user's own choice).
    void DeleteUserBackgrounds();
    SkinImageStore& ImageStore() { return *store_; }

    // --- Languages ----------------------------------------------------------
    // Lists the "*.txp" packages of the program folder whose code and name
    // are both set, in name order, then scans the skins when any was found;
    // true when any was.
    bool ScanLanguages();
    const std::vector<std::string>& GetLanguages() const { return languageCodes_; }
    // The first entry of the code; a shared entry of empty texts when none.
    const LanguageEntry& GetLanguageInfo(const std::string& code) const;
    // Opens the package of the code ("AUTO" stands for "en_GB"; codes are
    // compared exactly). True at once when the code is the open language.
    // Opened: listeners are told, UILanguage is written and every dialog is
    // laid out again. Unknown code: false, nothing changes. A listed package
    // that no longer opens: false, and no language is open.
    bool SetLanguage(const std::string& code);
    const std::string& GetCurrentLanguage() const { return currentLanguage_; }
    // The text of the id in the open package; empty when none is open or the
    // id is not in it.
    std::string GetText(int32_t textId) const;
    // Registration order; a listener is listed once and not owned.
    void AddLanguageListener(LanguageListener* listener);
    void RemoveLanguageListener(LanguageListener* listener);
    void NotifyLanguageChanged();

private:
    void CloseSkin();
    // Closes the skin the scan left open, if any.
    void DropScannedSkin();
    void ReadStyles();
    void ReadLayoutSizes();
    // The best layout size for the screen, (0, 0) when none fits.
    void BestLayoutSize(int32_t width, int32_t height, int32_t& bestWidth,
                        int32_t& bestHeight) const;
    bool HasMember(const std::string& name) const;
    Bitmap* ReadImageMember(const std::string& name) const;

    std::vector<std::string> languageCodes_;
    std::vector<LanguageEntry> languageEntries_;
    std::string currentLanguage_;
    int32_t currentSkin_ = -1;
    std::map<int32_t, std::string> fonts_;
    std::map<int32_t, std::map<int32_t, int32_t>> layoutSizes_;
    std::string sizeFolder_;
    std::unique_ptr<TextPackage> package_;
    std::unique_ptr<PackArchive> archive_;
    uint8_t* packageHeader_ = nullptr;
    uint8_t* archiveHeader_ = nullptr;
    std::vector<LanguageListener*> listeners_;
    // Abandoned, not deleted, with the manager: handles may outlive it.
    SkinImageStore* store_;
    std::vector<std::string> skins_;
    // The last skin the scan listed, left open with its directory read: the
    // start-up opens that skin right after the scan, and the next LoadSkin
    // takes it over (or lets it go) rather than read the directory again.
    std::unique_ptr<PackArchive> scanned_;
    uint8_t* scannedHeader_ = nullptr;
    std::string scannedName_;
    bool largeScreen_ = false;
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    std::string folder_;
    SettingsStore* settings_ = nullptr;
};
