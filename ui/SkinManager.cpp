/*
 * Supplies the user interface with its look and its words: images, fonts and layouts from an open
 * skin archive, and texts from an open language package. A scan lists the usable files, a
 * selection opens one of them, and lookups then read from whatever is open, giving empty results
 * when nothing is. Images pass through a shared store that calls back into LoadImage on a miss, so
 * the archive is read only for images not yet held. The image folder is picked from the layouts of
 * the skin open at that moment, so the screen size must be set after a skin is loaded.
 */
#include "ui/SkinManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/AllocatorForSize.h"
#include "base/PackArchive.h"
#include "base/Path.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TextEncoding.h"
#include "base/TextPackage.h"
#include "graphics/Bitmap.h"
#include "graphics/ByteBuffer.h"
#include "graphics/ImageDecoders.h"
#include "ui/DialogHost.h"

namespace {

// The manager constructed last. An older one being destroyed leaves it alone.
SkinManager* g_current = nullptr;

// The layouts a skin may hold, one per screen size.
struct LayoutSize {
    int32_t id;
    int32_t width;
    int32_t height;
};
constexpr LayoutSize kLayoutSizes[] = {
    {3001, 240, 320}, {3002, 320, 240}, {3004, 480, 234}, {3006, 400, 240},  {3007, 240, 400},
    {3009, 480, 640}, {3010, 640, 480}, {3011, 800, 400}, {3012, 480, 764},  {3014, 800, 480},
    {3015, 480, 800}, {3020, 1200, 700}, {3021, 700, 1200},
};

// A styles line whose colon stands further in is not a font line.
constexpr size_t kMaxColonPosition = 256;

constexpr char kLargeFolder[] = "PNG640X480";
constexpr char kSmallFolder[] = "PNG320X240";

// Decimal like atoi: leading blanks, a sign, digits up to the first other
// character; no digits give 0. Saturates instead of overflowing.
int64_t ParseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // The cap of 2^40 is applied after each digit, so the next multiplication by 10 stays far
    // inside 64 bits. It lies beyond the int32_t range, so ClampToInt32 still turns such a number
    // into the nearest limit.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(1) << 40);
    }
    return negative ? -value : value;
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// These names have no leading backslash, unlike "\styles".
std::string LayoutMemberName(int32_t layoutId) {
    return "Layout\\" + std::to_string(layoutId);
}

// The first frame of source at half its size (a side of 1 stays 1).
Bitmap* HalveFirstFrame(const Bitmap& source) {
    // The caller owns the result, which is null when either bitmap has no pixels. Odd sides are
    // rounded down, so 5 x 7 becomes 2 x 3.
    const int32_t width = source.width;
    const int32_t height = source.FrameHeight();
    const int32_t outWidth = width == 1 ? 1 : width / 2;
    const int32_t outHeight = height == 1 ? 1 : height / 2;
    auto* out = new Bitmap(outWidth, outHeight);
    if (out->Pixels() == nullptr || source.Pixels() == nullptr) {
        delete out;
        return nullptr;
    }
    if (width == 1 || height == 1) {
        // Too thin to average 2 x 2 blocks: every second pixel is taken.
        const uint32_t* in = source.Pixels();
        uint32_t* to = out->Pixels();
        for (int32_t y = 0; y < outHeight; ++y) {
            // The limits keep a side of 1 on its only row or column: a 1 x 5 picture becomes 1 x 2
            // from rows 0 and 2.
            const uint32_t* row = in + static_cast<size_t>(std::min(2 * y, height - 1)) * width;
            for (int32_t x = 0; x < outWidth; ++x) *to++ = row[std::min(2 * x, width - 1)];
        }
    } else {
        HalveImage(width, height, source.Pixels(), out->Pixels());
    }
    return out;
}

// The first frame of source at twice its size.
Bitmap* DoubleFirstFrame(const Bitmap& source) {
    const int32_t width = source.width;
    const int32_t height = source.FrameHeight();
    auto* out = new Bitmap(2 * width, 2 * height);
    if (out->Pixels() == nullptr || source.Pixels() == nullptr) {
        delete out;
        return nullptr;
    }
    DoubleImage(width, height, source.Pixels(), out->Pixels());
    return out;
}

// A static object, so that GetLanguageInfo can return a reference that stays valid when no
// language matches.
const LanguageEntry& EmptyLanguageEntry() {
    static const LanguageEntry empty;
    return empty;
}

}  // namespace

SkinManager::SkinManager() : SkinManager(GetProgramDir(false)) {}

SkinManager::SkinManager(std::string programFolder)
    : package_(std::make_unique<TextPackage>()),
      archive_(std::make_unique<PackArchive>()),
      store_(new SkinImageStore(this, false)),
      folder_(std::move(programFolder)) {
    // A 0 x 0 entry with id -1 keeps the table from being empty. BestLayoutSize reports 0 x 0 when
    // nothing fits, and FindLayoutId turns that into -1.
    layoutSizes_[0][0] = -1;
    g_current = this;
    SetFontSpecSource(this);
}

SkinManager::~SkinManager() {
    fonts_.clear();
    // The headers are closed while the readers that opened them still exist. A null header is the
    // sign that nothing is open; the reader objects themselves are there from the start.
    if (packageHeader_ != nullptr) package_->Close(packageHeader_);
    packageHeader_ = nullptr;
    if (archiveHeader_ != nullptr) archive_->Close(archiveHeader_);
    archiveHeader_ = nullptr;
    DropScannedSkin();
    store_->Remove({kUserBackgroundId, "", ""});
    // Handles still held elsewhere give their references back to the store, so it is abandoned
    // here and not deleted.
    store_->Abandon();
    if (g_current == this) g_current = nullptr;
    if (CurrentFontSpecSource() == this) SetFontSpecSource(nullptr);
}

SkinManager* SkinManager::Current() { return g_current; }

// --- Skins -------------------------------------------------------------------

void SkinManager::ScanSkins() {
    DropScannedSkin();
    skins_.clear();
    const std::string folder = JoinPath(folder_, "skins");
    std::vector<FolderEntry> entries;
    if (ListFolder(folder, "*.pak", entries) != 0) return;
    for (const FolderEntry& entry : entries) {
        // A reader of its own, so that a skin already open stays open.
        auto probe = std::make_unique<PackArchive>();
        uint8_t* header = probe->Open(JoinPath(folder, entry.name).c_str());
        if (header == nullptr) continue;
        if (PackArchive::MajorVersion(header) != 1 || PackArchive::MinorVersion(header) != 1) {
            probe->Close(header);
            continue;
        }
        skins_.push_back(entry.name);
        // Closes the archive kept from the previous round before this one takes its place.
        DropScannedSkin();
        scanned_ = std::move(probe);
        scannedHeader_ = header;
        scannedName_ = entry.name;
    }
}

// The header is closed through its reader, so it must go first. Calling this with nothing kept is
// harmless.
void SkinManager::DropScannedSkin() {
    if (scannedHeader_ != nullptr) scanned_->Close(scannedHeader_);
    scannedHeader_ = nullptr;
    scanned_.reset();
    scannedName_.clear();
}

int32_t SkinManager::FindSkin(const std::string& name) const {
    const std::string wanted = ToLowerUtf8(name);
    for (size_t i = 0; i < skins_.size(); ++i) {
        if (ToLowerUtf8(skins_[i]) == wanted) return static_cast<int32_t>(i);
    }
    return -1;
}

// An unknown name falls back to the first skin. A known skin that fails to load does not; the
// answer is then false.
bool SkinManager::SelectSkin(const std::string& name) {
    const int32_t index = FindSkin(name);
    if (index >= 0) return LoadSkin(index);
    return !skins_.empty() && LoadSkin(0);
}

// Images already in the store are left there: their keys carry the skin name, so they are not
// mistaken for those of another skin.
void SkinManager::CloseSkin() {
    if (archiveHeader_ != nullptr) archive_->Close(archiveHeader_);
    archiveHeader_ = nullptr;
    archive_ = std::make_unique<PackArchive>();
    // The index follows the archive: with nothing open, selecting the same
    // skin again must open it rather than answer true over nothing.
    currentSkin_ = -1;
    fonts_.clear();
    layoutSizes_.clear();
    layoutSizes_[0][0] = -1;
}

// Whatever was open is closed before the index is checked, so a failed call leaves no skin open.
// Only the skin that is already open is answered without any work.
bool SkinManager::LoadSkin(int32_t index) {
    if (index >= 0 && index == currentSkin_ && archiveHeader_ != nullptr) return true;
    CloseSkin();
    if (index < 0 || static_cast<size_t>(index) >= skins_.size()) {
        DropScannedSkin();
        return false;
    }
    if (scannedHeader_ != nullptr && scannedName_ == skins_[size_t(index)]) {
        archive_ = std::move(scanned_);
        archiveHeader_ = scannedHeader_;
        // The reader has been moved away, so the header must be forgotten too; otherwise
        // DropScannedSkin would close it through an empty pointer and take it from the new owner.
        scannedHeader_ = nullptr;
    }
    DropScannedSkin();
    if (archiveHeader_ == nullptr) {
        archiveHeader_ =
            archive_->Open(JoinPath(JoinPath(folder_, "skins"), skins_[size_t(index)]).c_str());
    }
    if (archiveHeader_ == nullptr) return false;
    // The file may have been opened afresh since the scan, so its version is checked again.
    if (!IsPackVersionOk()) {
        CloseSkin();
        return false;
    }
    // Set only once the archive is open and accepted, so a valid index means that images and
    // styles can be read.
    currentSkin_ = index;
    ReadStyles();
    ReadLayoutSizes();
    return true;
}

// Each line has the form id:spec, so "12:abc" stores "abc" under 12. Lines without a colon are
// skipped, and text without leading digits counts as id 0. The specs are copied into strings
// because the bytes they come from are freed at the end.
void SkinManager::ReadStyles() {
    fonts_.clear();
    uint32_t size = 0;
    uint8_t* bytes = archive_->ReadMember("\\styles", archiveHeader_, size);
    if (bytes == nullptr) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // A carriage return before the line feed stays part of the line.
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon > kMaxColonPosition) continue;
        const int32_t id = ClampToInt32(ParseDecimal(line.substr(0, colon)));
        fonts_.emplace(id, std::string(line.substr(colon + 1)));  // the first line of an id wins
    }
    std::free(bytes);
}

// Enters only those known sizes whose layout the archive really holds, so every size
// BestLayoutSize offers can be read.
void SkinManager::ReadLayoutSizes() {
    layoutSizes_.clear();
    layoutSizes_[0][0] = -1;
    for (const LayoutSize& layout : kLayoutSizes) {
        if (HasLayout(layout.id)) layoutSizes_[layout.width][layout.height] = layout.id;
    }
}

// Any index out of range gives an empty name, which also covers the -1 of no open skin.
std::string SkinManager::GetSkinName(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= skins_.size()) return {};
    return skins_[index];
}

std::string SkinManager::CurrentSkinName() const { return GetSkinName(currentSkin_); }

bool SkinManager::IsPackVersionOk() const {
    return archiveHeader_ != nullptr && PackArchive::MajorVersion(archiveHeader_) == 1 &&
           PackArchive::MinorVersion(archiveHeader_) == 1;
}

// On a large screen the number between the third and fourth comma is enlarged by 1.8 and lowered
// to an even value: 15 becomes 27 and then 26, 20 becomes 36. A spec with fewer than four commas
// is returned unchanged, and an unknown id gives an empty string.
std::string SkinManager::GetFontSpec(int32_t fontId) const {
    auto it = fonts_.find(fontId);
    if (it == fonts_.end()) return {};
    const std::string& spec = it->second;
    if (!largeScreen_) return spec;
    // After the loop third is the position of the third comma and pos the character after it,
    // where the number starts.
    size_t third = std::string::npos;
    size_t pos = 0;
    for (int commas = 0; commas < 3; ++commas) {
        third = spec.find(',', pos);
        if (third == std::string::npos) return spec;
        pos = third + 1;
    }
    const size_t fourth = spec.find(',', pos);
    if (fourth == std::string::npos) return spec;
    int64_t size = ParseDecimal(std::string_view(spec).substr(third + 1, fourth - third - 1));
    size = size * 18 / 10;
    if (size % 2 != 0) size -= 1;
    return spec.substr(0, third + 1) + std::to_string(size) + spec.substr(fourth);
}

// Asking selects the member in the archive as a side effect, so code that goes on to read with
// ReadSelected must make its own selection just before.
bool SkinManager::HasMember(const std::string& name) const {
    uint32_t size = 0;
    return archiveHeader_ != nullptr && archive_->SelectMember(name.c_str(), archiveHeader_, size);
}

bool SkinManager::HasLayout(int32_t layoutId) const { return HasMember(LayoutMemberName(layoutId)); }

std::unique_ptr<ByteBuffer> SkinManager::GetLayoutText(int32_t layoutId) const {
    if (archiveHeader_ == nullptr) return nullptr;
    uint32_t size = 0;
    uint8_t* bytes = archive_->ReadMember(LayoutMemberName(layoutId).c_str(), archiveHeader_, size);
    if (bytes == nullptr) return nullptr;
    auto buffer = std::make_unique<ByteBuffer>(bytes, static_cast<int32_t>(size));
    // Freed here, so the returned buffer must not depend on these bytes.
    std::free(bytes);
    return buffer;
}

// Looks for a layout of the screen's orientation that exceeds it in neither direction; a square
// screen counts as landscape. A candidate replaces the best so far only if it is at least as large
// both ways. On 640 x 480, for instance, 320 x 240 fits but gives way to 640 x 480, while 800 x
// 480 is too wide. When neither of two sizes covers the other, the one met first stays.
void SkinManager::BestLayoutSize(int32_t width, int32_t height, int32_t& bestWidth,
                                 int32_t& bestHeight) const {
    bestWidth = 0;
    bestHeight = 0;
    const bool portrait = height > width;
    for (const auto& [w, heights] : layoutSizes_) {
        for (const auto& [h, id] : heights) {
            if ((h > w) != portrait || w > width || h > height) continue;
            if (w >= bestWidth && h >= bestHeight) {
                bestWidth = w;
                bestHeight = h;
            }
        }
    }
}

int32_t SkinManager::FindLayoutId(int32_t width, int32_t height) const {
    if (layoutSizes_.empty()) return -1;
    int32_t w = 0, h = 0;
    BestLayoutSize(width, height, w, h);
    if (w == 0 && h == 0) return -1;
    // Both lookups succeed, because the pair came out of this same table.
    return layoutSizes_.at(w).at(h);
}

void SkinManager::SetScreenSize(int32_t width, int32_t height) {
    int32_t w = 0, h = 0;
    BestLayoutSize(width, height, w, h);
    // With no fitting layout this is PNG0X0, and LoadImage then goes on to its fallback folders.
    sizeFolder_ = "PNG" + std::to_string(w) + "X" + std::to_string(h);
    // Judged by the real screen and not by the chosen layout: 480 x 640 is large because of its
    // height.
    largeScreen_ = width > 639 || height > 639;
    screenWidth_ = width;
    screenHeight_ = height;
    LoadUserBackground(width, height);
}

void SkinManager::GetImage(BitmapHandle& out, int32_t imageId) {
    out = BitmapHandle();
    const SkinImageKey userKey{kUserBackgroundId, "", ""};
    // This id asks for the skin's own background even while the user's picture is switched on.
    if (imageId == kSkinBackgroundId) {
        imageId = kBackgroundImageId;
    } else if (imageId == kBackgroundImageId && settings_ != nullptr &&
               settings_->GetBool(SettingSection::BackgroundImage, SettingKey::BackgroundImage)) {
        // Before the screen size is known there is no size to load for.
        if (!store_->Contains(userKey) && screenWidth_ > 0 && screenHeight_ > 0) {
            LoadUserBackground(screenWidth_, screenHeight_);
        }
        // Checked again because the load may have failed. Without the check, Get would take the
        // miss to LoadImage, which would search the skin for the user picture's id.
        if (store_->Contains(userKey)) {
            BitmapHandle user = store_->Get(userKey);
            if (!user.IsEmpty()) {
                out = std::move(user);
                return;
            }
        }
    }
    if (currentSkin_ < 0 || archiveHeader_ == nullptr) return;
    // Skin name and folder are part of the key, so a change of skin or screen size leads to a new
    // load and not to an old image.
    out = store_->Get({imageId, skins_[currentSkin_], sizeFolder_});
}

// Needs an open archive, which LoadImage checks. Returns a bitmap the caller owns, or null when
// the member is absent or empty or its buffer cannot be had.
Bitmap* SkinManager::ReadImageMember(const std::string& name) const {
    uint32_t size = 0;
    if (archive_->SelectMember(name.c_str(), archiveHeader_, size) != 1 || size == 0) return nullptr;
    Allocator* allocator = AllocatorForSize(size);
    void* buffer = allocator->Allocate(size);
    if (buffer == nullptr) return nullptr;
    BitmapHandle decoded;
    if (archive_->ReadSelected(buffer) == 1) {
        LoadBitmapFromMemory(decoded, buffer, static_cast<int32_t>(size));
    }
    // The buffer goes back to the allocator it came from, whether or not the read succeeded.
    allocator->Free(buffer);
    return decoded.Detach();
}

// Tries the folder in the key, then the standard folder for the screen class, then the other class
// with scaling. On a small screen with folder PNG400X240, image 5 is sought there, then in
// PNG320X240, and at last in PNG640X480, halved. A member that exists but cannot be decoded ends
// the search with null. The skin name in the key is not used: the open archive is read.
Bitmap* SkinManager::LoadImage(const SkinImageKey& key) {
    if (archiveHeader_ == nullptr) return nullptr;
    const std::string file = "\\" + std::to_string(key.id) + ".PNG";
    std::string name = key.sizeFolder + file;
    if (!HasMember(name)) name = std::string(largeScreen_ ? kLargeFolder : kSmallFolder) + file;
    if (HasMember(name)) return ReadImageMember(name);
    name = std::string(largeScreen_ ? kSmallFolder : kLargeFolder) + file;
    if (!HasMember(name)) return nullptr;
    std::unique_ptr<Bitmap> source(ReadImageMember(name));
    if (!source) return nullptr;
    // Scaling makes a new bitmap, so source is freed on return.
    return largeScreen_ ? DoubleFirstFrame(*source) : HalveFirstFrame(*source);
}

// A square screen uses the horizontal file. Any failure, a missing file included, switches the
// setting off, which also keeps GetImage from trying the disk again at each request.
void SkinManager::LoadUserBackground(int32_t width, int32_t height) {
    const std::string path =
        JoinPath(folder_, width < height ? "backgroundV.png" : "backgroundH.png");
    BitmapHandle loaded;
    const ImageSize expected{width, height};
    LoadBitmapFile(loaded, path, &expected);
    const SkinImageKey userKey{kUserBackgroundId, "", ""};
    if (Bitmap* bitmap = loaded.Detach()) {
        store_->Put(userKey, bitmap);
        return;
    }
    // A picture of another size (after a rotation, say) is the user's still:
    // it is kept on disk and the skin's background shows instead.
    if (settings_ != nullptr) {
        settings_->SetInt(SettingSection::BackgroundImage, SettingKey::BackgroundImage, 0);
    }
    // Drops a picture loaded earlier for another screen size, so that it is not shown at this one.
    store_->Remove(userKey);
}

// Only the files are deleted; a picture already in the store stays until LoadUserBackground next
// replaces or removes it.
void SkinManager::DeleteUserBackgrounds() {
    DeletePath(JoinPath(folder_, "backgroundH.png"));
    DeletePath(JoinPath(folder_, "backgroundV.png"));
}

// --- Languages -----------------------------------------------------------------

bool SkinManager::ScanLanguages() {
    languageCodes_.clear();
    languageEntries_.clear();
    std::vector<FolderEntry> entries;
    ListFolder(folder_, "*.txp", entries);
    for (const FolderEntry& entry : entries) {
        const std::string path = JoinPath(folder_, entry.name);
        TextPackage probe;
        uint8_t* header = probe.Open(path.c_str());
        if (header == nullptr) continue;
        LanguageEntry language{TextPackage::LanguageCode(header),
                               TextPackage::LanguageName(header), path};
        probe.Close(header);
        if (language.code.empty() || language.name.empty()) continue;
        // Codes and entries are filled in step, because SetLanguage uses the position of a code to
        // find its entry. The code is copied before the entry is moved, since the move may empty
        // it.
        languageCodes_.push_back(language.code);
        languageEntries_.push_back(std::move(language));
    }
    // Without any language the skins are not scanned either, and the earlier skin list stays.
    if (languageCodes_.empty()) return false;
    ScanSkins();
    return true;
}

// The reference points into the list of entries and is good only until the next ScanLanguages.
const LanguageEntry& SkinManager::GetLanguageInfo(const std::string& code) const {
    for (const LanguageEntry& entry : languageEntries_) {
        if (entry.code == code) return entry;
    }
    return EmptyLanguageEntry();
}

bool SkinManager::SetLanguage(const std::string& code) {
    // The requested text is compared before "AUTO" is replaced, so "AUTO"
    // always opens its package again. No language at all is never "open".
    if (!currentLanguage_.empty() && code == currentLanguage_) return true;
    const std::string wanted = code == "AUTO" ? "en_GB" : code;
    auto it = std::find(languageCodes_.begin(), languageCodes_.end(), wanted);
    // An unknown code returns before anything is closed, so the present language stays in use.
    if (it == languageCodes_.end()) return false;
    const LanguageEntry& entry = languageEntries_[it - languageCodes_.begin()];
    if (packageHeader_ != nullptr) package_->Close(packageHeader_);
    package_ = std::make_unique<TextPackage>();
    packageHeader_ = package_->Open(entry.path.c_str());
    if (packageHeader_ == nullptr) {
        // The old package is already closed by now. Clearing the name lets a later request for the
        // same language try again.
        currentLanguage_.clear();
        return false;
    }
    currentLanguage_ = wanted;
    // Comes after the package is open and the name is set, so listeners that call GetText receive
    // the new texts. The dialogs are laid out again only after the listeners have been told.
    NotifyLanguageChanged();
    if (settings_ != nullptr) {
        settings_->SetString(SettingSection::Lang, SettingKey::UILanguage, currentLanguage_);
    }
    if (DialogHost* host = DialogHost::Current()) host->RelayoutAllDialogs();
    return true;
}

std::string SkinManager::GetText(int32_t textId) const {
    // Negative ids are refused before the cast, which would turn -1 into 4294967295.
    if (packageHeader_ == nullptr || textId < 0) return {};
    return package_->GetText(static_cast<uint32_t>(textId), packageHeader_);
}

// The pointer is borrowed, so a listener must be removed before it is destroyed. Adding it twice
// has no further effect, so it is told once per change and a single removal is enough.
void SkinManager::AddLanguageListener(LanguageListener* listener) {
    if (listener == nullptr) return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void SkinManager::RemoveLanguageListener(LanguageListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

void SkinManager::NotifyLanguageChanged() {
    // Over a copy: a listener may register or unregister listeners while it
    // is told; one that was removed meanwhile is not called.
    const std::vector<LanguageListener*> listeners = listeners_;
    for (LanguageListener* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
            listener->OnLanguageChanged(currentLanguage_);
        }
    }
}
