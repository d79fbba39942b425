/*
 * Runs the built trovika_geocode tool as a separate process over a small map set written to a
 * temporary device root and compares its printed output and exit status. One test covers the
 * listing modes, the other the typing mode. In the typing test the runs depend on each other,
 * because each one given the pool path reads the choices that earlier runs stored there. The pool
 * file is finally read back through HistoryPool to check what was kept.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "search/GeocoderFixture.h"
#include "search/History.h"
#include "support/TestPaths.h"

namespace {

// Runs trovika_geocode on the host root with the given arguments (single
// quoted for the shell) and returns what it printed.
std::string RunGeocode(const TempDeviceRoot& root, const std::string& args, int& status) {
    const std::string command = std::string(BinaryDir()) + "/tools/trovika_geocode '" +
                                root.HostRoot() + "' '" + kGeoSetBase + "' " + args;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    // If the shell can't be started, status stays as the caller set it, so callers preset it to a
    // value that fails their own check.
    if (pipe == nullptr) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // pclose gives a wait status, not the bare exit code; it is zero only after a normal exit with
    // code 0.
    status = pclose(pipe);
    return out;
}

TEST(GeocodeCommand, ListsTownsStreetsAndNumbersOfAWrittenSet) {
    TempDeviceRoot root;
    GeocoderSource source;
    source.areaCode = 1;
    GeoWriterArea area;
    area.id = 1;
    GeoWriterTown town{"Nowe Miasto", 2010000, 5210000, -1, 7, 0, {}};
    town.streets.push_back({"Długa", 2010100, 5210100, 0, {{"7", 2010100, 5210101}}});
    town.streets.push_back({"Krótka", 2010200, 5210200, 0, {}});
    area.towns.push_back(town);
    area.towns.push_back({"Stare Miasto", 2020000, 5220000, -1, 7, 0, {}});
    source.areas.push_back(area);
    const GeocoderOutput out = WriteGeoFolder(root, "pol", source);
    const auto line = [](uint32_t id, const std::string& rest) {
        return std::to_string(id) + "\t" + rest + "\n";
    };

    // The ids come from the writer's output, so no file offset is fixed here. Lower-case 'stare'
    // and 'dł' must still match, and a town without streets prints nothing yet exits with 0.
    const struct {
        const char* args;
        std::string printed;
    } cases[] = {
        {"towns 'stare'", line(out.townIds[0][1], "Stare Miasto\t2020000\t5220000")},
        {"streets 'Nowe Miasto' 'dł'", line(out.streetIds[0][0], "Długa\t2010100\t5210100")},
        {"numbers 'Nowe Miasto' 'Długa' ''", line(out.houseIds[0][0], "7\t2010100\t5210101")},
        {"streets 'Stare Miasto' ''", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        EXPECT_EQ(RunGeocode(root, c.args, status), c.printed);
        EXPECT_EQ(status, 0);
    }
    int status = 0;
    RunGeocode(root, "towns", status);
    EXPECT_NE(status, 0);
}

// The typing mode prints each step, the full list, and commits the best
// match into the pool file: the next run finds that town first.
TEST(GeocodeCommand, TypesTextAndRemembersTheChoiceInThePool) {
    TempDeviceRoot root;
    GeocoderSource source;
    GeoWriterArea area;
    GeoWriterTown nowe{"Nowe Miasto", 2010000, 5210000, -1, 7, 0, {}};
    nowe.streets.push_back({"Długa", 2010100, 5210100, 0, {}});
    nowe.streets.push_back({"Dolna", 2010200, 5210200, 0, {}});
    area.towns.push_back(nowe);
    area.towns.push_back({"Nowy Dwór", 2020000, 5220000, -1, 7, 0, {}});
    source.areas.push_back(area);
    WriteGeoFolder(root, "pol", source);
    const std::string pool = root.HostRoot() + "/hpool.txt";

    int status = -1;
    EXPECT_EQ(RunGeocode(root, "type '" + pool + "' 'Nowe Miasto' 'dł'", status),
              "D\tDługa\t2\tLO\n"
              "DL\tDługa\t1\tU\n"
              "--\n"
              "Długa\t20.10100\t52.10100\n");
    EXPECT_EQ(status, 0);
    // Only the start of the output matters here: this run is needed to put Nowy Dwór into the
    // pool.
    EXPECT_EQ(RunGeocode(root, "type '" + pool + "' 'nowy'", status).substr(0, 2), "N\t");
    // Without the pool "Nowe Miasto" comes first; the remembered town now
    // does, and the address search still gives the count and next letters.
    EXPECT_EQ(RunGeocode(root, "type '" + root.HostRoot() + "/none.txt' 'n'", status),
              "N\tNowe Miasto\t2\tO\n--\nNowe Miasto\t20.10000\t52.10000\n"
              "Nowy Dwór\t20.20000\t52.20000\n");
    EXPECT_EQ(RunGeocode(root, "type '" + pool + "' 'n'", status),
              "N\tNowy Dwór\t2\tO\n--\nNowy Dwór\t20.20000\t52.20000\n"
              "Nowe Miasto\t20.10000\t52.10000\n");
    std::ifstream in(pool, std::ios::binary);
    // With round brackets this line could be parsed as a function declaration.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ErrorList errors;
    HistoryPool back;
    back.FromText(text, errors);
    EXPECT_TRUE(errors.empty());
    // Two runs chose Nowy Dwór, but it is held once. Nowe Miasto is missing here because only its
    // street was committed, which makes it a parent key.
    ASSERT_EQ(back.Main().Entries().size(), 1u);
    EXPECT_EQ(back.Main().Entries().front().name, "Nowy Dwór");
    EXPECT_EQ(back.ParentCount(), 1u);  // Nowe Miasto, with Długa
}

}  // namespace
