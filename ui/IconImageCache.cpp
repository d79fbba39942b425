/*
 * Maps icon numbers to file paths once, at construction, and to decoded pictures as they are asked
 * for. Load is the one place that decodes and fills pictures_; GetBitmap wraps what it returns in
 * a new bitmap that shares ownership of the surface. Entries are not removed from pictures_ while
 * the cache lives, so the plain pointers Load returns stay valid that long.
 */
#include "ui/IconImageCache.h"

#include <utility>
#include <vector>

#include "base/NumberText.h"
#include "base/Path.h"
#include "base/SharedBlock.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "graphics/Surface.h"

bool IconFileNumber(const std::string& name, int32_t& number) {
    const size_t dot = name.rfind('.');
    const size_t underscore = name.rfind('_');
    if (dot == std::string::npos || underscore == std::string::npos || underscore > dot) {
        return false;
    }
    bool ok = false;
    // For "rest_area_12.png" the last underscore is at 9 and the last dot at 12, so the two
    // characters from 10 on are parsed: 12.
    number = ParseInt(std::string_view(name).substr(underscore + 1, dot - underscore - 1), &ok);
    return ok;
}

IconImageCache::IconImageCache(std::string first, std::string second, std::string third,
                               bool largeScreen)
    : folders_{std::move(first), std::move(second), std::move(third)}, largeScreen_(largeScreen) {
    for (const std::string& folder : folders_) Scan(folder);
}

IconImageCache::~IconImageCache() = default;

void IconImageCache::Scan(const std::string& folder) {
    if (folder.empty()) return;
    std::vector<FolderEntry> entries;
    if (ListFolder(folder, "*.png", entries) != 0) return;
    for (const FolderEntry& entry : entries) {
        if ((entry.kind & kKindDirectory) != 0) continue;
        int32_t number = 0;
        if (IconFileNumber(entry.name, number)) {
            // emplace leaves an existing entry alone, which is what lets the earlier folder,
            // scanned first, win.
            paths_.emplace(number, JoinPath(folder, entry.name));
        }
    }
}

void IconImageCache::FindPath(std::string& out, int32_t number) const {
    const auto it = paths_.find(number);
    out = it == paths_.end() ? std::string() : it->second;
}

Surface* IconImageCache::Load(int32_t number) {
    if (const auto it = pictures_.find(number); it != pictures_.end()) return it->second.get();
    std::string path;
    FindPath(path, number);
    if (path.empty()) return nullptr;
    ++decodes_;
    BitmapHandle decoded;
    LoadBitmapFile(decoded, path, nullptr);
    Bitmap* picture = decoded.Get();
    if (picture == nullptr || picture->Pixels() == nullptr) return nullptr;
    const int32_t frameHeight = picture->FrameHeight();
    int32_t frameCount = picture->frameCount;
    // Halving needs two pixels each way; anything smaller stays as it is.
    if (!largeScreen_ && picture->width >= 2 && frameHeight >= 2) {
        // Sides round down: a 33 x 21 frame becomes 16 x 10. Just one frame's height is passed on,
        // so a picture of several frames keeps its first alone, and the frame count drops to 0.
        BitmapHandle half(new Bitmap(picture->width / 2, frameHeight / 2), true);
        if (half.Get()->Pixels() == nullptr) return nullptr;
        HalveImage(picture->width, frameHeight, picture->Pixels(), half.Get()->Pixels());
        decoded = std::move(half);
        // The move replaced the bitmap that picture pointed to, so the pointer is fetched again
        // before the surface is built from it.
        picture = decoded.Get();
        frameCount = 0;
    }
    auto surface = std::make_shared<Surface>(picture->width, picture->FrameHeight(),
                                             picture->pixels, true, frameCount);
    // Taken before the shared pointer is moved into the map and left null.
    Surface* kept = surface.get();
    pictures_.emplace(number, std::move(surface));
    return kept;
}

void IconImageCache::GetBitmap(BitmapHandle& out, int32_t number) {
    out.Release();
    Surface* surface = Load(number);
    if (surface == nullptr) return;
    const auto& owner = pictures_.at(number);
    // The surface's height is one frame's while the bitmap needs the whole stack: 4 frames of 32
    // make 128. A frame count of 0 counts as one frame.
    const int32_t frames = surface->frameCount > 1 ? surface->frameCount : 1;
    MemBlock pixels;
    ShareBlock(pixels, surface->pixels.data, surface->pixels.size, owner);
    out = BitmapHandle(new Bitmap(surface->width, surface->height * frames, pixels,
                                  surface->frameCount, kBitmapOrdinary, true),
                       true);
}
