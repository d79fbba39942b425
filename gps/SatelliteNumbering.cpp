#include "gps/SatelliteNumbering.h"

namespace {

bool Within(int32_t n, int32_t low, int32_t high) { return n >= low && n <= high; }

// A number of one of the shared ranges, whatever system it came with.
SatelliteKey ByRange(int32_t n) {
    if (Within(n, 33, 64)) return {GnssSystem::Sbas, n + 87};
    if (Within(n, 65, 96)) return {GnssSystem::Glonass, n - 64};
    if (Within(n, 152, 158)) return {GnssSystem::Sbas, n};
    if (Within(n, 193, 200)) return {GnssSystem::Qzss, n - 192};
    if (Within(n, 201, 263)) return {GnssSystem::BeiDou, n - 200};
    if (Within(n, 301, 336)) return {GnssSystem::Galileo, n - 300};
    if (Within(n, 401, 463)) return {GnssSystem::BeiDou, n - 400};
    return {GnssSystem::Gps, n};
}

// The system a talker names; GPS for "GP", "GN" and unknown talkers, whose
// numbers the ranges sort.
GnssSystem TalkerSystem(std::string_view talker) {
    if (talker == "GL") return GnssSystem::Glonass;
    if (talker == "GA") return GnssSystem::Galileo;
    if (talker == "GB" || talker == "BD") return GnssSystem::BeiDou;
    if (talker == "GQ" || talker == "QZ") return GnssSystem::Qzss;
    if (talker == "GI") return GnssSystem::NavIC;
    return GnssSystem::Gps;
}

}  // namespace

SatelliteKey ClassifySatellite(std::string_view talker, int32_t systemId, int32_t number) {
    const GnssSystem system = Within(systemId, 1, 6) ? GnssSystem(systemId) : TalkerSystem(talker);
    if (system == GnssSystem::Gps) return ByRange(number);
    // A system's own numbers pass; a number of the shared ranges is turned
    // back into the system's own when it is of that system.
    const SatelliteKey ranged = ByRange(number);
    if (ranged.system == system) return ranged;
    return {system, number};
}
