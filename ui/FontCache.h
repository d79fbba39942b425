#pragma once
// Shared, reference-counted handles for font requests (face, pixel size and
// the last three style flags of a FontDesc). The font engine keeps the faces
// themselves; what the cache shares is the identity of a request, through a
// one-byte placeholder: holders measure and draw with the matching FontDesc.
// Two requests share an entry only when face (case-sensitive), size and all
// three flags are equal; the entry goes with its last handle.
//
// The cache may go before the handles it gave out (widgets released late at
// shutdown): its store then lives on until the last of them is released, so
// a late release is harmless. User-interface thread only.

#include <compare>
#include <cstdint>
#include <string>

#include "graphics/FontDesc.h"
#include "ui/KeyedStore.h"

struct FontKey {
    std::string face;
    int32_t size = 0;
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;

    auto operator<=>(const FontKey&) const = default;
    bool operator==(const FontKey&) const = default;
};

// What a font handle holds: one byte, 0.
struct FontPlaceholder {
    uint8_t value = 0;
};

class FontStore;

class FontHandle {
public:
    // The empty handle.
    FontHandle() = default;
    // A handle lent by store under key; the store's reference is taken over.
    FontHandle(FontPlaceholder* font, FontKey key, FontStore* store);
    // A handle that owns font and deletes it on release (no store).
    FontHandle(FontPlaceholder* font, FontKey key);
    ~FontHandle();
    // A copy holds one more reference of a lent font; the owner of an owned
    // font stays its only owner (the copy borrows).
    FontHandle(const FontHandle& other);
    FontHandle& operator=(const FontHandle& other);
    FontHandle(FontHandle&& other) noexcept;
    FontHandle& operator=(FontHandle&& other) noexcept;

    // Deletes an owned font, else gives the reference back to the store; the
    // handle is empty afterwards.
    void Release();

    FontPlaceholder* Get() const { return font_; }
    bool IsEmpty() const { return font_ == nullptr; }
    bool IsOwned() const { return owned_; }
    const FontKey& Key() const { return key_; }
    FontStore* Store() const { return store_; }

private:
    FontPlaceholder* font_ = nullptr;
    FontKey key_;
    FontStore* store_ = nullptr;
    bool owned_ = false;
};

class FontStore : public KeyedStore<FontKey, FontPlaceholder> {
public:
    using KeyedStore::KeyedStore;
    // A handle over the key's placeholder (made on a miss); empty when the
    // store has no loader left.
    FontHandle Get(const FontKey& key);
};

class FontCache : public ResourceCache<FontKey, FontPlaceholder> {
public:
    FontCache();
    // Abandons the store to the handles still out.
    ~FontCache() override;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The newest cache still alive; null when there is none.
    static FontCache* Current();

    // A new placeholder holding 0, whatever the key.
    FontPlaceholder* Load(const FontKey& key) override;

    void GetFont(FontHandle& out, const std::string& face, int32_t size, bool flag1, bool flag2,
                 bool flag3);
    // The descriptor's face, size and fontFlag1..3.
    void GetFontForDesc(FontHandle& out, const FontDesc& desc);
    // The skin's font of the id (the default descriptor, "Tahoma" 9, when
    // the skin has none).
    void GetFontById(FontHandle& out, int32_t fontId);

    FontStore& Store() { return *store_; }

private:
    FontStore* store_;
};
