/*
 * Bitmaps are deleted or given back to their lender in Release alone, which the destructor and
 * move assignment both call. Moves and Detach null the source's pointer, so its later Release does
 * nothing.
 */
#include "graphics/BitmapHandle.h"

#include <utility>

#include "graphics/Bitmap.h"

BitmapHandle::BitmapHandle(Bitmap* bitmap, bool owned)
    : bitmap_(bitmap), owned_(bitmap != nullptr && owned) {}

BitmapHandle::BitmapHandle(Bitmap* bitmap, const BitmapKey& key, BitmapLender* lender)
    : bitmap_(bitmap), key_(key), lender_(lender) {}

BitmapHandle::~BitmapHandle() { Release(); }

BitmapHandle::BitmapHandle(BitmapHandle&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)),
      key_(std::move(other.key_)),
      lender_(std::exchange(other.lender_, nullptr)),
      owned_(std::exchange(other.owned_, false)) {}

BitmapHandle& BitmapHandle::operator=(BitmapHandle&& other) noexcept {
    if (this != &other) {
        // Runs before the members are overwritten, since it needs the old key and lender.
        Release();
        bitmap_ = std::exchange(other.bitmap_, nullptr);
        key_ = std::move(other.key_);
        lender_ = std::exchange(other.lender_, nullptr);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

void BitmapHandle::Assign(BitmapHandle& other) {
    if (this == &other) return;
    bitmap_ = other.bitmap_;
    key_ = other.key_;
    lender_ = other.lender_;
    // Ownership moves rather than being shared, so only one handle deletes the bitmap.
    owned_ = std::exchange(other.owned_, false);
    if (lender_ != nullptr && bitmap_ != nullptr) lender_->AddRef(key_, bitmap_);
}

void BitmapHandle::Release() {
    if (owned_) {
        owned_ = false;
        delete bitmap_;
    } else if (bitmap_ != nullptr && lender_ != nullptr) {
        lender_->Release(key_, bitmap_);
    }
    // Keeps a second Release, such as the destructor's, from returning the same reference twice.
    bitmap_ = nullptr;
}

Bitmap* BitmapHandle::Detach() {
    // A borrowed bitmap stays, as its lender still expects it back.
    if (!owned_) return nullptr;
    owned_ = false;
    return std::exchange(bitmap_, nullptr);
}
