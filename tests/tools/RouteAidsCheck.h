// Routes of a compiled map set asked twice, without and with the routing
// aids (an arc-flag set and the overview shortcuts), for the tests that
// check the aids change no route.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tools/RouteReport.h"

namespace route_aids {

// The value of a report's line "<key> ..."; empty without one.
inline std::string ReportValue(const std::string& report, const std::string& key) {
    const size_t at = ("\n" + report).find("\n" + key + " ");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 1;
    return report.substr(from, report.find('\n', from) - from);
}

struct Profile {
    const char* name;
    bool distance, foot;
    int flagSet;
};

inline constexpr Profile kProfiles[] = {
    {"fastest by car", false, false, 0},
    {"shortest by car", true, false, 2},
    {"on foot", true, true, 9},
};

struct Totals {
    uint64_t labelledWithout = 0, labelledWith = 0;
    int shortcuts = 0;
    std::vector<std::string> reports;  // with the aids, per pair
};

// Each pair of graph nodes routed on the map set at `mapSet` without and
// with the aids; status, cost, edges and length must agree.
inline Totals CompareRoutes(const std::string& mapSet, const Profile& profile,
                            const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    Totals totals;
    for (const auto& [from, to] : pairs) {
        RouteRequest request;
        request.from = from;
        request.to = to;
        request.distance = profile.distance;
        request.pedestrian = profile.foot;
        const std::string off = DescribeRoute(mapSet, request);
        request.flagSet = profile.flagSet;
        request.overview = true;
        const std::string on = DescribeRoute(mapSet, request);
        SCOPED_TRACE(testing::Message() << "without:\n" << off << "with:\n" << on);
        for (const char* key : {"status", "cost", "edges", "length"})
            EXPECT_EQ(ReportValue(on, key), ReportValue(off, key)) << key;
        totals.labelledWithout += std::strtoull(ReportValue(off, "labelled").c_str(), nullptr, 10);
        totals.labelledWith += std::strtoull(ReportValue(on, "labelled").c_str(), nullptr, 10);
        totals.shortcuts += std::atoi(ReportValue(on, "shortcuts").c_str());
        totals.reports.push_back(on);
    }
    return totals;
}

}  // namespace route_aids
