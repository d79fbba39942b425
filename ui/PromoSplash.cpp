/*
 * Picks at most one promotion, a picture with an optional sound, from a pack archive in the
 * program folder. Construction reads two text members into a list of entries unless the setting
 * switches it off; pictures are decoded only when a promotion is asked for, with the archive
 * opened again. GPS status and position calls keep the flags that GetPromotion tests together with
 * the day and the time window, so a status with a fix has to arrive before the position it applies
 * to.
 */
#include "ui/PromoSplash.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/NumberText.h"
#include "base/PackArchive.h"
#include "base/Path.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "ui/DialogHost.h"

namespace {

constexpr int32_t kMaxSecondValue = 2000000;
constexpr int32_t kShortestDisplayMs = 1000;
constexpr int32_t kDefaultDisplayMs = 2000;
// The promotion's area in millionths of a degree, bounds included.
constexpr int32_t kWest = 14000000;
constexpr int32_t kEast = 25000000;
constexpr int32_t kSouth = 49000000;
constexpr int32_t kNorth = 55000000;

// Splits at spaces and line ends, runs of them counting as one; a tab stays inside a token. The
// views point into text, which must outlive them.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t at = 0;
    while (at < text.size()) {
        at = text.find_first_not_of(" \r\n", at);
        if (at == std::string_view::npos) break;
        size_t end = text.find_first_of(" \r\n", at);
        if (end == std::string_view::npos) end = text.size();
        tokens.push_back(text.substr(at, end - at));
        at = end;
    }
    return tokens;
}

// The member's text; empty (and false) when it cannot be read.
bool ReadText(PackArchive& archive, const uint8_t* header, const char* name, std::string& out) {
    uint32_t size = 0;
    uint8_t* bytes = archive.ReadMember(name, header, size);
    if (bytes == nullptr) return false;
    out.assign(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return true;
}

// A member that cannot be read leaves out as it was, so callers pass in an empty handle.
void DecodeMember(PackArchive& archive, const uint8_t* header, const std::string& name,
                  BitmapHandle& out) {
    uint32_t size = 0;
    uint8_t* bytes = archive.ReadMember(name.c_str(), header, size);
    if (bytes == nullptr) return;
    LoadBitmapFromMemory(out, bytes, static_cast<int32_t>(size));
    std::free(bytes);
}

// Width 480, height 272 and number 3 give "PNG480X272\3.PNG".
std::string PictureName(int width, int height, int32_t number) {
    char name[64];
    std::snprintf(name, sizeof name, "PNG%dX%d\\%d.PNG", width, height, number);
    return name;
}

// Frame 0 of source at twice its width and frame height; empty when it has
// no pixels or the doubled picture cannot be allocated.
void Doubled(const Bitmap* source, BitmapHandle& out) {
    if (source == nullptr || source->Pixels() == nullptr) return;
    // Doubled in 64 bits, so that a huge size is caught by the range check instead of overflowing.
    const int64_t width = int64_t{source->width} * 2;
    const int64_t height = int64_t{source->FrameHeight()} * 2;
    if (width < 2 || height < 2 || width > INT32_MAX || height > INT32_MAX) return;
    auto* doubled = new Bitmap(int32_t(width), int32_t(height));
    if (doubled->Pixels() == nullptr) {
        delete doubled;
        return;
    }
    DoubleImageLinear(source->width, source->FrameHeight(), source->Pixels(), doubled->Pixels());
    out = BitmapHandle(doubled, true);
}

}  // namespace

// Images come in groups of three tokens, sounds in pairs of picture number and sound name; an
// incomplete group at the end is dropped. The images "7 40 500" with the sounds "7 a.wav" give
// picture 7, second value 40, 2000 ms (500 is below the shortest time) and the sound a.wav.
std::vector<PromoEntry> ParsePromoInfo(std::string_view imageInfo, std::string_view soundInfo) {
    std::vector<PromoEntry> entries;
    const std::vector<std::string_view> images = Tokens(imageInfo);
    for (size_t i = 0; i + 3 <= images.size(); i += 3) {
        PromoEntry entry;
        entry.picture = ParseInt(images[i]);
        // Only the upper end is limited: 3000000 becomes 2000000, while a negative value stays.
        entry.second = std::min(ParseInt(images[i + 1]), kMaxSecondValue);
        entry.displayMs = ParseInt(images[i + 2]);
        if (entry.displayMs < kShortestDisplayMs) entry.displayMs = kDefaultDisplayMs;
        entries.push_back(std::move(entry));
    }
    const std::vector<std::string_view> sounds = Tokens(soundInfo);
    for (size_t i = 0; i + 2 <= sounds.size(); i += 2) {
        const int32_t picture = ParseInt(sounds[i]);
        auto it = std::find_if(entries.begin(), entries.end(),
                               [picture](const PromoEntry& e) { return e.picture == picture; });
        // A sound for an unlisted picture is ignored. Among entries with the same picture number
        // only the first gets the sound, and a later pair for that number replaces an earlier one.
        if (it != entries.end()) it->sound = std::string(sounds[i + 1]);
    }
    return entries;
}

PromoSplash::PromoSplash(std::string programFolder, const std::string& spcSetting)
    : folder_(std::move(programFolder)) {
    if (spcSetting == kSwitchedOff) {
        disabled_ = true;
        return;
    }
    LoadInfo();
    disabled_ = entries_.empty();
}

void PromoSplash::LoadInfo() {
    entries_.clear();
    PackArchive archive;
    uint8_t* header = archive.Open(JoinPath(folder_, kArchiveName).c_str());
    if (header == nullptr) return;
    std::string images;
    std::string sounds;
    if (ReadText(archive, header, "\\imageinfo", images)) {
        // The result may be ignored: without this member sounds stays empty and the entries simply
        // have no sound.
        ReadText(archive, header, "\\soundinfo", sounds);
        entries_ = ParsePromoInfo(images, sounds);
    }
    archive.Close(header);
}

void PromoSplash::OnGpsStatus(int32_t fixState) { hasFix_ = fixState == 1 || fixState == 2; }

void PromoSplash::OnGpsPosition(int32_t longitude, int32_t latitude) {
    // The fix is looked at only when a position arrives; a change of status alone leaves inArea_
    // unchanged until the next position.
    inArea_ = hasFix_ && longitude >= kWest && longitude <= kEast && latitude >= kSouth &&
              latitude <= kNorth;
}

void PromoSplash::GetPromotion(PromoResult& out) {
    // Cleared before the tests, so a refusal leaves no picture, no sound and a display time of 0.
    out.picture.Release();
    out.sound.clear();
    displayMs_ = 0;
    const DateTime now = DateTime::Now();
    // Sunday is day 0: (0 - 1) % 7 is -1, so only Friday (4) and Saturday
    // (5) pass.
    const bool weekend = (int(now.dayOfWeek) - 1) % 7 >= 4;
    // Both ends of the window are exclusive: a time equal to the start or the end is refused.
    if (entries_.empty() || !inArea_ || !weekend || !(windowStart_.seconds < now.seconds) ||
        !(now.seconds < windowEnd_.seconds)) {
        return;
    }
    // Only the first entry is ever shown. Its display time and sound are set even when its picture
    // cannot be loaded.
    const PromoEntry& first = entries_.front();
    displayMs_ = first.displayMs;
    LoadPicture(out.picture, first.picture);
    out.sound = first.sound;
}

void PromoSplash::LoadPicture(BitmapHandle& out, int32_t number) {
    out.Release();
    PackArchive archive;
    uint8_t* header = archive.Open(JoinPath(folder_, kArchiveName).c_str());
    if (header == nullptr) return;
    const DialogHost* host = DialogHost::Current();
    const int width = host ? host->Width() : 0;
    const int height = host ? host->Height() : 0;
    const std::string full = PictureName(width, height, number);
    // Integer halves: for a screen 481 wide the name asks for 240, and doubling gives a picture
    // 480 wide.
    const std::string halfSize = PictureName(width / 2, height / 2, number);
    uint32_t size = 0;
    // A picture for the screen that fails to decode is not replaced by the
    // half-size one.
    if (archive.SelectMember(full.c_str(), header, size) == 1) {
        DecodeMember(archive, header, full, out);
    } else {
        BitmapHandle half;
        DecodeMember(archive, header, halfSize, half);
        Doubled(half.Get(), out);
    }
    archive.Close(header);
}
