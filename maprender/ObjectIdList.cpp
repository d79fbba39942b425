/*
 * Records the query hits that pass the kind mask and Accept; rejected ones are dropped silently
 * with the same result 0.
 */
#include "maprender/ObjectIdList.h"

int ObjectIdList::Add(const Rect* bounds, int64_t id, int32_t kind) {
    if (!KindPasses(kindMask_, kind) || !Accept(bounds, id)) return 0;
    hits_.push_back(ObjectHit{id, kind, bounds != nullptr ? *bounds : Rect{}});
    return 0;
}
