/*
 * Answers validity questions from the record where it can and passes the rest to one process-wide
 * checker, or to a built-in one that accepts everything.
 */
#include "mapdata/PlaceValidity.h"

namespace {

// Leaves the record's validity untouched, so an undecided place is asked about again once another
// checker is installed.
class AcceptAll : public PlaceValidityChecker {
public:
    bool IsValid(PlaceValidityState&, int32_t) override { return true; }
    bool Check(PlaceValidityState&) override { return true; }
};

// Must stay alive for as long as it is installed.
PlaceValidityChecker* installed = nullptr;

PlaceValidityChecker& Checker() {
    static AcceptAll acceptAll;
    return installed != nullptr ? *installed : acceptAll;
}

}  // namespace

bool PlaceValidity::IsValid(PlaceValidityState& record, int32_t argument) {
    if (record.validity == PlaceValidityState::kValid) return true;
    if (record.validity == PlaceValidityState::kInvalid) return false;
    return Checker().IsValid(record, argument);
}

bool PlaceValidity::Check(PlaceValidityState& record) {
    // Tested before the stored state, so even a record marked kInvalid becomes valid; IsValid does
    // not look at the kind.
    if (record.kind == 1) {
        record.validity = PlaceValidityState::kValid;
        return true;
    }
    if (record.validity == PlaceValidityState::kValid) return true;
    if (record.validity == PlaceValidityState::kInvalid) return false;
    return Checker().Check(record);
}

void PlaceValidity::SetChecker(PlaceValidityChecker* checker) { installed = checker; }
