/*
 * Answers a lookup with the first post the finder returns; the caller's value is written only when
 * there is one.
 */
#include "gps/MapKilometrePosts.h"

#include <vector>

#include "mapdata/KmPostFinder.h"
#include "mapdata/MapManager.h"

bool MapKilometrePosts::Lookup(int64_t roadId, int32_t distanceAlongM, int32_t& value) {
    KmPostFinder* finder = maps_.GetKmPostFinder();
    if (finder == nullptr) return false;
    std::vector<KmPostResult> found;
    finder->FindPost(roadId, distanceAlongM, found);
    if (found.empty()) return false;
    value = found.front().value;
    return true;
}
