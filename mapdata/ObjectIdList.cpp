/*
 * Stores a reported hit only when Admit passes it through kindMask_.
 */
#include "mapdata/ObjectIdList.h"

int ObjectIdList::Add(const Rect* bounds, int64_t id, int32_t kind) {
    if (auto hit = Admit(kindMask_, bounds, id, kind)) hits_.push_back(*hit);
    return 0;
}
