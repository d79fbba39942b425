/*
 * Hands out fonts through handles that give them back when destroyed. A request by font id or
 * description is narrowed to a FontKey, for which the store acquires a font. A handle either
 * shares its font through the store's reference counting or, when made without a store, owns it
 * and deletes it. The cache constructed last becomes the current one.
 */
#include "ui/FontCache.h"

#include <utility>

namespace {

FontCache* g_current = nullptr;

}  // namespace

// The store is kept only together with a font, so an empty handle has nothing to release.
FontHandle::FontHandle(FontPlaceholder* font, FontKey key, FontStore* store)
    : font_(font), key_(std::move(key)), store_(font != nullptr ? store : nullptr) {}

FontHandle::FontHandle(FontPlaceholder* font, FontKey key)
    : font_(font), key_(std::move(key)), owned_(font != nullptr) {}

FontHandle::~FontHandle() { Release(); }

FontHandle::FontHandle(const FontHandle& other)
    : font_(other.font_), key_(other.key_), store_(other.store_) {
    // Each copy that shares through a store takes its own reference, which its own Release gives
    // back.
    if (store_ != nullptr && font_ != nullptr) store_->AddRef(key_, font_);
}

FontHandle& FontHandle::operator=(const FontHandle& other) {
    if (this == &other) return *this;
    // The new reference first: other may be held only through this handle.
    if (other.store_ != nullptr && other.font_ != nullptr) {
        other.store_->AddRef(other.key_, other.font_);
    }
    FontPlaceholder* font = other.font_;
    FontKey key = other.key_;
    FontStore* store = other.store_;
    Release();
    font_ = font;
    key_ = std::move(key);
    store_ = store;
    return *this;
}

FontHandle::FontHandle(FontHandle&& other) noexcept
    : font_(std::exchange(other.font_, nullptr)),
      key_(std::move(other.key_)),
      store_(std::exchange(other.store_, nullptr)),
      owned_(std::exchange(other.owned_, false)) {}

FontHandle& FontHandle::operator=(FontHandle&& other) noexcept {
    if (this != &other) {
        Release();
        font_ = std::exchange(other.font_, nullptr);
        key_ = std::move(other.key_);
        store_ = std::exchange(other.store_, nullptr);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

void FontHandle::Release() {
    if (owned_) {
        delete font_;
    } else if (store_ != nullptr && font_ != nullptr) {
        store_->Release(key_, font_);
    }
    // Cleared so that a repeated Release, such as the destructor's, does nothing.
    font_ = nullptr;
    store_ = nullptr;
    owned_ = false;
}

FontHandle FontStore::Get(const FontKey& key) {
    FontPlaceholder* font = Acquire(key);
    // This constructor adds no reference although the handle will release one, so Acquire must
    // return a font already counted for the caller.
    return font != nullptr ? FontHandle(font, key, this) : FontHandle();
}

FontCache::FontCache() : store_(new FontStore(this, false)) { g_current = this; }

FontCache::~FontCache() {
    store_->Abandon();
    // A cache constructed later stays current when an older one goes.
    if (g_current == this) g_current = nullptr;
}

FontCache* FontCache::Current() { return g_current; }

FontPlaceholder* FontCache::Load(const FontKey&) { return new FontPlaceholder(); }

void FontCache::GetFont(FontHandle& out, const std::string& face, int32_t size, bool flag1,
                        bool flag2, bool flag3) {
    // The new font is acquired before out releases its old one, so asking again for the same key
    // never drops the last reference in between.
    out = store_->Get(FontKey{face, size, flag1, flag2, flag3});
}

void FontCache::GetFontForDesc(FontHandle& out, const FontDesc& desc) {
    GetFont(out, desc.faceName, desc.size, desc.fontFlag1, desc.fontFlag2, desc.fontFlag3);
}

void FontCache::GetFontById(FontHandle& out, int32_t fontId) {
    GetFontForDesc(out, FontDesc::LoadFromSkin(fontId));
}
