// The map set compiled from the Monaco extract on the demo device, drawn as
// the program draws it: what a person sees while the map moves, along a
// route at the street, with traffic shown, at the overview and in the
// perspective view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Surface.h"
#include "mapdata/LayerInfo.h"
#include "maprender/LabelPlacer.h"
#include "maprender/MapRenderer.h"
#include "maprender/TrafficJamLayer.h"
#include "maprender/ViewTransform.h"
#include "support/SharedData.h"
#include "tests/tools/MonacoDeviceSuite.h"
#include "support/TempDeviceRoot.h"
#include "tools/DemoDevice.h"
#include "tools/DemoTraffic.h"
#include "tools/MapOverlayScene.h"
#include "tools/MapSetRendering.h"
#include "tools/OsmMapStyle.h"
#include "tools/PoiIconWriter.h"

namespace {

// Colours as the picture holds them (0x00BBGGRR).
constexpr uint32_t kRoute = 0x00FF0000;  // the overlay scene's route
constexpr uint32_t kPrimary = 0x0040A0F8;
constexpr uint32_t kArrowBorder = 0x00000000;

// Boulevard Albert 1er, one way northwards along the harbour.
constexpr double kAlbertSouthLon = 7.42215, kAlbertSouthLat = 43.73300;
constexpr double kAlbertNorthLon = 7.42158, kAlbertNorthLat = 43.73672;

uint32_t Rgb(uint32_t pixel) { return pixel & 0x00FFFFFF; }

int CountPixels(const Surface& s, const std::function<bool(int32_t, int32_t, uint32_t)>& test) {
    int n = 0;
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            if (test(x, y, Rgb(s.Pixels()[y * s.width + x]))) ++n;
        }
    }
    return n;
}

class MonacoMapTest : public MonacoDeviceSuite<MonacoMapTest> {
protected:
    static MapSetRenderOptions Options(double lon, double lat, int32_t scale) {
        MapSetRenderOptions options;
        options.root = root_->HostRoot();
        options.hasCentre = true;
        options.lon = lon;
        options.lat = lat;
        options.scale = scale;
        return options;
    }
    // ... on a screen of that size, tilted by that many degrees.
    static MapSetRenderOptions Options(double lon, double lat, int32_t scale, int32_t width,
                                       int32_t height, int32_t tilt = 0) {
        MapSetRenderOptions options = Options(lon, lat, scale);
        options.width = width;
        options.height = height;
        options.tilt = tilt;
        return options;
    }
    // The frame of the options drawn while guiding through Monte-Carlo: the
    // route from the Casino's hill down to the Boulingrins and the vehicle at
    // the frame's centre, whose box is car.
    static testing::AssertionResult DrawGuiding(MapOverlayScene& scene, MapSetFrame& frame,
                                                MapSetRenderOptions options, Rect& car) {
        options.overlays = scene.Layers();
        MapOverlaySceneOptions route;
        route.hasRoute = true;
        route.fromLon = 7.4262;
        route.fromLat = 43.7415;
        route.toLon = 7.4268;
        route.toLat = 43.7385;
        std::string error;
        if (!frame.Open(options, error) || !scene.Build(route, frame, error))
            return testing::AssertionFailure() << error;
        frame.Renderer().SetVehiclePosition(options.lon, options.lat);
        frame.Draw();
        int32_t carX = 0, carY = 0;
        frame.Renderer().GetViewHolder()->View()->DegreesToScreen(options.lon, options.lat, carX,
                                                                  carY);
        car = Rect{carX - 12, carY - 12, carX + 12, carY + 12};
        return testing::AssertionSuccess();
    }
};

TEST_F(MonacoMapTest, WhileTheMapMovesItsRoadsAndGroundAreStillDrawn) {
    struct Case {
        int32_t scale;
        int minimumPercent;  // of the picture not in the background colour
    };
    // At 2 km the whole extract takes about a third of the picture.
    for (const Case& c : {Case{100, 70}, Case{500, 70}, Case{2000, 20}}) {
        SCOPED_TRACE(c.scale);
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(Options(7.4246, 43.7384, c.scale), error)) << error;
        frame.Renderer().SetSimpleMode(true);
        frame.Draw();
        const Surface& picture = frame.Picture();
        const int drawn = CountPixels(
            picture, [](int32_t, int32_t, uint32_t p) { return p != uint32_t(kDayBackground); });
        EXPECT_GE(100 * drawn / (picture.width * picture.height), c.minimumPercent);
        EXPECT_GT(CountPixels(picture, [](int32_t, int32_t, uint32_t p) { return p == kPrimary; }),
                  100);
    }
}

TEST_F(MonacoMapTest, ARouteAlongBoulevardAlbert1erStaysWholeUnderItsOneWayArrows) {
    MapOverlayScene scene;
    MapSetRenderOptions options = Options(7.4219, 43.7349, 100);
    options.overlays = scene.Layers();
    MapOverlaySceneOptions route;
    route.hasRoute = true;
    route.fromLon = kAlbertSouthLon;
    route.fromLat = kAlbertSouthLat;
    route.toLon = kAlbertNorthLon;
    route.toLat = kAlbertNorthLat;
    MapSetFrame frame;
    std::string error;
    ASSERT_TRUE(frame.Open(options, error)) << error;
    ASSERT_TRUE(scene.Build(route, frame, error)) << error;
    // The boulevard's own name, which the program hides while the car is on
    // it, would lie over the route.
    frame.Renderer().SetHiddenLabelText("Boulevard Albert 1er");
    frame.Draw();
    const Surface& picture = frame.Picture();

    // The route's ends on the screen; the boulevard runs up the picture.
    const ViewTransform& view = *frame.Renderer().GetViewHolder()->View();
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view.DegreesToScreen(kAlbertSouthLon, kAlbertSouthLat, x0, y0);
    view.DegreesToScreen(kAlbertNorthLon, kAlbertNorthLat, x1, y1);
    ASSERT_GT(y0 - y1, 200);
    const int32_t left = std::min(x0, x1) - 40, right = std::max(x0, x1) + 40;
    // Most rows between the ends hold route pixels near the boulevard: the
    // second pass adds arrows and does not paint the road over the route
    // (only its arrows, the names of crossing streets, the markers and the
    // POI badges lie over it). The rows from the end markers' edges on (the
    // frame is the large screen's, its markers drawn whole); a row without
    // the route where a POI badge stands beside the boulevard is the
    // badge's.
    const int32_t marker = kRouteMarkerSize / 2 + 1;
    std::map<uint32_t, bool> badges;
    for (int32_t category = 1; category <= 10; ++category) {
        badges[Rgb(PoiIconColour(category))] = true;
    }
    int rows = 0, seen = 0;
    for (int32_t y = y1 + marker; y <= y0 - marker; ++y) {
        bool found = false, badge = false;
        for (int32_t x = std::max(left, 0); x < std::min(right, picture.width) && !found; ++x) {
            const uint32_t p = Rgb(picture.Pixels()[y * picture.width + x]);
            found = p == kRoute;
            badge = badge || badges.count(p) != 0;
        }
        if (!found && badge) continue;
        ++rows;
        if (found) ++seen;
    }
    // Which crossing names are placed varies a little with the order the
    // decoder delivers the blocks in (195 to 200 of 262 rows seen).
    EXPECT_GE(100 * seen / rows, 70) << seen << " of " << rows << " rows";
    // The one-way arrows: white with a black rim, nothing else on the map
    // is pure black.
    const int rims = CountPixels(picture, [&](int32_t x, int32_t y, uint32_t p) {
        return x >= left && x <= right && y >= y1 && y <= y0 && p == kArrowBorder;
    });
    EXPECT_GT(rims, 40);
    // The demo device's start and end markers, not the black dots of
    // missing icons.
    for (int32_t symbol : {kRouteStartSymbol, kRouteEndSymbol}) {
        const uint32_t colour = Rgb(RouteMarkerColour(symbol));
        EXPECT_GT(CountPixels(picture, [&](int32_t, int32_t, uint32_t p) { return p == colour; }),
                  100)
            << symbol;
    }
}

// While guiding, the place names keep clear of the vehicle and of the
// route's line: "Monte-Carlo" stands where the car drives through the
// quarter.
TEST_F(MonacoMapTest, PlaceNamesKeepClearOfTheVehicleAndTheRoute) {
    constexpr double kMonteCarloLon = 7.426559, kMonteCarloLat = 43.740296;
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{320, 240}}) {
        SCOPED_TRACE(width);
        MapOverlayScene scene;
        MapSetFrame frame;
        Rect car{};
        ASSERT_TRUE(DrawGuiding(scene, frame, Options(kMonteCarloLon, kMonteCarloLat, 400, width,
                                                      height),
                                car));
        const Surface& picture = frame.Picture();
        int places = 0;
        for (const auto& [text, label] : frame.Renderer().Placer().Placed()) {
            if (label.layerInfo == nullptr || label.layerInfo->name != "miejscowosci_punkty") {
                continue;
            }
            ++places;
            EXPECT_FALSE(LabelBoxMeets(label, car)) << text;
            int32_t x0 = width, y0 = height, x1 = 0, y1 = 0;
            for (int i = 0; i < 4; ++i) {
                x0 = std::min(x0, label.box[i].x), x1 = std::max(x1, label.box[i].x);
                y0 = std::min(y0, label.box[i].y), y1 = std::max(y1, label.box[i].y);
            }
            EXPECT_EQ(CountPixels(picture,
                                  [&](int32_t x, int32_t y, uint32_t p) {
                                      return x >= x0 && x <= x1 && y >= y0 && y <= y1 &&
                                             p == kRoute;
                                  }),
                      0)
                << text;
        }
        EXPECT_GT(places, 0);
        EXPECT_GT(CountPixels(picture, [](int32_t, int32_t, uint32_t p) { return p == kRoute; }),
                  width / 40);
    }
}

// The street and park names keep clear of the vehicle too, and of the
// route where it does not follow them: a street's name may lie along the
// route, never across it (the route's pixels under the text run from its
// top to its bottom within a short stretch of it); an area's name never
// covers the route.
TEST_F(MonacoMapTest, StreetAndParkNamesKeepClearOfTheVehicleAndCrossNoRoute) {
    struct Case {
        double lon, lat;
        int32_t scale, width, height;
    };
    const Case cases[] = {
        {7.426559, 43.740296, 100, 320, 240}, {7.426559, 43.740296, 100, 640, 480},
        {7.426559, 43.740296, 160, 320, 240}, {7.426559, 43.740296, 160, 640, 480},
        {7.4268, 43.7392, 100, 640, 480},     {7.4262, 43.7410, 100, 320, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << "," << c.lat << " " << c.scale << " "
                                        << c.width);
        MapOverlayScene scene;
        MapSetFrame frame;
        Rect car{};
        ASSERT_TRUE(
            DrawGuiding(scene, frame, Options(c.lon, c.lat, c.scale, c.width, c.height), car));
        const Surface& picture = frame.Picture();
        int names = 0;
        for (const auto& [text, label] : frame.Renderer().Placer().Placed()) {
            if (label.layerInfo == nullptr || label.layerInfo->name == "poi") continue;
            SCOPED_TRACE(text);
            ++names;
            EXPECT_FALSE(LabelBoxMeets(label, car));
            // The route's pixels inside the text's box, measured along the
            // text and across it.
            const LabelPoint* b = label.box;
            const double ax = b[1].x - b[0].x, ay = b[1].y - b[0].y;
            const double length = std::hypot(ax, ay);
            const double dx = b[3].x - b[0].x, dy = b[3].y - b[0].y;
            const double height = std::hypot(dx, dy);
            double top = height, bottom = 0, n = 0, sa = 0, sc = 0, saa = 0, scc = 0, sac = 0;
            CountPixels(picture, [&](int32_t x, int32_t y, uint32_t p) {
                const double along = ((x - b[0].x) * ax + (y - b[0].y) * ay) / length;
                const double across = ((x - b[0].x) * dx + (y - b[0].y) * dy) / height;
                if (p == kRoute && along > 2 && along < length - 2 && across > 2 &&
                    across < height - 2) {
                    top = std::min(top, across), bottom = std::max(bottom, across);
                    n += 1, sa += along, sc += across;
                    saa += along * along, scc += across * across, sac += along * across;
                }
                return false;
            });
            if (n == 0) continue;
            EXPECT_EQ(label.layerInfo->name.rfind("drogi", 0), 0u)
                << "an area's name covers the route";
            // The main direction of the route's pixels, from the text's.
            const double va = saa / n - (sa / n) * (sa / n), vc = scc / n - (sc / n) * (sc / n);
            const double cov = sac / n - (sa / n) * (sc / n);
            const double turn = std::abs(0.5 * std::atan2(2 * cov, va - vc)) * 180 / M_PI;
            EXPECT_FALSE(bottom - top >= height - 7 && turn > 45) << "crosses the route";
        }
        EXPECT_GE(names, 4);
    }
}

TEST_F(MonacoMapTest, TheTrafficDemoStripesAndMarksRoads) {
    MapSetRenderOptions options = Options(7.4246, 43.7384, 200);
    std::unique_ptr<TrafficJamLayer> traffic = MakeDemoTrafficLayer();
    options.traffic = traffic.get();
    MapSetFrame frame;
    std::string error;
    ASSERT_TRUE(frame.Open(options, error)) << error;
    frame.Draw();
    std::map<uint32_t, int> colours;
    CountPixels(frame.Picture(), [&](int32_t, int32_t, uint32_t p) { return ++colours[p] < 0; });
    // The demo's jam: heavy traffic on the left, upper-medium on the right,
    // in the style set's traffic colours.
    EXPECT_GT(colours[0x00000064], 200);
    EXPECT_GT(colours[0x000000FF], 200);
    // Roads with an event take the line colour of the marked-road style.
    EXPECT_GT(colours[0x003020D8], 200);
}

TEST_F(MonacoMapTest, PoiIconsOnlyAtTheStreetAndPlaceNamesAtTheOverview) {
    struct Case {
        int32_t scale;
        bool icons;
        const char* names[2];
    };
    const Case cases[] = {
        {60, true, {nullptr, nullptr}},
        {500, false, {"Monte-Carlo", "Fontvieille"}},
        {2000, false, {"Monaco", "Monte-Carlo"}},
    };
    std::map<uint32_t, bool> iconColours;
    for (int32_t category = 1; category <= 10; ++category) {
        iconColours[Rgb(PoiIconColour(category))] = true;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(Options(7.4246, 43.7384, c.scale), error)) << error;
        frame.Draw();
        const int icons = CountPixels(frame.Picture(), [&](int32_t, int32_t, uint32_t p) {
            return iconColours.count(p) != 0;
        });
        if (c.icons) {
            EXPECT_GT(icons, 200);
        } else {
            EXPECT_EQ(icons, 0);
        }
        const PlacedLabelSet& placed = frame.Renderer().Placer().Placed();
        for (const char* name : c.names) {
            if (name != nullptr) {
                EXPECT_TRUE(placed.Contains(name)) << name;
            }
        }
    }
}

// At the street a POI's name stands clear of its icon and of the icons
// around (drawn over the names), in a colour that reads on the ground of
// the style: light by night.
TEST_F(MonacoMapTest, PoiNamesStandClearOfTheIconsByDayAndByNight) {
    // Not the grey of category 10, which a light text on a dark halo passes
    // through at its edges.
    std::map<uint32_t, bool> iconColours;
    for (int32_t category = 1; category <= 9; ++category) {
        iconColours[Rgb(PoiIconColour(category))] = true;
    }
    for (const double lon : {7.4246, 7.4260}) {
        for (const bool night : {false, true}) {
            SCOPED_TRACE(testing::Message() << lon << (night ? " night" : " day"));
            MapSetRenderOptions options = Options(lon, 43.7384, 40);
            options.night = night;
            MapSetFrame frame;
            std::string error;
            ASSERT_TRUE(frame.Open(options, error)) << error;
            frame.Draw();
            const Surface& picture = frame.Picture();
            int names = 0;
            for (const auto& [text, label] : frame.Renderer().Placer().Placed()) {
                if (label.layerInfo == nullptr || label.layerInfo->name != "poi") continue;
                SCOPED_TRACE(text);
                // The text's box inside its margin.
                int32_t x0 = picture.width, y0 = picture.height, x1 = 0, y1 = 0;
                for (int i = 0; i < 4; ++i) {
                    x0 = std::min(x0, label.box[i].x + 2);
                    x1 = std::max(x1, label.box[i].x - 2);
                    y0 = std::min(y0, label.box[i].y + 2);
                    y1 = std::max(y1, label.box[i].y - 2);
                }
                const auto inText = [&](int32_t x, int32_t y) {
                    return x >= x0 && x < x1 && y >= y0 && y < y1;
                };
                EXPECT_EQ(CountPixels(picture,
                                      [&](int32_t x, int32_t y, uint32_t p) {
                                          return inText(x, y) && iconColours.count(p) != 0;
                                      }),
                          0);
                if (x0 < 0 || y0 < 0 || x1 > picture.width || y1 > picture.height) continue;
                ++names;
                if (night) {
                    const int light = CountPixels(picture, [&](int32_t x, int32_t y, uint32_t p) {
                        return inText(x, y) && (p & 0xFF) > 0xC0 && (p >> 8 & 0xFF) > 0xC0 &&
                               (p >> 16 & 0xFF) > 0xC0;
                    });
                    EXPECT_GT(light, 2 * static_cast<int>(text.size()));
                }
            }
            EXPECT_GE(names, 3);
        }
    }
}

// A POI's name stands just under its badge as the screen draws it: 32
// pixels on the large screen, 16 on the small one.
TEST_F(MonacoMapTest, PoiNamesStandJustUnderTheirBadgesOnBothScreens) {
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{320, 240}}) {
        SCOPED_TRACE(width);
        const int32_t half = width == 640 ? kPoiIconSize / 2 : kPoiIconSize / 4;
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(Options(7.4246, 43.7384, 40, width, height), error)) << error;
        frame.Draw();
        int names = 0;
        for (const auto& [text, label] : frame.Renderer().Placer().Placed()) {
            if (label.layerInfo == nullptr || label.layerInfo->name != "poi") continue;
            ++names;
            // The text's top (inside the box's margin) below the badge's
            // bottom edge, by a small gap.
            const int32_t top = std::min({label.box[0].y, label.box[1].y}) + 2;
            EXPECT_GE(top - label.y, half + 1) << text;
            EXPECT_LE(top - label.y, half + 5) << text;
        }
        EXPECT_GE(names, 3);
    }
}

// Street and park names keep clear of the POI icons too: a name takes a
// place along its street away from the icons where one fits, else the
// icons under it give way; the main streets keep their names (the small
// screen's few names vary with the order the map's blocks arrive in).
TEST_F(MonacoMapTest, StreetAndParkNamesStandClearOfTheIcons) {
    struct Case {
        double lon, lat;
        int32_t scale, width, height;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {7.4265,
         43.7395,
         100,
         640,
         480,
         {"Boulevard Princesse Charlotte", "Boulevard des Moulins", "Boulevard Louis II"}},
        {7.4265, 43.7395, 100, 320, 240, {}},
        {7.4235, 43.7400, 100, 320, 240, {}},
        {7.4238, 43.7393, 100, 320, 240, {}},
        // Along the straight stretch of its winding street on the small
        // screen, longer than any one segment of it.
        {7.4230, 43.7385, 100, 320, 240, {"Boulevard Princesse Charlotte"}},
        {7.4246, 43.7384, 60, 640, 480, {"Boulevard du Larvotto", "Avenue de la Costa"}},
        {7.4246, 43.7384, 160, 640, 480, {"Boulevard Albert 1er", "Boulevard Louis II"}},
        {7.4246, 43.7384, 160, 320, 240, {}},
    };
    std::map<uint32_t, bool> iconColours;
    for (int32_t category = 1; category <= 9; ++category) {
        iconColours[Rgb(PoiIconColour(category))] = true;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << " " << c.scale << " " << c.width);
        MapSetRenderOptions options = Options(c.lon, c.lat, c.scale, c.width, c.height);
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(options, error)) << error;
        frame.Draw();
        const Surface& picture = frame.Picture();
        const PlacedLabelSet& placed = frame.Renderer().Placer().Placed();
        for (const auto& [text, label] : placed) {
            if (label.layerInfo == nullptr || label.layerInfo->name == "poi") continue;
            const LabelPoint* b = label.box;
            // Inside the box: on the inner side of each of its four edges.
            const auto inBox = [&](int32_t x, int32_t y) {
                for (int i = 0; i < 4; ++i) {
                    const int64_t cross = int64_t{b[i + 1].x - b[i].x} * (y - b[i].y) -
                                          int64_t{b[i + 1].y - b[i].y} * (x - b[i].x);
                    const int64_t inner =
                        int64_t{b[i + 1].x - b[i].x} * (b[(i + 2) % 4].y - b[i].y) -
                        int64_t{b[i + 1].y - b[i].y} * (b[(i + 2) % 4].x - b[i].x);
                    if ((cross < 0) != (inner < 0) && cross != 0) return false;
                }
                return true;
            };
            EXPECT_EQ(CountPixels(picture,
                                  [&](int32_t x, int32_t y, uint32_t p) {
                                      return iconColours.count(p) != 0 && inBox(x, y);
                                  }),
                      0)
                << text;
        }
        for (const std::string& name : c.shown) EXPECT_TRUE(placed.Contains(name)) << name;
    }
}

// The railway runs under Sainte-Devote in a tunnel: its pale lines lie
// under the roads and buildings above, never across a road's fill.
TEST_F(MonacoMapTest, TheRailwayTunnelStaysUnderTheRoadsAbove) {
    constexpr uint32_t kRailTunnel = 0x00C4C4C4;
    const auto road = [](uint32_t p) {
        const uint32_t r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
        return r > 0xE0 && g >= 0x90 && g <= 0xE0 && b < 0x80;
    };
    MapSetFrame frame;
    std::string error;
    ASSERT_TRUE(frame.Open(Options(7.4190, 43.7375, 40), error)) << error;
    frame.Draw();
    const Surface& picture = frame.Picture();
    const auto at = [&](int32_t x, int32_t y) {
        return Rgb(picture.Pixels()[y * picture.width + x]);
    };
    EXPECT_GT(CountPixels(picture, [](int32_t, int32_t, uint32_t p) { return p == kRailTunnel; }),
              50);
    // A tunnel pixel with road fill on three sides lies on the road.
    EXPECT_EQ(CountPixels(picture,
                          [&](int32_t x, int32_t y, uint32_t p) {
                              if (p != kRailTunnel || x < 3 || y < 3 || x >= picture.width - 3 ||
                                  y >= picture.height - 3) {
                                  return false;
                              }
                              return road(at(x + 3, y)) + road(at(x - 3, y)) +
                                         road(at(x, y + 3)) + road(at(x, y - 3)) >=
                                     3;
                          }),
              0);
}

// The Pont Sainte-Devote carries the road over the station's footprint:
// the bridge is drawn over the building, on the large and the small screen.
TEST_F(MonacoMapTest, ABridgeStaysVisibleOverTheBuildingBeneathIt) {
    constexpr double kBridgeLon = 7.41923, kBridgeLat = 43.73817;
    const auto roadFill = [](uint32_t p) {
        const uint32_t r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
        return r > 0xE0 && g >= 0x90 && g <= 0xE0 && b < 0x80;
    };
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{320, 240}}) {
        SCOPED_TRACE(width);
        MapSetRenderOptions options = Options(kBridgeLon, kBridgeLat, 20, width, height);
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(options, error)) << error;
        frame.Draw();
        const Surface& picture = frame.Picture();
        // The window lies inside the station's footprint.
        int road = 0, building = 0;
        for (int32_t y = height / 2 - 12; y <= height / 2 + 12; ++y) {
            for (int32_t x = width / 2 - 12; x <= width / 2 + 12; ++x) {
                const uint32_t p = Rgb(picture.Pixels()[y * width + x]);
                road += roadFill(p);
                building += p == uint32_t(kDayBuilding);
            }
        }
        EXPECT_GT(road, 100);
        EXPECT_GT(building, 50);
    }
}

// Harbours and parks carry their names inside them at the street; past
// their scales the names give way.
TEST_F(MonacoMapTest, HarbourAndParkNamesAtTheStreet) {
    struct Case {
        double lon, lat;
        int32_t scale;
        std::vector<std::string> shown, hidden;
    };
    const Case cases[] = {
        {7.4180, 43.7290, 100, {"Port de Fontvieille", "Roseraie Princesse Grace"}, {}},
        {7.4235, 43.7345, 160, {"Port Hercule de Monaco"}, {}},
        // In the district views the quarters' names and the minor streets'
        // leave room for the harbours and the large parks.
        {7.4246, 43.7384, 200, {"Port Hercule de Monaco"}, {}},
        {7.4180, 43.7290, 250, {"Port de Fontvieille", "Parc de la Roseraie"}, {}},
        {7.4235, 43.7345, 300, {"Port Hercule de Monaco", "Parc de la Roseraie"}, {}},
        {7.4180, 43.7290, 2000, {}, {"Port de Fontvieille", "Roseraie Princesse Grace"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(Options(c.lon, c.lat, c.scale), error)) << error;
        frame.Draw();
        const PlacedLabelSet& placed = frame.Renderer().Placer().Placed();
        for (const std::string& name : c.shown) EXPECT_TRUE(placed.Contains(name)) << name;
        for (const std::string& name : c.hidden) EXPECT_FALSE(placed.Contains(name)) << name;
    }
}

// The Tunnel Rocher Canton, a primary road under the Rock: drawn, in a paler
// look than the primaries on the surface, flat and in the perspective view.
TEST_F(MonacoMapTest, ATunnelIsDrawnPalerThanTheRoadsOfItsClassAbove) {
    constexpr double kTunnelLon = 7.419658, kTunnelLat = 43.731752;
    const auto light = [](uint32_t p) { return (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF); };
    for (const int32_t tilt : {0, 45}) {
        SCOPED_TRACE(tilt);
        MapSetRenderOptions options = Options(kTunnelLon, kTunnelLat, 50);
        options.tilt = tilt;
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(options, error)) << error;
        frame.Draw();
        const Surface& picture = frame.Picture();
        const ViewTransform& view = *frame.Renderer().GetViewHolder()->View();
        int32_t x = 0, y = 0;
        view.DegreesToScreen(kTunnelLon, kTunnelLat, x, y);
        ASSERT_TRUE(x >= 8 && x < picture.width - 8 && y >= 8 && y < picture.height - 8);
        // Around the point (its own pixel may lie under the tunnel's name or
        // an arrow): the tunnel paler than the primary colour and still of
        // its orange (more red than blue), and no primary of the surface.
        int pale = 0, surface = 0;
        for (int32_t v = y - 8; v <= y + 8; ++v) {
            for (int32_t u = x - 8; u <= x + 8; ++u) {
                const uint32_t p = Rgb(picture.Pixels()[v * picture.width + u]);
                surface += p == kPrimary;
                pale += light(p) > light(kPrimary) + 120 && (p & 0xFF) > (p >> 16 & 0xFF) + 30;
            }
        }
        EXPECT_GT(pale, 30);
        EXPECT_EQ(surface, 0);
        // The primaries of the surface keep their colour.
        EXPECT_GT(CountPixels(picture, [](int32_t, int32_t, uint32_t q) { return q == kPrimary; }),
                  100);
    }
}

// In the perspective view the far third of the screen shows a whole
// district in a few rows: its POIs' icons would pile up there, so they stand
// in the nearer two thirds only, at both screen sizes.
TEST_F(MonacoMapTest, TheTiltedMapShowsNoIconsInItsFarThird) {
    std::map<uint32_t, bool> iconColours;
    for (int32_t category = 1; category <= 10; ++category) {
        iconColours[Rgb(PoiIconColour(category))] = true;
    }
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{320, 240}}) {
        SCOPED_TRACE(width);
        MapSetRenderOptions options = Options(7.4246, 43.7384, 100, width, height, 30);
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(options, error)) << error;
        frame.Draw();
        const int32_t far = height / 3 - kPoiIconSize / 2;
        EXPECT_EQ(CountPixels(frame.Picture(),
                              [&](int32_t, int32_t y, uint32_t p) {
                                  return y < far && iconColours.count(p) != 0;
                              }),
                  0);
        EXPECT_GT(CountPixels(frame.Picture(),
                              [&](int32_t, int32_t, uint32_t p) {
                                  return iconColours.count(p) != 0;
                              }),
                  width / 2);
    }
}

// The perspective view's buildings rise in front of the roads: the names
// stand over them, as over the flat buildings, and are never cut. Each
// quarter of a name's box along its text keeps some of its dark letters.
TEST_F(MonacoMapTest, NamesOfTheTiltedMapStandWholeOverItsBuildings) {
    for (const auto& size : {std::pair{640, 480}, std::pair{320, 240}}) {
        // Plain names, as the lambdas below capture them.
        const int width = size.first, height = size.second;
        SCOPED_TRACE(width);
        MapSetRenderOptions options = Options(7.4246, 43.7384, 100, width, height, 45);
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(options, error)) << error;
        frame.Draw();
        const Surface& picture = frame.Picture();
        const auto dark = [&](double x, double y) {
            const int32_t u = static_cast<int32_t>(x), v = static_cast<int32_t>(y);
            if (u < 0 || v < 0 || u >= width || v >= height) return false;
            const uint32_t p = Rgb(picture.Pixels()[v * width + u]);
            return (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) < 240;
        };
        int names = 0;
        for (const auto& [text, label] : frame.Renderer().Placer().Placed()) {
            const LabelPoint* b = label.box;
            const bool inside = std::all_of(b, b + 4, [&](const LabelPoint& p) {
                return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height;
            });
            if (label.composite || label.textWidth < 40 || !inside) continue;
            ++names;
            for (int quarter = 0; quarter < 4; ++quarter) {
                bool letters = false;
                for (int i = 0; i <= 8 && !letters; ++i) {
                    const double t = (quarter + i / 8.0) / 4.0;
                    const double topX = b[0].x + t * (b[1].x - b[0].x);
                    const double topY = b[0].y + t * (b[1].y - b[0].y);
                    const double bottomX = b[3].x + t * (b[2].x - b[3].x);
                    const double bottomY = b[3].y + t * (b[2].y - b[3].y);
                    for (int j = 2; j <= 8 && !letters; ++j) {
                        letters = dark(topX + j / 10.0 * (bottomX - topX),
                                       topY + j / 10.0 * (bottomY - topY));
                    }
                }
                EXPECT_TRUE(letters) << text << ", quarter " << quarter;
            }
        }
        EXPECT_GE(names, 3);
    }
}

// The landmark models (the casino's block on its square) are painted for
// daylight: by night they are dimmed with the other buildings instead of
// keeping their light walls among the dark ones.
TEST_F(MonacoMapTest, LandmarkModelsAreDimmedByNight) {
    MapSetRenderOptions options = Options(7.4283, 43.7393, 60);
    options.tilt = 45;
    options.night = true;
    MapSetFrame frame;
    std::string error;
    ASSERT_TRUE(frame.Open(options, error)) << error;
    frame.Draw();
    const Surface& picture = frame.Picture();
    // Light pixels: the names and icons only, not a block of walls.
    const int light = CountPixels(picture, [](int32_t, int32_t, uint32_t p) {
        return (p & 0xFF) > 0xC0 && (p >> 8 & 0xFF) > 0xB0 && (p >> 16 & 0xFF) > 0xA0;
    });
    EXPECT_LT(light, picture.width * picture.height / 30);
}

TEST_F(MonacoMapTest, LabelsOfTheTiltedMapStayOnTheirRoadsFromFrameToFrame) {
    MapSetRenderOptions options = Options(7.4246, 43.7384, 200);
    options.tilt = 50;
    MapSetFrame frame;
    std::string error;
    ASSERT_TRUE(frame.Open(options, error)) << error;
    frame.Draw();
    std::map<std::string, std::pair<int32_t, int32_t>> first;
    for (const auto& [text, label] : frame.Renderer().Placer().Placed()) {
        first[text] = {label.x, label.y};
    }
    ASSERT_GE(first.size(), 5u);
    frame.Draw();
    int compared = 0;
    for (const auto& [text, label] : frame.Renderer().Placer().Placed()) {
        const auto it = first.find(text);
        if (it == first.end()) continue;
        ++compared;
        EXPECT_LE(std::abs(label.x - it->second.first), 3) << text;
        EXPECT_LE(std::abs(label.y - it->second.second), 3) << text;
    }
    EXPECT_GE(compared, 5);
}

}  // namespace
