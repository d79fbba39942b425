#pragma once
// The numbered POI icons: PNG files named "<anything>_<number>.png" in up to
// three folders (the program's "poi", "textures" and "rn", in that order),
// handed out by number. The constructor only lists the folders; a picture is
// decoded when it is first asked for and then kept, halved on a small screen
// (the pictures are drawn for large ones), for the rest of the cache's life.
// An earlier folder wins over a later one, and within a folder the first
// file in name order. Missing folders, names without a number ("a.png",
// "a_1x.png", "a.b_1.png") and files that do not decode simply give no
// picture; a file that failed is decoded again at the next request.
//
// Bitmaps handed out share the pixels: each holds a reference to them, so a
// bitmap stays valid after the cache is gone. Also the map canvas's icon
// source. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "graphics/BitmapHandle.h"
#include "graphics/Canvas.h"

class Surface;

class IconImageCache : public IconSource {
public:
    // Lists the three folders (device paths; an empty or missing folder adds
    // nothing). largeScreen: pictures are kept at their size, else halved.
    IconImageCache(std::string first, std::string second, std::string third, bool largeScreen);
    ~IconImageCache() override;
    IconImageCache(const IconImageCache&) = delete;
    IconImageCache& operator=(const IconImageCache&) = delete;

    // The file path of the number; empty when no file has it.
    void FindPath(std::string& out, int32_t number) const;
    // The picture of the number, kept by the cache; null when no file has
    // the number or its file does not decode (nothing is remembered then).
    // Its height is one frame's; frameCount says how many follow in memory.
    virtual Surface* Load(int32_t number);
    // A new owned bitmap over the picture's pixels, holding them alive; an
    // empty handle when Load answers null.
    void GetBitmap(BitmapHandle& out, int32_t number);

    const Surface* IconFor(int32_t id) override { return Load(id); }

    // How many files were decoded so far (a file that fails counts each
    // time).
    int32_t DecodeCount() const { return decodes_; }

private:
    void Scan(const std::string& folder);

    std::string folders_[3];
    bool largeScreen_;
    std::map<int32_t, std::string> paths_;
    std::map<int32_t, std::shared_ptr<Surface>> pictures_;
    int32_t decodes_ = 0;
};

// The picture number of a file name: the text between its last "_" and its
// last "." read as a decimal integer (blanks before it and a "-" allowed).
// False when there is no "_" before the last "." or the text is no number.
bool IconFileNumber(const std::string& name, int32_t& number);
