/*
 * Keeps label texts with their measures between uses, so that the label database and the font are
 * asked only when an entry is new. Get loads an entry on first use and renews its age, Sweep drops
 * those left unused, and LabelTextSource does the loading.
 */
#include "maprender/LabelTextCache.h"

#include <vector>

#include "mapdata/LabelDatabase.h"
#include "maprender/LabelRenderer.h"

const LabelText& LabelTextCache::Get(const LabelTextKey& key) {
    LabelText& entry = entries_[Key(reinterpret_cast<uintptr_t>(key.style), key.labelId)];
    if (entry.age == LabelText::kNotLoaded) Load(key, entry);
    entry.age = 1;
    return entry;
}

void LabelTextCache::Sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Get leaves an age of 1: one sweep makes it 0 and keeps the entry, a second with no Get
        // between makes it -1 and drops it.
        if (--it->second.age < 0) {
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

bool LabelTextSource::MeasurePart(std::string_view text, const PartStyle& style, int32_t& width,
                                  int32_t& height) {
    return renderer_.MeasurePart(text, style, width, height);
}

void LabelTextSource::Load(const LabelTextKey& key, LabelText& entry) {
    const auto low = static_cast<uint32_t>(key.labelId);
    const auto high = static_cast<uint32_t>(static_cast<uint64_t>(key.labelId) >> 32);
    entry.text.clear();
    labels_.GetPrimaryLabel(low, high, entry.text);
    if (entry.text.empty()) {
        std::vector<std::string> texts;
        labels_.GetLabels(low, high, texts);
        for (size_t i = 1; i < texts.size(); ++i) {
            if (!texts[i].empty()) {
                entry.text = texts[i];
                break;
            }
        }
    }
    // The zeros stay when there is no text or no style to measure with.
    entry.width = entry.height = entry.descent = 0;
    if (key.style && !entry.text.empty()) {
        renderer_.MeasureLabel(entry.text, *key.style, entry.width, entry.height, entry.descent);
    }
}
