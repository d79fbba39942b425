/*
 * Checks how four traffic settings travel from the Map section of a settings store into the
 * options of a map layer. ApplyTrafficSettings is first called directly, to pin down the
 * conversion of each value. An observer registered with the store then shows which notifications
 * cause the same transfer. The observer also counts its owner's own update hook, which has to run
 * even when there is no layer.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/TrafficJamOptions.h"
#include "support/TempDeviceRoot.h"

namespace {

using namespace SettingKey;
constexpr int32_t kMap = SettingSection::Map;

// The fields stand in the argument order of SetOptions, so a row such as {1, 2, 0, 0} means info
// on, event mode 2, no warning and no avoidance.
struct Options {
    int info, show, warn, avoid;
    friend bool operator==(const Options&, const Options&) = default;
};

Options Of(const TrafficJamOptions& l) {
    return {l.trafficInfoOn, l.showTrafficEvents, l.warnTrafficEvents, l.avoidBlockades};
}

void PrintTo(const Options& o, std::ostream* os) {
    *os << "{" << o.info << ", " << o.show << ", " << o.warn << ", " << o.avoid << "}";
}

// Counts the owner's own updates that follow the options.
class CountingObserver : public TrafficSettingsObserver {
public:
    using TrafficSettingsObserver::TrafficSettingsObserver;
    int updates = 0;

protected:
    void OnTrafficSettingsChanged(SettingsStore&) override { ++updates; }
};

class TrafficJamOptionsTest : public testing::Test {
protected:
    // root_ is declared before store_, so the temporary device root exists before the store is
    // built with its paths and is destroyed after it.
    TrafficJamOptionsTest() { root_.MakeDir("\\SDMMC\\Trovika"); }

    TempDeviceRoot root_;
    SettingsStore store_{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
};

TEST_F(TrafficJamOptionsTest, SetOptionsStoresArgumentsInOrderAndAnswersTheLayer) {
    TrafficJamOptions layer;
    EXPECT_EQ(Of(layer), (Options{0, 0, 0, 0}));
    EXPECT_EQ(&layer.SetOptions(1, -7, 0, 1), &layer);
    EXPECT_EQ(Of(layer), (Options{1, -7, 0, 1}));
}

TEST_F(TrafficJamOptionsTest, FlagsAreReducedButTheEventModeIsPassedUnchanged) {
    const struct {
        const char* info;
        const char* show;
        const char* warn;
        const char* avoid;
        Options expected;
    } cases[] = {
        {"0", "0", "0", "0", {0, 0, 0, 0}},
        {"2", "2", "0", "0", {1, 2, 0, 0}},
        {"0", "1", "5", "-1", {0, 1, 1, 1}},
        {"1", "-3", "1", "0", {1, -3, 1, 0}},
        // Not a number reads as 0.
        {"yes", "x", "1", "1", {0, 0, 1, 1}},
    };
    // The store is shared by all rows, so each row writes all four keys and leaves nothing over
    // from the row before. The layer is new each time. In the second row "2" becomes 1 as a flag
    // but stays 2 as the event mode.
    for (const auto& c : cases) {
        store_.SetString(kMap, MapTrafficInfo, c.info);
        store_.SetString(kMap, MapShowTrafficEvents, c.show);
        store_.SetString(kMap, MapWarnTrafficEvents, c.warn);
        store_.SetString(kMap, MapAvoidBlockade, c.avoid);
        TrafficJamOptions layer;
        ApplyTrafficSettings(store_, layer);
        EXPECT_EQ(Of(layer), c.expected)
            << c.info << " " << c.show << " " << c.warn << " " << c.avoid;
    }
}

TEST_F(TrafficJamOptionsTest, DefaultsLeaveTrafficOff) {
    TrafficJamOptions layer;
    // Starting from all ones proves that the zeros are written by the call and are not just the
    // initial state of the layer.
    layer.SetOptions(1, 1, 1, 1);
    ApplyTrafficSettings(store_, layer);
    EXPECT_EQ(Of(layer), (Options{0, 0, 0, 0}));
}

TEST_F(TrafficJamOptionsTest, OnlyMapNotificationsReachTheLayer) {
    TrafficJamOptions layer;
    CountingObserver observer(&layer);
    store_.AddObserver(&observer);

    // Changed without a notification for Map: nothing reaches the layer, not
    // even through another section's notifications or a reload.
    store_.SetString(kMap, MapTrafficInfo, "1");
    store_.SetString(kMap, MapShowTrafficEvents, "2");
    store_.NotifySectionChanged(SettingSection::Route);
    // The key is one of the four, but it is announced under Gps: the section decides, not the key.
    store_.NotifyKeyChanged(SettingSection::Gps, MapTrafficInfo);
    store_.NotifyReloaded();
    EXPECT_EQ(Of(layer), (Options{0, 0, 0, 0}));
    EXPECT_EQ(observer.updates, 0);

    // Any key of Map re-applies all four.
    store_.NotifyKeyChanged(kMap, MapShowGPSLogs);
    // The 1 and 2 were stored before the ignored notifications and arrive only now.
    EXPECT_EQ(Of(layer), (Options{1, 2, 0, 0}));
    EXPECT_EQ(observer.updates, 1);

    store_.SetString(kMap, MapAvoidBlockade, "1");
    store_.NotifySectionChanged(kMap);
    EXPECT_EQ(Of(layer), (Options{1, 2, 0, 1}));
    EXPECT_EQ(observer.updates, 2);
    // The observer is a local and dies before the store of the fixture, so it has to be taken off
    // the store's list first.
    store_.RemoveObserver(&observer);
}

TEST_F(TrafficJamOptionsTest, WithoutALayerTheOwnerStillUpdates) {
    CountingObserver observer(nullptr);
    store_.AddObserver(&observer);
    store_.NotifySectionChanged(kMap);
    EXPECT_EQ(observer.updates, 1);
    store_.RemoveObserver(&observer);
}

}  // namespace
