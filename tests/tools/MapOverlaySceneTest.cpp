/*
 * Renders the demo town with and without overlays and compares the pictures, or checks the error
 * text when an overlay cannot be made. The fixture lays out a device under a temporary root and
 * writes a GPS log there, then both tests go through its render helper, which hangs a scene's
 * layers and its build step on the shared render options. Those options keep the overlays once
 * set, so a plain picture has to be taken before the first overlaid one.
 */
#include "tools/MapOverlayScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/FileStream.h"
#include "graphics/ImageDecoders.h"
#include "support/CachedDemoDevice.h"
#include "support/TempDeviceRoot.h"
#include "tools/DemoDevice.h"
#include "tools/GpsLogWriter.h"
#include "tools/MapSetRendering.h"

namespace {

constexpr char kTrack[] = "\\SDMMC\\LOGS\\ring.glog";

class MapOverlaySceneTest : public testing::Test {
protected:
    // A failed expectation does not end the constructor, so the outcome is kept in laidOut_ and
    // each test asserts it before it renders.
    MapOverlaySceneTest() {
        DemoDeviceOptions device;
        device.root = root_.HostRoot();
        device.program = "/bin/true";
        std::string error;
        laidOut_ = LayOutCachedDemoDevice(device, error);
        EXPECT_TRUE(laidOut_) << error;
        options_.root = root_.HostRoot();
        options_.output = root_.HostRoot() + "/frame.png";
        // A ring of 120 records round the demo town's centre (7.44, 43.75).
        std::vector<GpsLogRecord> ring;
        // 120 steps of 0.0524 radians make 6.288, just over a full turn, so the ring closes.
        // Positions are in millionths of a degree: 7440000 is 7.44, and the radius of 1500 is
        // 0.0015 degrees.
        for (int i = 0; i < 120; ++i) {
            GpsLogRecord r;
            r.x = 7440000 + int32_t(std::lround(1500 * std::cos(i * 0.0524)));
            r.y = 43750000 + int32_t(std::lround(1000 * std::sin(i * 0.0524)));
            ring.push_back(r);
        }
        const std::vector<uint8_t> bytes = BuildGpsLog(ring);
        root_.WriteFile(kTrack, std::string(bytes.begin(), bytes.end()));
    }

    // Reads options_.output back through its device path. A picture that cannot be decoded gives
    // an empty vector, which the caller's pixel count then turns into a failure. The decoded array
    // is the caller's to free, hence the unique_ptr.
    std::vector<uint32_t> Pixels() {
        FileStream png("\\frame.png", false);
        uint32_t* pixels = nullptr;
        int32_t width = 0, height = 0, depth = 0;
        if (DecodePngPixels(png, pixels, width, height, depth) != 1) return {};
        std::unique_ptr<uint32_t[]> owned(pixels);
        return std::vector<uint32_t>(pixels, pixels + width * height);
    }

    // Returns the error text, empty on success. The prepare callback refers to both arguments and
    // options_ keeps it after the call, so a later render must come through here again or have the
    // same scene and overlays still alive.
    std::string Render(const MapOverlaySceneOptions& overlays, MapOverlayScene& scene) {
        options_.overlays = scene.Layers();
        options_.prepare = [&](MapSetFrame& frame, std::string& error) {
            return scene.Build(overlays, frame, error);
        };
        std::string error;
        RenderMapSetToPng(options_, nullptr, error);
        return error;
    }

    TempDeviceRoot root_;
    bool laidOut_ = false;
    MapSetRenderOptions options_;
};

TEST_F(MapOverlaySceneTest, MarkersAndATrackAreDrawnOverTheMap) {
    ASSERT_TRUE(laidOut_);
    std::string error;
    ASSERT_TRUE(RenderMapSetToPng(options_, nullptr, error)) << error;
    const std::vector<uint32_t> plain = Pixels();

    MapOverlayScene scene;
    MapOverlaySceneOptions overlays;
    overlays.markers = {{7.44, 43.75}, {7.441, 43.7505}};
    overlays.trackFile = kTrack;
    ASSERT_EQ(Render(overlays, scene), "");
    EXPECT_EQ(scene.Summary(), "2 markers, track of 120 records");
    EXPECT_TRUE(root_.Exists("\\SDMMC\\LOGS\\index.log1")) << "the missing index was built";
    const std::vector<uint32_t> laid = Pixels();
    // The sizes must agree before the loop indexes both pictures by the same position.
    ASSERT_EQ(laid.size(), plain.size());
    int changed = 0;
    for (size_t i = 0; i < laid.size(); ++i) changed += laid[i] != plain[i] ? 1 : 0;
    EXPECT_GT(changed, 200);
}

TEST_F(MapOverlaySceneTest, WhatCannotBeLaidOverTheMapIsReported) {
    ASSERT_TRUE(laidOut_);
    struct Case {
        const char* name;
        MapOverlaySceneOptions overlays;
        const char* error;
    };
    MapOverlaySceneOptions noGraph;  // the demo town has no routing graph
    noGraph.hasRoute = true;
    noGraph.fromLon = 7.437, noGraph.fromLat = 43.749, noGraph.toLon = 7.443, noGraph.toLat = 43.751;
    MapOverlaySceneOptions noTrack;
    noTrack.trackFile = "\\SDMMC\\LOGS\\none.glog";
    // Each case takes a scene of its own, so nothing built for the route reaches the track. The
    // message is searched for as a part, since other text may stand around it.
    for (const Case& c : {Case{"route", noGraph, "no route found between its ends (result 7)"},
                          Case{"track", noTrack, "none.glog: no such file"}}) {
        SCOPED_TRACE(c.name);
        MapOverlayScene scene;
        EXPECT_NE(Render(c.overlays, scene).find(c.error), std::string::npos);
    }
}

}  // namespace
