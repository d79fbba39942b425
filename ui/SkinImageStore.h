#pragma once
// The shared store of decoded skin images: one bitmap per key, handed out in
// BitmapHandles that give their reference back to the store when released.
// The loader is the skin manager. User-interface thread only.

#include <compare>
#include <cstdint>
#include <string>

#include "graphics/BitmapHandle.h"
#include "ui/KeyedStore.h"

class Bitmap;

// One image of one skin in one size folder; the user's background picture
// uses {1000000, "", ""}.
struct SkinImageKey {
    int32_t id = 0;
    std::string skinName;
    std::string sizeFolder;

    auto operator<=>(const SkinImageKey&) const = default;
    bool operator==(const SkinImageKey&) const = default;
};

class SkinImageStore : public KeyedStore<SkinImageKey, Bitmap>, public BitmapLender {
public:
    using KeyedStore::KeyedStore;

    // A handle lent by this store over the key's bitmap (loaded on a miss);
    // empty when there is none.
    BitmapHandle Get(const SkinImageKey& key);

    void AddRef(const BitmapKey& key, Bitmap* bitmap) override;
    void Release(const BitmapKey& key, Bitmap* bitmap) override;
};
