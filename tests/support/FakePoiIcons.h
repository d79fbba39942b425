// POI icons for the list rows' tests: a distinct 1 x 1 bitmap per listed
// icon id, lent without ownership, registered as the current source for
// the life of the object. Header-only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "ui/PoiIconSource.h"

class FakePoiIcons : public PoiIconSource {
public:
    explicit FakePoiIcons(std::initializer_list<int32_t> ids) {
        for (int32_t id : ids) icons_[id] = std::make_unique<Bitmap>(1 + id % 7, 1);
        previous_ = Current();
        SetCurrent(this);
    }
    ~FakePoiIcons() override { SetCurrent(previous_); }
    FakePoiIcons(const FakePoiIcons&) = delete;
    FakePoiIcons& operator=(const FakePoiIcons&) = delete;

    bool HasIcon(int32_t id) const override { return icons_.count(id) != 0; }
    void GetIcon(BitmapHandle& out, int32_t id) override {
        auto it = icons_.find(id);
        out = it == icons_.end() ? BitmapHandle() : BitmapHandle(it->second.get(), false);
    }
    // The bitmap of the id; null when not listed.
    const Bitmap* Of(int32_t id) const {
        auto it = icons_.find(id);
        return it == icons_.end() ? nullptr : it->second.get();
    }
    // The listed id whose bitmap b is; 0 for none (null or foreign).
    int32_t IdOf(const Bitmap* b) const {
        for (const auto& [id, icon] : icons_)
            if (icon.get() == b) return id;
        return 0;
    }

    // "none", "poi <id>" for one of these icons, else "skin <key id>".
    std::string Name(const BitmapHandle& h) const {
        if (h.IsEmpty()) return "none";
        if (int32_t id = IdOf(h.Get())) return "poi " + std::to_string(id);
        return "skin " + std::to_string(h.Key().id);
    }

private:
    std::map<int32_t, std::unique_ptr<Bitmap>> icons_;
    PoiIconSource* previous_ = nullptr;
};
