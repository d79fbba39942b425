// A handle through which images are handed out: it either owns its bitmap
// (decoded images, private copies) or borrows it from a cache that lent it
// under a key and wants it back when the handle lets go. Handles move; they
// are never copied implicitly, because a copy would delete an owned bitmap
// twice. Used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

class Bitmap;

// The key under which a cache lends a bitmap.
struct BitmapKey {
    int32_t id = 0;
    std::string name;
    std::string path;
};

// What a cache of bitmaps does for the handles it lends to. The image stores
// of the user interface implement it. The bitmap comes along with its key
// because a cache may have replaced the bitmap of a key while older handles
// still show the previous one.
class BitmapLender {
public:
    virtual ~BitmapLender() = default;
    // Another handle now holds bitmap, lent under key.
    virtual void AddRef(const BitmapKey& key, Bitmap* bitmap) = 0;
    // A handle let go of bitmap, lent under key.
    virtual void Release(const BitmapKey& key, Bitmap* bitmap) = 0;
};

class BitmapHandle {
public:
    // The empty handle: no bitmap, empty key, no lender, not owned.
    BitmapHandle() = default;
    // A handle over bitmap that deletes it on release when owned; a null
    // bitmap gives the empty handle.
    BitmapHandle(Bitmap* bitmap, bool owned);
    // A handle over a bitmap lent by lender under key; the lender's
    // reference is taken over, not added.
    BitmapHandle(Bitmap* bitmap, const BitmapKey& key, BitmapLender* lender);
    ~BitmapHandle();
    BitmapHandle(const BitmapHandle&) = delete;
    BitmapHandle& operator=(const BitmapHandle&) = delete;
    // Takes everything over and leaves other empty.
    BitmapHandle(BitmapHandle&& other) noexcept;
    BitmapHandle& operator=(BitmapHandle&& other) noexcept;

    // Copies bitmap, key and lender from other and takes over its owned flag
    // (cleared there, so other keeps a borrowed view that deletes nothing); a
    // lent bitmap gets one more reference from its lender. Callers release
    // this handle first.
    void Assign(BitmapHandle& other);
    // Deletes the bitmap when owned, else gives it back to its lender by key;
    // the handle keeps its key but no bitmap.
    void Release();
    // The owned bitmap, which the caller now owns, leaving the handle empty;
    // null (handle unchanged) when the handle owns nothing.
    Bitmap* Detach();

    Bitmap* Get() const { return bitmap_; }
    bool IsEmpty() const { return bitmap_ == nullptr; }
    bool IsOwned() const { return owned_; }
    const BitmapKey& Key() const { return key_; }
    BitmapLender* Lender() const { return lender_; }

private:
    Bitmap* bitmap_ = nullptr;
    BitmapKey key_;
    BitmapLender* lender_ = nullptr;
    bool owned_ = false;
};
