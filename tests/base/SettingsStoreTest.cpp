/*
 * Tests the settings store from its tables of names and defaults up to the files it reads and
 * writes. A store takes its values in layers: built-in defaults, then the row for the device's OEM
 * text, then the default file, then the user file, each replacing single keys of the one before.
 * Changes mark the store dirty, and its destructor saves a dirty store, so many tests end a store
 * in an inner block and then look at the file or load it again. Whatever a store depends on, such
 * as the device root, the OEM text or the time zone, has to be set up before the store is made and
 * stay until it is gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/ReplacingSave.h"
#include "base/SettingsStore.h"
#include "support/RandomBytes.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "tools/SettingsFileWriter.h"

namespace {

constexpr const char* kFolder = "\\SDMMC\\Trovika";
constexpr const char* kUser = "\\SDMMC\\Trovika\\trovika.opt";
constexpr const char* kDefault = "\\SDMMC\\Trovika\\default.opt";
constexpr const char* kTemporary = "\\SDMMC\\Trovika\\trovika.opt.new";

using E = SettingsFileEncoding;

// Sets the device's OEM text for the life of the object.
class ScopedOem : public ScopedEnv {
public:
    // The text reaches the store through an environment variable; nullptr stands for a device
    // without one.
    explicit ScopedOem(const char* text) : ScopedEnv("TROVIKA_OEM", text) {}
};

// Gives each test an empty settings folder and no OEM text, so a variable set on the host cannot
// select a device row. Stores made in a test body end before these members do, so their last save
// still finds the folder.
class SettingsStoreTest : public testing::Test {
protected:
    SettingsStoreTest() : oem_(nullptr) { root_.MakeDir(kFolder); }

    TempDeviceRoot root_;
    ScopedOem oem_;
};

// Splits at CR LF only, so a lone LF stays inside its line. An ending at the very end of the text
// adds no empty line, while two in a row give one: "a", CR LF, CR LF, "b" yields three lines, the
// middle one empty.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find("\r\n", from);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

// --- The vocabulary ----------------------------------------------------------

TEST(SettingsKeysTest, NameLookups) {
    // Names are compared exactly, so a different case or a leading blank already gives 0, the id
    // that stands for no section. Ids outside 1 to 21 have an empty name.
    EXPECT_EQ(SettingsSectionId("gps"), 0);
    EXPECT_EQ(SettingsSectionId("Gps"), 4);
    EXPECT_EQ(SettingsSectionId("GPSLogger"), 21);
    EXPECT_EQ(SettingsSectionId(" Gps"), 0);
    EXPECT_EQ(SettingsSectionName(0), "");
    EXPECT_EQ(SettingsSectionName(22), "");
    EXPECT_EQ(SettingsSectionName(19), "BackgroundImage");

    struct Case {
        int32_t section;
        const char* name;
        int32_t key;
    };
    // A key name is valid only within its own section: GpsPort is 35 in section 4 and unknown in
    // section 5. The name LoookupLength has to keep its three o's, because that is the spelling
    // the lookup knows and the usual one is not found.
    const Case cases[] = {
        {4, "GpsPort", 35},
        {5, "GpsPort", kNoSettingKey},  // another section's key
        {6, "PoiFoundAddToFav", 117},
        {5, "ScreenDimming", 23},           // an id outside its section's run
        {6, "NewRouteMapPointAddAsk", 98},  // read though it has no default
        {7, "LoookupLength", 173},
        {7, "LookupLength", kNoSettingKey},
        {4, "gpsport", kNoSettingKey},
        {4, "GpsPort ", kNoSettingKey},
        {0, "GpsPort", kNoSettingKey},
        {22, "GpsPort", kNoSettingKey},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsKeyId(c.section, c.name), c.key) << c.section << " " << c.name;
    }
}

// A key added to the table or removed from it changes these counts, and the ids and names have to
// stay unique over the whole table, not just within a section.
TEST(SettingsKeysTest, TheTableHasEverySectionAnd204UniqueKeys) {
    std::set<int32_t> sections, keys;
    std::set<std::string> names;
    int rows = 0, withDefault = 0, persisted = 0;
    const SettingDefault* d = BuiltInSettingDefaults();
    // The table has no length of its own; a row with section 0 ends it.
    for (; d->section != 0; ++d) {
        ++rows;
        sections.insert(d->section);
        keys.insert(d->key);
        names.insert(d->name);
        if (d->value != nullptr) ++withDefault;
        if (d->value != nullptr && d->persist) ++persisted;
        // Every name is found again in its own section.
        EXPECT_EQ(SettingsKeyId(d->section, d->name), d->key) << d->name;
    }
    EXPECT_EQ(d->key, kNoSettingKey);
    // 202 keys of the program and the two secrets of the map data files.
    EXPECT_EQ(rows, 204);
    EXPECT_EQ(keys.size(), 204u);
    EXPECT_EQ(names.size(), 204u);
    EXPECT_EQ(sections.size(), 21u);
    EXPECT_EQ(keys.count(kNoSettingKey), 0u);
    // One row has no default value at all. Of the 203 that have one, 176 are also written to the
    // user file, so 27 live in memory only.
    EXPECT_EQ(withDefault, 203);
    EXPECT_EQ(persisted, 176);
}

// --- Defaults ----------------------------------------------------------------

TEST_F(SettingsStoreTest, WithoutFilesEveryKeyHasItsBuiltInDefault) {
    // The GPS clock's zone follows the host's: Greenwich's is the table's.
    ScopedEnv utc("TZ", "UTC0");
    SettingsStore store(kUser, kDefault);
    EXPECT_FALSE(store.IsDirty());
    EXPECT_FALSE(root_.Exists(kUser));  // loading writes nothing
    EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPort), "COM1:");
    EXPECT_EQ(store.GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed), 9600);
    EXPECT_EQ(store.GetString(SettingSection::Lang, SettingKey::UILanguage), "AUTO");
    EXPECT_EQ(store.GetInt(SettingSection::TripComputer, SettingKey::StartAltitude1), 2147483647);
    EXPECT_EQ(store.GetString(SettingSection::MapState, SettingKey::MapZoom), "0.160");
    EXPECT_EQ(store.GetString(SettingSection::Map, SettingKey::MapTrafficOnlineDate),
              "0000-00-00 00:00");
    EXPECT_DOUBLE_EQ(store.GetDouble(SettingSection::Gps, SettingKey::GpsY), 52.23205);
    EXPECT_EQ(store.FindRecord(SettingSection::Automate, SettingKey::NewRouteMapPointAddAsk),
              nullptr);
    // The port and its speed are skipped because they are checked above. A row without a default
    // has no record, which the lookup above shows for its key.
    for (const SettingDefault* d = BuiltInSettingDefaults(); d->section != 0; ++d) {
        if (d->value == nullptr || d->key == SettingKey::GpsPort ||
            d->key == SettingKey::GpsPortSpeed) {
            continue;
        }
        const SettingRecord* r = store.FindRecord(d->section, d->key);
        ASSERT_NE(r, nullptr) << d->name;
        EXPECT_EQ(r->value, d->value) << d->name;
        EXPECT_EQ(r->persist, d->persist) << d->name;
    }
}

// POSIX zone texts count west as positive, so CET-1 is one hour ahead of Greenwich and EST5 five
// hours behind. The summer rules in the texts must not matter, as only standard time is taken. The
// sign is carried by the hour alone: NST3:30 gives -3 hours and 30 minutes.
TEST_F(SettingsStoreTest, TheGpsClockZoneStartsAsTheHostsStandardTimeUnlessAFileStoresOne) {
    const struct {
        const char* zone;  // POSIX rules, so no zone files are needed
        int hours, minutes;
    } cases[] = {
        {"UTC0", 0, 0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1, 0},
        {"EST5EDT,M3.2.0,M11.1.0", -5, 0},
        {"IST-5:30", 5, 30},
        {"NST3:30NDT,M3.2.0,M11.1.0", -3, 30},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedEnv zone("TZ", c.zone);
        // A user file of its own each: the store writes its file when it goes.
        SettingsStore store("\\SDMMC\\Trovika\\zone" + std::to_string(++n) + ".opt", kDefault);
        EXPECT_EQ(store.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour), c.hours);
        EXPECT_EQ(store.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffMinute),
                  c.minutes);
    }
    // A zone the device stores is kept, Greenwich's as well.
    root_.WriteFile(kUser, "[ZoneTime]\r\nZoneTimeDiffHour=0\r\nZoneTimeDiffMinute=0\r\n");
    // The host is an hour ahead here, so a stored 0 that was taken for "not set" would come out as
    // 1.
    ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    SettingsStore stored(kUser, kDefault);
    EXPECT_EQ(stored.GetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour), 0);
}

// A row applies only when the whole text is equal. Otherwise the built-in COM1: at 9600 stays, as
// it does for an unset and an empty text.
TEST_F(SettingsStoreTest, DeviceRowsChooseThePortByTheExactOemText) {
    struct Case {
        const char* oem;
        const char* port;
        int speed;
    };
    const Case cases[] = {
        {nullptr, "COM1:", 9600},
        {"", "COM1:", 9600},
        {"Some other device", "COM1:", 9600},
        {"TrovikaTest COM7 57600 #3", "COM7:", 57600},
        {"TrovikaTest COM1 4800 #2", "COM1:", 4800},
        {"TrovikaTest COM7 38400 #4", "COM7:", 38400},
        {"TrovikaTest COM1 57600 #11", "COM1:", 57600},
        {"trovikatest COM7 57600 #3", "COM1:", 9600},   // case counts
        {"TrovikaTest COM7 57600 #3 ", "COM1:", 9600},  // a trailing blank counts
        {"          TrovikaTest COM1 9600 #3", "COM1:", 9600},
        {"TrovikaTest COM1 38400 #1", "COM1:", 38400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oem != nullptr ? c.oem : "(unset)");
        TempDeviceRoot root;  // the store writes its user file when it ends
        ScopedOem oem(c.oem);
        SettingsStore store(kUser, kDefault);
        EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPort), c.port);
        EXPECT_EQ(store.GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed), c.speed);
    }
}

// Rows may share a table, so 30 rows lead to 21 tables. They hold 29 different texts, and because
// the last match wins in a lookup, both rows of the repeated text have to name the same table for
// the check in the loop to hold.
TEST_F(SettingsStoreTest, DeviceTableHasThirtyRowsOverTwentyOneTables) {
    std::set<const SettingDefault*> tables;
    std::set<std::string> texts;
    int rows = 0;
    for (const DeviceDefaultsEntry* e = DeviceDefaultsTable(); e->overrides != nullptr; ++e) {
        ++rows;
        tables.insert(e->overrides);
        texts.insert(e->oemInfo);
        EXPECT_EQ(FindDeviceDefaults(e->oemInfo), e->overrides) << e->oemInfo;
    }
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(tables.size(), 21u);
    EXPECT_EQ(texts.size(), 29u);  // one text occurs twice
    EXPECT_EQ(texts.count("          TrovikaTest COM1 9600 #3"), 1u);
}

TEST(DeviceDefaultsTest, TheLastMatchingRowWins) {
    static constexpr SettingDefault first[] = {{4, 35, "GpsPort", "COM2:", true},
                                               {0, kNoSettingKey, "", "", false}};
    static constexpr SettingDefault second[] = {{4, 35, "GpsPort", "COM3:", true},
                                                {0, kNoSettingKey, "", "", false}};
    // The empty row with no table ends the list. If the search went on past it, the last row would
    // win for "A" and the answer would be the first table instead of the second.
    const DeviceDefaultsEntry table[] = {
        {"A", first}, {"B", first}, {"A", second}, {"", nullptr}, {"A", first}};
    EXPECT_EQ(FindDeviceDefaults("A", table), second);  // the row after the end is never read
    EXPECT_EQ(FindDeviceDefaults("B", table), first);
    EXPECT_EQ(FindDeviceDefaults("", table), nullptr);
}

// Each layer leaves its mark on a different key: the port comes from the default file, the speed
// of 57600 is left from the device row, and GpsDir is 90 in the default file until the user file
// makes it 180. Loading all this does not count as a change.
TEST_F(SettingsStoreTest, FilesOverrideDeviceDefaultsKeyByKey) {
    ScopedOem oem("TrovikaTest COM7 57600 #1");
    root_.WriteFile(kDefault, SettingsFileWriter()
                                  .Section("Gps")
                                  .Key("GpsPort", "COM4:")
                                  .Key("GpsDir", "90")
                                  .Bytes(E::kUtf8WithMark));
    root_.WriteFile(
        kUser, SettingsFileWriter().Section("Gps").Key("GpsDir", "180").Bytes(E::kUtf8WithMark));
    SettingsStore store(kUser, kDefault);
    EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPort), "COM4:");
    EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPortSpeed), "57600");
    EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsDir), "180");
    EXPECT_FALSE(store.IsDirty());
}

// --- Writing -----------------------------------------------------------------

TEST_F(SettingsStoreTest, WrittenFileMatchesTheLayoutByteForByte) {
    // Out of order on purpose: the file ascends by section and key id.
    constexpr SettingDefault builtIns[] = {
        {SettingSection::KeyBindings, SettingKey::Key_BackBack, "Key_BackBack", "0", false},
        {SettingSection::Gps, SettingKey::GpsPortSpeed, "GpsPortSpeed", "9600", true},
        {SettingSection::Gps, SettingKey::GpsAutodetectSleep, "GpsAutodetectSleep", "0", false},
        {SettingSection::Gps, SettingKey::GpsPort, "GpsPort", "COM1:", true},
        {SettingSection::Route, SettingKey::RouteVehicle, "RouteVehicle", "0", true},
        {0, kNoSettingKey, "", "", true},
    };
    // Five keys in place of the full table keep the expected file short enough to spell out.
    SettingsTables tables;
    tables.builtIns = builtIns;
    {
        SettingsStore store(kUser, kDefault, tables);
        store.SetString(SettingSection::Route, SettingKey::RouteVehicle, "1");
        // This key is marked as not written, so its new value must not show up below, whereas
        // RouteVehicle does appear with its new value.
        store.SetString(SettingSection::Gps, SettingKey::GpsAutodetectSleep, "5");
    }  // the destructor saves
    // The layout is a UTF-8 mark, then for each section a header, its keys and an empty line, with
    // CR LF throughout. Route comes first because its id is 1 and that of Gps is 4. KeyBindings
    // gets its header although its only key is not written.
    const std::string expected =
        "\xEF\xBB\xBF"
        "[Route]\r\n"
        "RouteVehicle=1\r\n"
        "\r\n"
        "[Gps]\r\n"
        "GpsPort=COM1:\r\n"
        "GpsPortSpeed=9600\r\n"
        "\r\n"
        "[KeyBindings]\r\n"
        "\r\n";
    EXPECT_EQ(root_.ReadFile(kUser), expected);
    EXPECT_FALSE(root_.Exists(kTemporary));
}

TEST_F(SettingsStoreTest, DefaultUserFileHoldsEverySectionAndEveryWrittenKey) {
    SettingsStore store(kUser, kDefault);
    // Nothing has changed since loading, so the save has to be forced to produce a file.
    ASSERT_TRUE(store.Save(true));
    const std::string text = root_.ReadFile(kUser);
    ASSERT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
    const std::vector<std::string> lines = Lines(text.substr(3));
    int headers = 0, keys = 0, empty = 0;
    std::set<std::string> written;
    for (const std::string& line : lines) {
        if (line.empty()) {
            ++empty;
        } else if (line.front() == '[') {
            ++headers;
        } else {
            ++keys;
            written.insert(line);
        }
    }
    // One header and one empty line for each of the 21 sections, and the same 176 keys that the
    // table test counts as written.
    EXPECT_EQ(headers, 21);
    EXPECT_EQ(empty, 21);
    EXPECT_EQ(keys, 176);
    for (const char* line : {"GpsNotConfiguredShowRoute=0", "PoiFoundAddToFav=0", "FavSelAsk=1",
                             "GpsPort=COM1:", "MapZoom=0.160", "UISkin=", "AutoZoomerOn=1"}) {
        EXPECT_EQ(written.count(line), 1u) << line;
    }
    for (const char* name :
         {"GpsAutodetectSleep", "NewRouteMapPointAddAsk", "SimulationStep", "SimulationTimeDelay",
          "AutoZoomerZoom", "Key_VolumeUp", "LogPath", "LogNmea", "ExtrapolationActive"}) {
        // The line break before the name and the = after it make the search match a whole key, not
        // a part of a longer name or a value.
        EXPECT_EQ(text.find(std::string("\n") + name + "="), std::string::npos) << name;
    }
    EXPECT_NE(text.find("\r\n[KeyBindings]\r\n\r\n[GPSLogger]\r\nLogType=0\r\nFilter=10\r\n\r\n"),
              std::string::npos);
}

TEST_F(SettingsStoreTest, EveryWrittenKeyReadsBackToItsValue) {
    std::vector<std::pair<const SettingDefault*, std::string>> set;
    {
        SettingsStore store(kUser, kDefault);
        for (const SettingDefault* d = BuiltInSettingDefaults(); d->section != 0; ++d) {
            // Each key gets a text of its own, such as "v 35 é [x]" for key 35, so that mixed-up
            // keys would show. The accent tests the encoding and the brackets test that a value is
            // not taken for a section header.
            const std::string value = std::string("v ") + std::to_string(d->key) + " é [x]";
            store.SetString(d->section, d->key, value);
            set.emplace_back(d, value);
        }
        ASSERT_TRUE(store.Save(false));
    }
    SettingsStore again(kUser, kDefault);
    for (const auto& [d, value] : set) {
        // Only a key that has a default and is marked as written comes back with its new value.
        // The others return to their built-in default, or to an empty text if they have none.
        const bool kept = d->value != nullptr && d->persist;
        EXPECT_EQ(again.GetString(d->section, d->key), kept ? value : (d->value ? d->value : ""))
            << d->name;
    }
}

// Setting a value equal to the present one leaves the store clean. An unforced save then has
// nothing to do and reports success without creating the file.
TEST_F(SettingsStoreTest, UnchangedStoreWritesNothingUnlessForced) {
    SettingsStore store(kUser, kDefault);
    store.SetString(SettingSection::Gps, SettingKey::GpsPort, "COM1:");  // the same value
    EXPECT_FALSE(store.IsDirty());
    EXPECT_TRUE(store.Save(false));
    EXPECT_FALSE(root_.Exists(kUser));
    EXPECT_TRUE(store.Save(true));
    EXPECT_TRUE(root_.Exists(kUser));
}

TEST_F(SettingsStoreTest, ValuesNeverBreakTheLineStructure) {
    {
        SettingsStore store(kUser, kDefault);
        // Written as it stands, this value would start a new section and set the port to COM9: on
        // the next load.
        store.SetString(SettingSection::LastPoi, SettingKey::PoiName,
                        "x\r\n[Gps]\r\nGpsPort=COM9:\nend");
    }
    SettingsStore again(kUser, kDefault);
    EXPECT_EQ(again.GetString(SettingSection::Gps, SettingKey::GpsPort), "COM1:");
    // Each LF has become a blank, which keeps the value on one line, while the CRs are stored
    // unchanged.
    EXPECT_EQ(again.GetString(SettingSection::LastPoi, SettingKey::PoiName),
              "x\r [Gps]\r GpsPort=COM9: end");
}

// --- Saving safely -----------------------------------------------------------

TEST_F(SettingsStoreTest, FailedSaveKeepsThePreviousFile) {
    const std::string previous =
        SettingsFileWriter().Section("Gps").Key("GpsPort", "COM5:").Bytes(E::kUtf8WithMark);
    // Each row is one way for a save to fail. The folder in the second row takes the name the
    // temporary file needs. In the third, the value alone is as long as the largest file the
    // reader accepts, so the section and key names push the text beyond it; a file like that could
    // be written but not loaded again.
    struct Case {
        const char* name;
        void (*prepare)(TempDeviceRoot&);
        SaveFault fault;  // a device that fails in the middle of the write
        std::string value;
    };
    const Case cases[] = {
        {"short write", [](TempDeviceRoot&) {}, SaveFault::kShortWrite, "COM6:"},
        {"temporary name taken by a folder", [](TempDeviceRoot& r) { r.MakeDir(kTemporary); },
         SaveFault::kNone, "COM6:"},
        {"text beyond the reader's limit", [](TempDeviceRoot&) {}, SaveFault::kNone,
         std::string(kMaxSettingsFileSize, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        root.WriteFile(kUser, previous);
        c.prepare(root);
        SettingsStore store(kUser, kDefault);
        ASSERT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPort), "COM5:");
        store.SetString(SettingSection::Gps, SettingKey::GpsPort, c.value);
        {
            // The fault covers this one save and is gone before the store's destructor saves
            // again.
            ScopedSaveFault fault(c.fault);
            EXPECT_FALSE(store.Save(false));
        }
        EXPECT_TRUE(store.IsDirty());  // a later save tries again
        EXPECT_EQ(root.ReadFile(kUser), previous);
        // The temporary name is checked only here, since in the second row it belongs to the
        // folder the test made.
        if (c.fault == SaveFault::kShortWrite) {
            EXPECT_FALSE(root.Exists(kTemporary));
        }
        // The store is still dirty and will save when it ends, so the value goes back to one that
        // fits.
        store.SetString(SettingSection::Gps, SettingKey::GpsPort, "COM5:");
    }
}

// A save does not create folders. The store stays dirty, so the change is not taken for saved.
TEST_F(SettingsStoreTest, SaveFailsWhenTheFolderIsMissing) {
    SettingsStore store("\\Missing\\trovika.opt", "\\Missing\\default.opt");
    store.SetInt(SettingSection::Gps, SettingKey::GpsDir, 5);
    EXPECT_FALSE(store.Save(false));
    EXPECT_TRUE(store.IsDirty());
}

// Loading ignores the temporary file, whose port is cut off in the middle. The next save writes
// over it and then renames it to the user file, so it is gone afterwards.
TEST_F(SettingsStoreTest, LeftoverTemporaryFileDoesNotDisturbLoadOrSave) {
    root_.WriteFile(kUser, SettingsFileWriter().Section("Gps").Key("GpsPort", "COM5:").Text());
    root_.WriteFile(kTemporary, "\xEF\xBB\xBF[Gps]\r\nGpsPort=CO");  // a save cut short
    SettingsStore store(kUser, kDefault);
    EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPort), "COM5:");
    store.SetString(SettingSection::Gps, SettingKey::GpsPort, "COM6:");
    EXPECT_TRUE(store.Save(false));
    EXPECT_FALSE(root_.Exists(kTemporary));
    EXPECT_NE(root_.ReadFile(kUser).find("GpsPort=COM6:\r\n"), std::string::npos);
}

// Neither writing nor reading may stop at 16 KiB: the value alone is 20000 characters, and it has
// to come back complete.
TEST_F(SettingsStoreTest, FileLargerThanSixteenKilobytesReadsBack) {
    const std::string longName(20000, 'n');
    {
        SettingsStore store(kUser, kDefault);
        store.SetString(SettingSection::LastPoi, SettingKey::PoiName, longName);
    }
    ASSERT_GT(root_.ReadFile(kUser).size(), 16384u);
    SettingsStore again(kUser, kDefault);
    EXPECT_EQ(again.GetString(SettingSection::LastPoi, SettingKey::PoiName), longName);
}

// --- Reading -----------------------------------------------------------------

TEST_F(SettingsStoreTest, ReaderLineRules) {
    // Each row is a whole user file and the two values that result. COM1: is the built-in port, so
    // a row that expects it shows that the reader passed over the line.
    struct Case {
        const char* name;
        std::string text;  // UTF-8 without a mark
        const char* gpsPort;
        const char* poiName;
    };
    // Blanks at both ends of a line are dropped, but those around the = are kept. "GpsPort ="
    // therefore names no known key, and "= COM3:" gives a value with a leading blank. A line is a
    // header only if the brackets enclose all of it, and after an unknown header the keys belong
    // to no section. When a key occurs twice, the later value wins.
    const Case cases[] = {
        {"plain", "[Gps]\r\nGpsPort=COM3:\r\n", "COM3:", ""},
        {"LF only, last line unended", "[Gps]\nGpsPort=COM3:", "COM3:", ""},
        {"blank before the =", "[Gps]\r\nGpsPort =COM3:\r\n", "COM1:", ""},
        {"blank after the =", "[Gps]\r\nGpsPort= COM3:\r\n", " COM3:", ""},
        {"blanks after the value", "[Gps]\r\nGpsPort=COM3: \t \r\n", "COM3:", ""},
        {"leading blanks", "[Gps]\r\n \tGpsPort=COM3:\r\n", "COM3:", ""},
        {"empty value", "[Gps]\r\nGpsPort=\r\n", "", ""},
        {"line starting with =", "[Gps]\r\n=COM3:\r\n", "COM1:", ""},
        {"no =", "[Gps]\r\nGpsPort\r\n", "COM1:", ""},
        {"lower-case name", "[Gps]\r\ngpsport=COM3:\r\n", "COM1:", ""},
        {"before any section", "GpsPort=COM3:\r\n[Gps]\r\n", "COM1:", ""},
        {"blanks inside the brackets", "[ Gps ]\r\nGpsPort=COM3:\r\n", "COM1:", ""},
        {"unknown section", "[gps]\r\nGpsPort=COM3:\r\n", "COM1:", ""},
        {"blanks around the header", "  [Gps]\t\r\nGpsPort=COM3:\r\n", "COM3:", ""},
        {"text around the brackets is no header", "[Map]\r\nx[Gps]y\r\nGpsPort=COM3:\r\n",
         "COM1:", ""},
        {"key of another section", "[Map]\r\nGpsPort=COM3:\r\n", "COM1:", ""},
        {"same key twice", "[Gps]\r\nGpsPort=COM3:\r\nGpsPort=COM4:\r\n", "COM4:", ""},
        {"same section twice", "[Gps]\r\nGpsPort=COM3:\r\n[Map]\r\n[Gps]\r\nGpsDir=1\r\n",
         "COM3:", ""},
        {"bracketed value", "[LastPoi]\r\nPoiName=[Gas] station\r\nPoiSearchCount=20\r\n",
         "COM1:", "[Gas] station"},
        {"bracketed value, then a key", "[LastPoi]\r\nPoiName=[Gps]\r\nPoiSearchCount=20\r\n",
         "COM1:", "[Gps]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;  // the store writes its user file when it ends
        root.WriteFile(kUser, c.text);
        SettingsStore store(kUser, kDefault);
        EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPort), c.gpsPort);
        EXPECT_EQ(store.GetString(SettingSection::LastPoi, SettingKey::PoiName), c.poiName);
        // These two extra checks depend on the text of the case name, so renaming a row would
        // silently drop them.
        if (std::string(c.name) == "same section twice") {
            EXPECT_EQ(store.GetInt(SettingSection::Gps, SettingKey::GpsDir), 1);
        }
        if (std::string(c.name).rfind("bracketed value", 0) == 0) {
            EXPECT_EQ(store.GetInt(SettingSection::LastPoi, SettingKey::PoiSearchCount), 20);
        }
    }
}

TEST_F(SettingsStoreTest, EncodingsAndSizes) {
    const SettingsFileWriter file = SettingsFileWriter()
                                        .Section("Gps")
                                        .Key("GpsPort", "COM3:")
                                        .Section("LastPoi")
                                        .Key("PoiName", "Zürich ☺");
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    // The zero sits at an odd offset, as it would in UTF-16LE text, but a single one must not make
    // the reader take the file for UTF-16.
    std::string oneOddZero = file.Text();
    oneOddZero[1] = '\0';  // "[\0ps]" names no section; the rest still reads
    oneOddZero = oneOddZero + "[Gps]\r\nGpsPort=COM3:\r\n[LastPoi]\r\nPoiName=Zürich ☺\r\n";
    // Without its two-byte mark nothing announces the byte order, and the file has to be refused
    // all the same.
    std::string bigEndianNoMark = file.Bytes(E::kUtf16BeWithMark).substr(2);
    // The long run of # has no = in it, so it is passed over as a line and serves only to make the
    // file larger than 16 KiB.
    std::string large = file.Text() + std::string(16400, '#');
    const Case cases[] = {
        {"UTF-8 with mark", file.Bytes(E::kUtf8WithMark), true},
        {"UTF-8", file.Bytes(E::kUtf8), true},
        {"UTF-8, LF only", file.Bytes(E::kUtf8, "\n"), true},
        {"UTF-16LE with mark", file.Bytes(E::kUtf16LeWithMark), true},
        {"UTF-16LE", file.Bytes(E::kUtf16Le), true},
        {"UTF-16LE, LF only", file.Bytes(E::kUtf16Le, "\n"), true},
        {"one zero byte at an odd offset is still UTF-8", oneOddZero, true},
        {"beyond 16 KiB", large, true},
        {"UTF-16BE with mark", file.Bytes(E::kUtf16BeWithMark), false},
        {"UTF-16BE without mark", bigEndianNoMark, false},
        {"UTF-32LE with mark", file.Bytes(E::kUtf32LeWithMark), false},
        {"UTF-32BE with mark", file.Bytes(E::kUtf32BeWithMark), false},
        {"4 bytes", "[Gp]", false},
        {"beyond the limit", file.Text() + std::string(kMaxSettingsFileSize, '#'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;  // the store writes its user file when it ends
        root.WriteFile(kDefault, c.bytes);
        // The constructor already reads the default file. It is read once more below because that
        // call returns whether the file was accepted.
        SettingsStore store(kUser, kDefault);
        store.SetInt(SettingSection::Gps, SettingKey::GpsDir, 7);  // dirty now
        EXPECT_EQ(store.ReadFile(kDefault), c.accepted);
        // An accepted file clears the dirty mark, even with a change still unsaved. A refused one
        // leaves the mark as it was, and the port stays at its default.
        EXPECT_EQ(store.IsDirty(), !c.accepted);  // a refused file changes nothing
        EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPort),
                  c.accepted ? "COM3:" : "COM1:");
        EXPECT_EQ(store.GetString(SettingSection::LastPoi, SettingKey::PoiName),
                  c.accepted ? "Zürich ☺" : "");
    }
}

// A damaged user file is set aside before anything writes over it: the
// store saves its defaults in its place at the end, and a second damaged
// file does not replace the first copy.
TEST_F(SettingsStoreTest, ADamagedUserFileIsSetAsideBeforeTheDefaultsAreSaved) {
    const std::string random = RandomBytes(3000, 110);
    // What counts as damaged is a file that cannot be decoded or that has no section header at
    // all. A header with an unknown name is enough for the file to be kept in place.
    const struct {
        const char* name;
        std::string bytes;
        bool setAside;
    } cases[] = {
        {"random bytes", random, true},
        {"UTF-32", SettingsFileWriter().Section("Gps").Bytes(E::kUtf32LeWithMark), true},
        {"too short", "[Gp", true},
        {"text without any section", "GpsPort=COM3:\r\nnothing here\r\n", true},
        {"only an unknown section", "[Elsewhere]\r\nX=1\r\n", false},
        {"a good file", SettingsFileWriter().Section("Gps").Key("GpsPort", "COM3:").Text(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        root.MakeDir(kFolder);
        root.WriteFile(kUser, c.bytes);
        const std::string aside = std::string(kUser) + ".bad";
        // The first start moves the damaged file to ".bad" and saves the defaults. The file is
        // then damaged again, so the second start needs another name, and the first copy has to be
        // the same as before.
        for (int start = 0; start < 2; ++start) {
            { SettingsStore store(kUser, kDefault); }
            EXPECT_EQ(root.Exists(aside), c.setAside);
            if (c.setAside) {
                EXPECT_EQ(root.ReadFile(aside), c.bytes);
                EXPECT_NE(root.ReadFile(kUser).find("[Gps]"), std::string::npos);
                root.WriteFile(kUser, c.bytes);  // damaged once more
            }
        }
        // The second copy has a 1 added to its name.
        EXPECT_EQ(root.Exists(aside + "1"), c.setAside);
        if (!c.setAside) {
            EXPECT_NE(root.ReadFile(kUser), "");
        }
    }
}

// A store opened read-only reads the settings as any store does and
// leaves the folder as it was, whatever its user file: values change in
// memory only, and a damaged file stays where it is for the program to find.
TEST_F(SettingsStoreTest, AReadOnlyStoreLeavesTheFolderAsItWas) {
    const std::string good =
        SettingsFileWriter().Section("Gps").Key("GpsPort", "COM3:").Bytes(E::kUtf8WithMark);
    // The third file ends inside a key name. That line has no = and is passed over, so the port
    // before it is still read.
    const struct {
        const char* name;
        std::string bytes;  // empty: no user file
        const char* port;   // as read
    } cases[] = {
        {"no user file", "", "COM1:"},
        {"a good file", good, "COM3:"},
        {"a file cut off inside a line", good + "[Map]\r\nMapVie", "COM3:"},
        {"random bytes", RandomBytes(3000, 111), "COM1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot root;
        root.MakeDir(kFolder);
        if (!c.bytes.empty()) root.WriteFile(kUser, c.bytes);
        {
            SettingsStore store(kUser, kDefault, SettingsStore::FileUse::kReadOnly);
            EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPort), c.port);
            EXPECT_EQ(store.SetAsidePath(), "");
            // The change works in memory and would make an ordinary store write its file at the
            // end.
            store.SetInt(SettingSection::Map, SettingKey::MapView3D, 1);
            EXPECT_EQ(store.GetInt(SettingSection::Map, SettingKey::MapView3D), 1);
            // Not even a forced save writes, and it returns false instead of passing for a
            // success.
            EXPECT_FALSE(store.Save(true));
        }
        // Checked after the store has ended, so that a write by its destructor would be noticed.
        EXPECT_EQ(root.Exists(kUser), !c.bytes.empty());
        if (!c.bytes.empty()) {
            EXPECT_EQ(root.ReadFile(kUser), c.bytes);
        }
        EXPECT_FALSE(root.Exists(std::string(kUser) + ".bad"));
        EXPECT_FALSE(root.Exists(kTemporary));
    }
}

// The shortest text that can hold a known section, such as [Gps], is five bytes long. One byte
// less is refused, whatever it contains.
TEST_F(SettingsStoreTest, SmallestAcceptedFileIsFiveBytes) {
    root_.WriteFile(kUser, "[Gps]");
    SettingsStore store(kUser, kDefault);
    EXPECT_TRUE(store.ReadFile(kUser));
    root_.WriteFile(kUser, "[Gps");
    EXPECT_FALSE(store.ReadFile(kUser));
}

// A file that does not exist counts as read with nothing in it. The value 7 stays in memory but is
// no longer a change waiting to be saved.
TEST_F(SettingsStoreTest, MissingFileReadsAsEmptyAndClearsDirty) {
    SettingsStore store(kUser, kDefault);
    store.SetInt(SettingSection::Gps, SettingKey::GpsDir, 7);
    EXPECT_TRUE(store.ReadFile("\\SDMMC\\Trovika\\none.opt"));
    EXPECT_FALSE(store.IsDirty());
    EXPECT_EQ(store.GetInt(SettingSection::Gps, SettingKey::GpsDir), 7);
}

// --- Values ------------------------------------------------------------------

TEST_F(SettingsStoreTest, NumbersAreParsedFromTheText) {
    SettingsStore store(kUser, kDefault);
    struct Case {
        const char* text;
        int32_t asInt;
        bool asBool;
        double asDouble;
    };
    // The whole text has to be a number of the wanted kind: 1.5 is 0 as an integer, not 1. The
    // boolean follows the integer, so the word "true" is false and 2 is true. A leading blank is
    // accepted for integers, but the same text gives 0 as a double.
    const Case cases[] = {
        {"true", 0, false, 0}, {"2", 2, true, 2},    {"1.5", 0, false, 1.5},
        {"", 0, false, 0},     {"-7", -7, true, -7}, {"0.005", 0, false, 0.005},
        {"abc", 0, false, 0},  {" 12", 12, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        store.SetString(SettingSection::LastPoi, SettingKey::PoiName, c.text);
        EXPECT_EQ(store.GetInt(SettingSection::LastPoi, SettingKey::PoiName), c.asInt);
        EXPECT_EQ(store.GetBool(SettingSection::LastPoi, SettingKey::PoiName), c.asBool);
        EXPECT_DOUBLE_EQ(store.GetDouble(SettingSection::LastPoi, SettingKey::PoiName), c.asDouble);
    }
    // A double is stored with six decimals, so the text differs from the built-in "0.160" although
    // the number is the same.
    store.SetDouble(SettingSection::MapState, SettingKey::MapZoom, 0.16);
    EXPECT_EQ(store.GetString(SettingSection::MapState, SettingKey::MapZoom), "0.160000");
    store.SetDouble(SettingSection::MapState, SettingKey::MapCenterX, -21.5);
    EXPECT_EQ(store.GetString(SettingSection::MapState, SettingKey::MapCenterX), "-21.500000");
    // The smallest int32_t. It is written as a difference because 2147483648 by itself does not
    // fit an int.
    store.SetInt(SettingSection::TripComputer, SettingKey::StartAltitude1, -2147483647 - 1);
    EXPECT_EQ(store.GetString(SettingSection::TripComputer, SettingKey::StartAltitude1),
              "-2147483648");
}

// Reading or setting a pair that has no record works in memory, but it has no place in the file:
// the first key has no default and 999 is in no table, so there is no name to write for it.
TEST_F(SettingsStoreTest, PairsWithoutARecordAreMadeButNeverWritten) {
    SettingsStore store(kUser, kDefault);
    EXPECT_EQ(store.GetString(SettingSection::Automate, SettingKey::NewRouteMapPointAddAsk), "");
    store.SetString(SettingSection::Automate, SettingKey::NewRouteMapPointAddAsk, "1");
    store.SetString(SettingSection::Gps, 999, "odd");
    EXPECT_EQ(store.GetString(SettingSection::Gps, 999), "odd");
    EXPECT_TRUE(store.Save(false));
    const std::string text = root_.ReadFile(kUser);
    EXPECT_EQ(text.find("NewRouteMapPointAddAsk"), std::string::npos);
    EXPECT_EQ(text.find("odd"), std::string::npos);
    // A record without a name must not leave a line that consists of = alone.
    EXPECT_EQ(text.find("\r\n=\r\n"), std::string::npos);

    // A file can still give the never-written key a value.
    root_.WriteFile(kDefault, "[Automate]\r\nNewRouteMapPointAddAsk=1\r\n");
    SettingsStore again(kUser, kDefault);
    EXPECT_EQ(again.GetInt(SettingSection::Automate, SettingKey::NewRouteMapPointAddAsk), 1);
}

// ApplyDefaults goes back to the built-in values only, so GpsDir is 0 at first and becomes 90 when
// the default file is read again. The user file plays no part in either step. Key 999 is in no
// table and keeps its value.
TEST_F(SettingsStoreTest, RestoreDefaultsResetsTableKeysAndRereadsTheDefaultFile) {
    root_.WriteFile(kDefault, "[Gps]\r\nGpsDir=90\r\n");
    root_.WriteFile(kUser, "[Gps]\r\nGpsDir=180\r\nGpsPort=COM4:\r\n");
    SettingsStore store(kUser, kDefault);
    store.SetString(SettingSection::Gps, 999, "kept");
    store.ApplyDefaults();
    EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsPort), "COM1:");
    EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsDir), "0");
    EXPECT_EQ(store.GetString(SettingSection::Gps, 999), "kept");
    EXPECT_TRUE(store.ReloadDefaultFile());
    EXPECT_EQ(store.GetString(SettingSection::Gps, SettingKey::GpsDir), "90");
}

// --- Observers ---------------------------------------------------------------

class RecordingObserver : public SettingsObserver {
public:
    // The log is shared by reference: several observers write to one list, which records the order
    // among them and has to outlive them.
    RecordingObserver(std::string name, std::vector<std::string>& log) : name_(name), log_(log) {}
    void OnSectionChanged(SettingsStore&, int32_t section) override {
        log_.push_back(name_ + " section " + std::to_string(section));
        // Runs after the entry is logged, in the middle of the store's notification, so a test can
        // change the list of observers from there.
        if (onSection) onSection();
    }
    void OnKeyChanged(SettingsStore&, int32_t section, int32_t key) override {
        log_.push_back(name_ + " key " + std::to_string(section) + "/" + std::to_string(key));
    }
    void OnReloaded(SettingsStore&) override { log_.push_back(name_ + " reloaded"); }
    std::function<void()> onSection;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// Supplies only the one slot every observer must have.
class SectionOnlyObserver : public SettingsObserver {
public:
    // The other two notifications fall back to the base class, so they must not raise the count.
    void OnSectionChanged(SettingsStore&, int32_t) override { ++calls; }
    int calls = 0;
};

// Observers are called in the order they were added, and adding one twice does not make it hear
// things twice. Reading the default file again notifies them; a plain SetString does not, the
// caller has to do that. After "a" is removed only "b" hears of section 1.
TEST_F(SettingsStoreTest, ObserversAreToldInRegistrationOrder) {
    SettingsStore store(kUser, kDefault);
    std::vector<std::string> log;
    RecordingObserver a("a", log), b("b", log);
    SectionOnlyObserver quiet;
    store.AddObserver(&a);
    store.AddObserver(&quiet);
    store.AddObserver(&b);
    store.AddObserver(&a);  // no second registration
    store.NotifySectionChanged(SettingSection::Map);
    store.NotifyKeyChanged(SettingSection::Gps, SettingKey::GpsPort);
    root_.WriteFile(kDefault, "[Gps]\r\nGpsDir=90\r\n");
    store.ReloadDefaultFile();
    store.RemoveObserver(&a);
    store.RemoveObserver(&a);  // absent: nothing
    store.NotifySectionChanged(SettingSection::Route);
    store.SetString(SettingSection::Gps, SettingKey::GpsDir, "1");  // no notification
    EXPECT_EQ(log,
              (std::vector<std::string>{"a section 5", "b section 5", "a key 4/35", "b key 4/35",
                                        "a reloaded", "b reloaded", "b section 1"}));
    // One call for each of the two section notifications; the key change and the reload do not
    // count.
    EXPECT_EQ(quiet.calls, 2);
}

TEST_F(SettingsStoreTest, ObserversMayChangeTheListDuringANotification) {
    SettingsStore store(kUser, kDefault);
    std::vector<std::string> log;
    RecordingObserver a("a", log), b("b", log), c("c", log);
    // During the first notification "a" removes itself and "b" and adds "c". "b" has not had its
    // turn yet and must not be called any more, while "c" waits for the next notification. The log
    // therefore holds "a" for section 1 and "c" for section 2.
    a.onSection = [&] {
        store.RemoveObserver(&a);
        store.RemoveObserver(&b);
        store.AddObserver(&c);
    };
    store.AddObserver(&a);
    store.AddObserver(&b);
    store.NotifySectionChanged(1);
    store.NotifySectionChanged(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a section 1", "c section 2"}));
}

}  // namespace

namespace {

// Whatever a settings file holds, what the store makes of it survives a save
// and a reload unchanged: the reader accepts everything the writer writes.
TEST_F(SettingsStoreTest, AnyFileSurvivesASaveAndReloadUnchanged) {
    // Pieces that matter to the reader, such as headers, keys, separators, line ends, a NUL and
    // broken UTF-8, so that random sequences often come close to valid lines.
    const std::vector<std::string> fragments = {
        "[Gps]",
        "[LastPoi]",
        "[Map]",
        "[ Gps ]",
        "[gps]",
        "GpsPort",
        "PoiName",
        "MapLastUsed",
        "GpsDir",
        "=",
        "==",
        " ",
        "\t",
        "\r",
        "\n",
        "\r\n",
        "[",
        "]",
        "x",
        "COM3:",
        "é",
        "☺",
        std::string(1, '\0'),
        "\xFF",
        "\xC3",
        "12",
    };
    const SettingsFileEncoding encodings[] = {E::kUtf8WithMark, E::kUtf8, E::kUtf16LeWithMark,
                                              E::kUtf16Le};
    // The seed is fixed, so each run tries the same 150 files and a failing round can be repeated
    // by its number.
    std::mt19937 random(20261212);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        std::string text;
        // From 0 to 59 pieces, so empty and very short files occur as well.
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) text += fragments[random() % fragments.size()];
        const std::string bytes = SettingsFileWriter::Encode(text, encodings[random() % 4]);

        // The stores' own files lie in a missing folder, so that ending them
        // writes nothing; the file under test is read and written by hand.
        root_.WriteFile(kUser, bytes);
        SettingsStore store("\\none\\trovika.opt", "\\none\\default.opt");
        store.ReadFile(kUser);  // may be refused: then the defaults stay
        // Built in memory without a save. The comparison starts from what the store made of the
        // input, not from the input itself, because lines it does not know are lost on the way.
        const std::string written = store.BuildUserFileText();
        root_.WriteFile(kUser, written);
        SettingsStore again("\\none\\trovika.opt", "\\none\\default.opt");
        // The input may be refused, but text from the writer may not.
        ASSERT_TRUE(again.ReadFile(kUser));
        for (const SettingDefault* d = BuiltInSettingDefaults(); d->section != 0; ++d) {
            // Other keys are not in the file, so they need not agree.
            if (d->value != nullptr && d->persist) {
                EXPECT_EQ(again.GetString(d->section, d->key), store.GetString(d->section, d->key))
                    << d->name;
            }
        }
        // A second round must change nothing: the text built after the reload equals the one it
        // was read from, byte for byte.
        EXPECT_EQ(again.BuildUserFileText(), written);
    }
}

}  // namespace
