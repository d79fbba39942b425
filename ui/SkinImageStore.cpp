#include "ui/SkinImageStore.h"

#include "graphics/Bitmap.h"

namespace {

// The handle's key carries the skin name as its name and the size folder as
// its path.
SkinImageKey FromBitmapKey(const BitmapKey& key) { return {key.id, key.name, key.path}; }

}  // namespace

BitmapHandle SkinImageStore::Get(const SkinImageKey& key) {
    Bitmap* bitmap = Acquire(key);
    if (bitmap == nullptr) return BitmapHandle();
    return BitmapHandle(bitmap, BitmapKey{key.id, key.skinName, key.sizeFolder}, this);
}

void SkinImageStore::AddRef(const BitmapKey& key, Bitmap* bitmap) {
    KeyedStore::AddRef(FromBitmapKey(key), bitmap);
}

void SkinImageStore::Release(const BitmapKey& key, Bitmap* bitmap) {
    KeyedStore::Release(FromBitmapKey(key), bitmap);
}
