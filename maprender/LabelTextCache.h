// The map renderer's cache of label texts: the text of a (label style,
// label id) pair with its measured size, loaded once and kept while it is
// used. An entry survives the full redraw after its last use and is dropped
// at the end of the next one (Sweep once per full redraw).
//
// LabelTextSource loads entries from the map set's label database and
// measures them with the label renderer. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

class LabelDatabase;
class LabelRenderer;
struct LabelStyle;
struct PartStyle;

struct LabelTextKey {
    const LabelStyle* style = nullptr;
    int64_t labelId = 0;
};

struct LabelText {
    static constexpr int32_t kNotLoaded = -10;

    std::string text;  // empty when the label has none
    int32_t width = 0, height = 0, descent = 0;
    int32_t age = kNotLoaded;
};

class LabelTextCache {
public:
    LabelTextCache() = default;
    virtual ~LabelTextCache() = default;
    LabelTextCache(const LabelTextCache&) = delete;
    LabelTextCache& operator=(const LabelTextCache&) = delete;

    // The key's entry, loaded when new; valid until the next Sweep or Clear.
    const LabelText& Get(const LabelTextKey& key);
    // Ages every entry by one; drops those not asked for in two sweeps.
    void Sweep();
    void Clear() { entries_.clear(); }
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

    // Width and ascent of a composite label's part text; false when its font
    // cannot be loaded.
    virtual bool MeasurePart(std::string_view text, const PartStyle& style, int32_t& width,
                             int32_t& height) = 0;

protected:
    // Fills the entry's text and measures.
    virtual void Load(const LabelTextKey& key, LabelText& entry) = 0;

private:
    // By style address, then label id (signed).
    using Key = std::pair<uintptr_t, int64_t>;
    std::map<Key, LabelText> entries_;
};

class LabelTextSource : public LabelTextCache {
public:
    // Both borrowed.
    LabelTextSource(LabelRenderer& renderer, LabelDatabase& labels)
        : renderer_(renderer), labels_(labels) {}

    bool MeasurePart(std::string_view text, const PartStyle& style, int32_t& width,
                     int32_t& height) override;

protected:
    // The label's primary text, or for a group whose primary text is empty
    // the first non-empty text after it; measured in the key's style (all 0
    // without a style or a font).
    void Load(const LabelTextKey& key, LabelText& entry) override;

private:
    LabelRenderer& renderer_;
    LabelDatabase& labels_;
};
