// The occasional promotion picture (with an optional sound) that the map
// screen shows when a route calculation starts. Pictures and their script
// come from the PACK archive "spc.pak" in the program folder:
//   "\imageinfo"  text, groups of three numbers: picture number, a second
//                 value (kept, no effect; at most 2000000) and the display
//                 time in ms (below 1000 taken as 2000); a trailing
//                 incomplete group is ignored;
//   "\soundinfo"  optional text, pairs of picture number and sound name;
//                 each pair names the sound of the first entry with that
//                 picture number; a trailing single token and pairs that
//                 match no entry are ignored;
//   "PNG<W>X<H>\<n>.PNG"  picture n for a W x H screen.
// Tokens are runs of characters other than space, CR and LF.
//
// A picture is offered only while the setting Spc is not exactly
// "NOSPLASH", the archive lists a picture, the GPS has a fix inside the area
// 14..25 degrees east and 49..55 degrees north (bounds included), the UTC
// day is a Friday or a Saturday, and the UTC time lies strictly between 6
// June 2012 and 10 September 2012. Only the first entry is ever offered.
//
// The object does not listen to the GPS receiver itself: whoever owns it
// forwards the receiver's fix state and positions (the receiver lives above
// the toolkit). UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "graphics/BitmapHandle.h"

struct PromoEntry {
    int32_t picture = 0;
    int32_t second = 0;
    int32_t displayMs = 0;
    std::string sound;  // empty: none

    friend bool operator==(const PromoEntry&, const PromoEntry&) = default;
};

struct PromoResult {
    BitmapHandle picture;
    std::string sound;
};

// The entries of an "\imageinfo" text with the sounds of a "\soundinfo"
// text, in file order.
std::vector<PromoEntry> ParsePromoInfo(std::string_view imageInfo, std::string_view soundInfo);

class PromoSplash {
public:
    static constexpr const char* kArchiveName = "spc.pak";
    static constexpr const char* kSwitchedOff = "NOSPLASH";

    // spcSetting is the value of the setting Spc: "NOSPLASH" disables the
    // promotion without touching the archive; otherwise the entries are read
    // and an archive without any disables it too.
    PromoSplash(std::string programFolder, const std::string& spcSetting);
    PromoSplash(const PromoSplash&) = delete;
    PromoSplash& operator=(const PromoSplash&) = delete;

    // Reads the entries from the archive; none when the archive or
    // "\imageinfo" is missing.
    void LoadInfo();
    // Whether no promotion can come this run (the owner then does not
    // forward GPS news).
    bool IsDisabled() const { return disabled_; }
    const std::vector<PromoEntry>& Entries() const { return entries_; }

    // The receiver's fix state: 1 or 2 is a fix.
    void OnGpsStatus(int32_t fixState);
    // A published position in millionths of a degree; without a fix the
    // vehicle counts as outside the area.
    void OnGpsPosition(int32_t longitude, int32_t latitude);

    // Empties out and the display time, then, when every condition holds,
    // fills out with the first entry's picture (empty when the archive has
    // none for the screen) and sound, and takes its display time.
    void GetPromotion(PromoResult& out);
    // The display time of the last promotion handed out; 0 when none.
    int32_t GetDisplayTime() const { return displayMs_; }
    // Picture n for the current screen size (the dialog host's), else the
    // picture for half that size doubled; empty when neither can be read.
    void LoadPicture(BitmapHandle& out, int32_t number);

private:
    std::string folder_;
    int32_t displayMs_ = 0;
    bool disabled_ = false;
    bool hasFix_ = false;
    bool inArea_ = false;
    std::vector<PromoEntry> entries_;
    DateTime windowStart_{2012, 6, 6, 0, 0, 0};
    DateTime windowEnd_{2012, 9, 10, 0, 0, 0};
};
