// Whether a stored place (a favourite, a history entry) still lies on the
// opened map. Each place record starts with its kind and keeps what is known
// of its validity; the answer for a place not yet known comes from the
// checker that the application installs for the opened map data.
#pragma once

#include <cstdint>

// The part of a stored-place record that the validity hook reads and writes.
struct PlaceValidityState {
    static constexpr int32_t kValid = 1;
    static constexpr int32_t kInvalid = 2;

    int32_t kind = 0;
    int32_t validity = 0;  // kValid, kInvalid, anything else: not yet known
};

class PlaceValidityChecker {
public:
    virtual ~PlaceValidityChecker() = default;
    virtual bool IsValid(PlaceValidityState& record, int32_t argument) = 0;
    virtual bool Check(PlaceValidityState& record) = 0;
};

class PlaceValidity {
public:
    // Known states answer at once; otherwise the checker's IsValid.
    static bool IsValid(PlaceValidityState& record, int32_t argument);
    // Kind 1 becomes valid; known states answer at once; otherwise the
    // checker's Check.
    static bool Check(PlaceValidityState& record);
    // Not owned; null restores the checker used before any map data is open,
    // which takes every place for valid.
    static void SetChecker(PlaceValidityChecker* checker);
};
