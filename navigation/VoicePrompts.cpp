/*
 * Builds the table that links prompt file names to manoeuvre codes and distance classes.
 * BuildTable adds single manoeuvres, then pairs, roundabouts and events, and VoicePromptTable
 * keeps the result for later calls. The second code tells the kinds apart: 0 for a single prompt,
 * -1 for an event, otherwise the manoeuvre that follows. VoiceGuide sorts the rows into its maps
 * by this.
 */
#include "navigation/VoicePrompts.h"

namespace {

std::vector<VoicePromptRow> BuildTable() {
    using namespace maneuver;
    std::vector<VoicePromptRow> rows;
    // Classes and suffixes are walked in step, so there must be at least as many suffixes as
    // classes. For kLeft the class 150 pairs with "prepare" and gives left_prepare.
    const auto single = [&rows](int code, const std::string& name,
                                std::initializer_list<int> classes,
                                std::initializer_list<const char*> suffixes) {
        auto s = suffixes.begin();
        for (int c : classes) rows.push_back({name + *s++, code, 0, c});
    };
    single(kLeft, "left_", {2000, 600, 400, 200, 150, 0},
           {"2000", "600", "400", "200", "prepare", "0"});
    single(kRight, "right_", {2000, 600, 400, 200, 150, 0},
           {"2000", "600", "400", "200", "prepare", "0"});
    // There is no class 150 here, so on a short leg the early prompt finds nothing and stays
    // silent.
    single(kKeepLeft, "keep_left_", {2000, 600, 400, 200, 0}, {"2000", "600", "400", "200", "0"});
    single(kKeepRight, "keep_right_", {2000, 600, 400, 200, 0}, {"2000", "600", "400", "200", "0"});
    single(kDestination, "end_", {600, 400, 200, 0}, {"600", "400", "200", "0"});
    single(kViaPoint, "via_", {2000, 600, 400, 200, 0}, {"2000", "600", "400", "200", "0"});
    // The suffixes carry the underscore themselves, because class 0 uses the bare name turn_back.
    single(kUTurn, "turn_back", {600, 400, 200, 150, 0}, {"_600", "_400", "_200", "_prepare", ""});
    // Class 700 is no distance to the manoeuvre: SayDue asks for it near the start of a leg.
    rows.push_back({"turn_back", kTurnBack, 0, 700});
    rows.push_back({"stright_100", kContinue, 0, 700});

    // Two turns close together: class 200 when the second follows within the
    // small join distance, 205 ("prepare") within the join distance.
    struct Pair {
        int code;
        int second;
        const char* name;
        bool prepare;
    };
    const Pair pairs[] = {
        {kLeft, kLeft, "left_left", true},
        {kLeft, kRight, "left_right", true},
        {kLeft, kKeepRight, "left_keep_right", false},
        {kLeft, kKeepLeft, "left_keep_left", false},
        {kRight, kRight, "right_right", true},
        {kRight, kLeft, "right_left", true},
        {kRight, kKeepRight, "right_keep_right", false},
        {kRight, kKeepLeft, "right_keep_left", false},
        {kKeepLeft, kKeepRight, "keep_left_right", false},
        {kKeepLeft, kKeepLeft, "keep_left_left", false},
        {kKeepLeft, kRight, "keep_left_turn_right", true},
        {kKeepLeft, kLeft, "keep_left_turn_left", true},
        {kKeepRight, kKeepLeft, "keep_right_left", false},
        {kKeepRight, kKeepRight, "keep_right_right", false},
        {kKeepRight, kLeft, "keep_right_turn_left", true},
        {kKeepRight, kRight, "keep_right_turn_right", true},
        {kUTurn, kRight, "turn_back_right", true},
        {kUTurn, kLeft, "turn_back_left", true},
    };
    // Left then right gives left_right_200 for class 200 and left_right_prepare_200 for 205. A
    // pair without the prepare form has no 205 row, so SayDue falls back to the first manoeuvre's
    // own prompt.
    for (const Pair& p : pairs) {
        rows.push_back({std::string(p.name) + "_200", p.code, p.second, 200});
        if (p.prepare)
            rows.push_back({std::string(p.name) + "_prepare_200", p.code, p.second, 205});
    }

    for (int n = 1; n <= 8; ++n) {
        // Exits 1 to 8 have the codes 3 to 10.
        const int exit = n + 2;
        const std::string number = std::to_string(n);
        rows.push_back({"round_200_exit_" + number, kRoundabout, exit, 200});
        rows.push_back({"round_200_exit_" + number, kRoundabout, exit, 150});
        rows.push_back({"round_exit_" + number, kRoundabout, exit, 0});
        // Here the exit comes first and a turn follows it; class 5 is the "prepare" form of class
        // 0.
        rows.push_back({"round_right_0", exit, kRight, 0});
        rows.push_back({"round_right_prepare_0", exit, kRight, 5});
        rows.push_back({n == 2 ? "round_leftright_0" : "round_left_0", exit, kLeft, 0});
        rows.push_back({"round_left_prepare_0", exit, kLeft, 5});
    }

    // The position in this list is the event's code, so reordering it would change which prompt an
    // event plays.
    const char* events[] = {"offroad", "satellite_off", "satellite_on", "poi_available",
                            "noroad",  "welcome",       "byebye"};
    for (int e = 0; e < 7; ++e) rows.push_back({events[e], e, -1, 0});
    return rows;
}

}  // namespace

const std::vector<VoicePromptRow>& VoicePromptTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<VoicePromptRow> table = BuildTable();
    return table;
}
