// The program's own skin kit: the skins "Trovika.pak" (by day) and
// "TrovikaNight.pak" (by night), the English language package "en_GB.txp"
// and the splash pack "sp.pak", built from the readable sources in tools/kit
// (compiled in) and from pictures drawn here.
//
// The sources: "layout.txt" (one layout text, stored for every screen size
// of kKitLayouts, its pixel terms scaled for the large ones), "styles.txt" (the "\styles" member as
// is), "en_GB.txt" (lines "id<TAB>text"), "images.txt" (what to draw for
// which image ids, see the file) and "animinfo.txt" (the splash script,
// stored with CR LF line ends). The night skin shares the layouts and draws
// the same pictures, in the colours "night.txt" gives in place of some of
// the day's, with the fonts of "styles-night.txt". A malformed source line
// is refused with a message naming the file and the line, never skipped.
// Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kKitSkinName = "Trovika.pak";
// Listed after the day skin (the skins folder is read in name order), so
// that a device naming no skin takes the day one.
inline constexpr const char* kKitNightSkinName = "TrovikaNight.pak";
inline constexpr const char* kKitLanguageFile = "en_GB.txp";
inline constexpr const char* kKitSplashFile = "sp.pak";
// The layouts of the skin, their screen sizes and the scale of their pixel
// terms (see ScaleLayout in the writer).
struct KitLayout {
    int32_t id, width, height, scale;
};
inline constexpr KitLayout kKitLayouts[] = {
    {3002, 320, 240, 1}, {3001, 240, 320, 1}, {3010, 640, 480, 2}, {3009, 480, 640, 2}};
// Image folders of the skin and the scale of their pictures.
struct KitImageFolder {
    const char* name;
    int32_t scale;
};
inline constexpr KitImageFolder kKitImageFolders[] = {{"PNG320X240", 1}, {"PNG640X480", 2}};
// The splash pictures and the folders they are drawn for.
inline constexpr int32_t kKitSplashPictures[] = {101, 102};
inline constexpr const char* kKitSplashFolders[] = {"PNG320X240", "PNG240X320", "PNG640X480",
                                                    "PNG480X640"};

// The compiled-in text of a tools/kit file; empty when there is none.
std::string_view KitSourceText(std::string_view name);
// The layout text of the skin for the layout.
std::string KitLayoutText(const KitLayout& layout);

// One drawing of "images.txt": a kind ("background", "frame", "face",
// "arrow-up", "arrow-down", "arrow-left", "arrow-right", "icon", "limit" (speed-limit signs 30, 40, ...),
// "lane", "shade" (a translucent fill), "battery" (charge levels, then
// charging), "spinner" (a hand going once round over the ids), "sky" (a band
// lighter towards its foot), "maneuver" (a guidance arrow named by the id's
// text), "clear" (nothing drawn: a face that only gives a button its size),
// "street" (a road narrowing to the horizon on a plate), "plate" (an
// attribute's sign: a white face in a rim, or with label "1" to "4" a tick
// over as many dots), "figures" (the numbers 1, 2, ... over the ids)), its
// size at scale 1, its colour 0xRRGGBB and the ids drawn so (a frame's nine
// pieces in order), with the text written on an id where one is given
// ("id=text").
struct KitDrawing {
    std::string kind;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t colour = 0;
    std::vector<int32_t> ids;
    std::map<int32_t, std::string> labels;
    // The outline of a frame or face; without one, a darker shade of the
    // colour.
    std::optional<uint32_t> rim;
};
bool ParseKitDrawings(std::string_view text, std::vector<KitDrawing>& out, std::string& error);
// Puts the night colours of "night.txt" (lines "kind day night", each
// 0xRRGGBB) into the drawings: a drawing of that kind and day colour takes
// the night colour, and a frame or face keeps its day colour as its rim,
// so that a dark button still shows its edge. False with a message on a
// malformed line.
bool ApplyKitNightColours(std::string_view text, std::vector<KitDrawing>& drawings,
                          std::string& error);
// Pixels (0xAABBGGRR, width x height at the scale) of the image id, which is
// entry `index` of the drawing's ids, with its label written in the pixel
// font; an icon without a label of its own shows its id.
std::vector<uint32_t> DrawKitImage(const KitDrawing& drawing, size_t index, int32_t scale);
// Pixels of splash picture `picture` (one of kKitSplashPictures) at the size.
std::vector<uint32_t> DrawSplash(int32_t picture, int32_t width, int32_t height);

// The lines "id<TAB>text" in order; ids must be unique.
bool ParseKitTexts(std::string_view text, std::vector<std::pair<int32_t, std::string>>& out,
                   std::string& error);

// The files' bytes from the compiled-in sources; false with a message when
// a source is malformed.
bool BuildKitSkin(std::vector<uint8_t>& out, std::string& error);
bool BuildKitNightSkin(std::vector<uint8_t>& out, std::string& error);
bool BuildKitLanguage(std::vector<uint8_t>& out, std::string& error);
bool BuildKitSplash(std::vector<uint8_t>& out, std::string& error);

// Writes "skins\Trovika.pak", "skins\TrovikaNight.pak", "en_GB.txp" and
// "sp.pak" into the program folder (a device path whose "skins" subfolder
// exists).
bool WriteKit(const std::string& programFolder, std::string& error);
