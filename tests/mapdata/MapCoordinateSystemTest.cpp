/*
 * Checks the coordinate system that takes its bounds and layers from a factory, and the static
 * front that settles whether a place is valid. The coordinate system runs against a fake factory
 * that joins preset rectangles and notes each request. The validity part installs a recording
 * checker, so the test can see which questions reach it and which are answered beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdata/MapCoordinateSystem.h"
#include "mapdata/PlaceValidity.h"

namespace {

class FakeLayerFiles : public MapLayerFactory {
public:
    // The first rectangle replaces empty bounds and later ones widen them, so an empty start adds
    // nothing to the result.
    void GetBounds(Rect& bounds) const override {
        for (const Rect& r : layers) {
            if (bounds.IsEmpty()) {
                bounds = r;
            } else {
                bounds.Union(r);
            }
        }
    }
    // The request is noted and no layer is made; the test compares the calls and ignores the
    // returned pointers.
    MapLayer* CreateDataLayer(const std::string& fileName) override {
        calls.push_back("data " + fileName);
        return nullptr;
    }
    MapLayer* CreatePoiIndexLayer(const std::string& fileName) override {
        calls.push_back("poi " + fileName);
        return nullptr;
    }

    std::vector<Rect> layers;
    std::vector<std::string> calls;
};

TEST(MapCoordinateSystemTest, BoundsComeFromTheLayerFilesInHundredThousandthsOfADegree) {
    FakeLayerFiles files;
    MapCoordinateSystem system(files);
    // The empty answer is not kept: once the fake has layers, the same object reports their union.
    EXPECT_TRUE(system.GetBounds().IsEmpty());
    files.layers = {{739000, 4372000, 743000, 4376000}, {741000, 4370000, 745000, 4373000}};
    EXPECT_EQ(system.GetBounds(), (Rect{739000, 4370000, 745000, 4376000}));
    EXPECT_EQ(system.GetBoundsDegrees(), (RectD{7.39, 43.70, 7.45, 43.76}));
    EXPECT_EQ(system.GetUnitsPerDegree(), 100000);
    EXPECT_EQ(system.ToUnits(7.42), 742000);
    // -0.000014 degrees is -1.4 units; adding a half gives -0.9, which truncates to 0. Rounding to
    // the nearest unit would give -1.
    EXPECT_EQ(system.ToUnits(-0.000014), 0) << "truncated toward zero after adding a half";
}

TEST(MapCoordinateSystemTest, LayersAreMadeByTheFactory) {
    FakeLayerFiles files;
    MapCoordinateSystem system(files);
    system.CreateLayer("b2");
    system.CreateNamedLayer("poi");
    // A building layer takes the same factory path as a plain data layer; the named "poi" layer
    // goes to the index one.
    system.CreateBuildingLayer("b3d");
    EXPECT_EQ(files.calls, (std::vector<std::string>{"data b2", "poi poi", "data b3d"}));
}

TEST(PlaceValidityTest, KnownStatesAnswerAtOnceAndUnknownOnesAskTheChecker) {
    class Recorder : public PlaceValidityChecker {
    public:
        bool IsValid(PlaceValidityState&, int32_t argument) override {
            lastArgument = argument;
            return false;
        }
        bool Check(PlaceValidityState& record) override {
            // Check writes its verdict into the record, whereas IsValid above leaves the state as
            // it is.
            record.validity = PlaceValidityState::kInvalid;
            return false;
        }
        int32_t lastArgument = 0;
    };
    Recorder checker;
    PlaceValidity::SetChecker(&checker);
    PlaceValidityState valid{3, PlaceValidityState::kValid};
    PlaceValidityState invalid{3, PlaceValidityState::kInvalid};
    PlaceValidityState unknown{3, 0};
    PlaceValidityState address{1, 0};
    EXPECT_TRUE(PlaceValidity::IsValid(valid, 9));
    EXPECT_FALSE(PlaceValidity::IsValid(invalid, 9));
    // The argument is still 0, so neither known state was passed to the checker.
    EXPECT_EQ(checker.lastArgument, 0);
    EXPECT_FALSE(PlaceValidity::IsValid(unknown, 9));
    EXPECT_EQ(checker.lastArgument, 9);
    EXPECT_TRUE(PlaceValidity::Check(valid));
    EXPECT_FALSE(PlaceValidity::Check(invalid));
    EXPECT_FALSE(PlaceValidity::Check(unknown));
    EXPECT_EQ(unknown.validity, PlaceValidityState::kInvalid);
    // The recorder would have marked this record invalid, so a valid result shows that type 1 is
    // settled without asking it.
    EXPECT_TRUE(PlaceValidity::Check(address));
    EXPECT_EQ(address.validity, PlaceValidityState::kValid);
    // The checker is shared static state and the recorder a local, so it must be taken out before
    // this function ends. With none installed, an unknown state counts as valid.
    PlaceValidity::SetChecker(nullptr);
    PlaceValidityState later{3, 0};
    EXPECT_TRUE(PlaceValidity::IsValid(later, 0));
}

}  // namespace
