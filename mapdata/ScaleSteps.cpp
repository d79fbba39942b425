/*
 * Holds the ascending table of map scales and finds the step nearest to a length; SetMaxLength
 * uses that search to set how many steps a limited search covers.
 */
#include "mapdata/ScaleSteps.h"

#include <cstdlib>

ScaleSteps::ScaleSteps()
    : steps_{{40, "40 m"},       {60, "60 m"},        {100, "100 m"},     {160, "160 m"},
             {200, "200 m"},     {400, "400 m"},      {1000, "1 km"},     {2000, "2 km"},
             {4000, "4 km"},     {8000, "8 km"},      {10000, "10 km"},   {16000, "16 km"},
             {24000, "24 km"},   {40000, "40 km"},    {100000, "100 km"}, {200000, "200 km"},
             {500000, "500 km"}, {1000000, "1000 km"}} {}

const ScaleStep* ScaleSteps::At(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &steps_[static_cast<size_t>(index)];
}

int32_t ScaleSteps::FindNearest(int32_t metres, bool limited) const {
    const int32_t n = limited ? usableCount_ : Count();
    int32_t best = -1;
    // Also a limit: a length at least this far from every step finds nothing and gives -1.
    int64_t bestDistance = 268435455;
    for (int32_t i = 0; i < n; ++i) {
        // 64 bits: a far request such as INT32_MIN must not overflow.
        const int64_t d = std::llabs(int64_t{steps_[static_cast<size_t>(i)].metres} - metres);
        // The strict comparison lets the lower step win: 300 is 100 away from both 200 and 400 and
        // gives index 4, the 200 m step.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void ScaleSteps::SetMaxLength(int32_t metres) {
    const int32_t i = FindNearest(metres, false);
    usableCount_ = i == -1 ? Count() : i + 1;
}
