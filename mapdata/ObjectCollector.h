#pragma once

#include <cstdint>
#include <optional>

#include "mapdata/Rect.h"

// One hit of a layer query: the object's id, its kind (0..31) and its bounds
// in the source's map units.
struct ObjectHit {
    int64_t id = 0;
    int32_t kind = 0;
    Rect bounds;
};

// Receives the hits of a `MapObjectSource::Query`. A query hands over only ids,
// kinds and rectangles; the caller then asks the source for the objects it
// wants. Indexes run from 0 to Count() - 1.
class ObjectCollector {
public:
    virtual ~ObjectCollector() = default;
    virtual void Clear() = 0;
    virtual int32_t Count() const = 0;
    virtual int64_t IdAt(int32_t i) const = 0;
    virtual int32_t KindAt(int32_t i) const = 0;
    virtual const Rect* BoundsAt(int32_t i) const = 0;
    // Offers one hit; 0 to go on, -1 asks the source to stop.
    virtual int Add(const Rect* bounds, int64_t id, int32_t kind) = 0;
    // An extra test of a hit before it is kept; the standard collectors keep
    // everything their kind mask lets through.
    virtual bool Accept(const Rect* bounds, int64_t id) {
        (void)bounds;
        (void)id;
        return true;
    }

protected:
    // Bit kind of the mask; kinds outside 0..31 never pass.
    static bool KindPasses(int32_t kindMask, int32_t kind) {
        return kind >= 0 && kind < 32 && (static_cast<uint32_t>(kindMask) >> kind & 1u) != 0;
    }
    // The record of a hit to keep: its kind passes the mask and Accept agrees.
    // A hit without bounds gets an all-zero rectangle.
    std::optional<ObjectHit> Admit(int32_t kindMask, const Rect* bounds, int64_t id, int32_t kind) {
        if (!KindPasses(kindMask, kind) || !Accept(bounds, id)) return std::nullopt;
        return ObjectHit{id, kind, bounds != nullptr ? *bounds : Rect{}};
    }
};
