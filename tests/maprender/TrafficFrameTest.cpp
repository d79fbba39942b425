// One frame of the map renderer with the traffic-jam layer as its traffic
// source: an event marks one road, the event store gives another traffic
// segments. The picture is left for review as traffic-frame.png.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/StringStream.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/ImageWriters.h"
#include "graphics/Surface.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/StyleMappingTable.h"
#include "mapdata/StyleTable.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/MapRenderer.h"
#include "maprender/TrafficJamLayer.h"
#include "maprender/ViewTransform2D.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "support/TestPaths.h"

namespace {

constexpr int32_t kWidth = 200, kHeight = 120;
// Ties the mapping rule for the roads to the style entry that holds their colour and width.
constexpr int32_t kRoadStyle = 3;
// The colours in this group all differ, so counting the pixels of one exact value tells the
// strokes apart.
constexpr uint32_t kBack = 0x00F0F0F0;
constexpr uint32_t kRoadColour = 0x00A0A0A0;
constexpr uint32_t kMarkedColour = 0x00FF00FF;
// The style set's traffic colours (0x00BBGGRR): medium, upper medium, heavy.
constexpr uint32_t kMedium = 0x0000C0FF;
constexpr uint32_t kUpperMedium = 0x000060FF;
constexpr uint32_t kHeavy = 0x000000C0;

// Road 1 is listed by an event; road 2 carries heavy traffic on its left
// and upper-medium on its right over its middle half.
class OneJamEngine : public TrafficEngineFactory {
public:
    // Keeps a flag and runs no thread, so the frame does not depend on timing.
    class Worker : public TrafficWorkerControl {
    public:
        bool IsRunning() override { return running; }
        bool Start() override { return running = true; }
        void StopAndJoin() override { running = false; }
        bool running = false;
    };
    // Answers from constants. ListsRoad picks road 1 and FindSegments picks road 2, so the two
    // effects appear on different roads and can be checked separately.
    class Events : public TrafficEventStore {
    public:
        int Query(const Rect&, ObjectCollector&) override { return 0; }
        bool FindEvent(int64_t, TrafficEventData&) override { return false; }
        void ReleaseData() override {}
        void LoadData() override {}
        void SetDate(int32_t, int32_t, int32_t, int32_t) override {}
        bool ListsRoad(int64_t roadId) override { return roadId == 1; }
        bool SetEventTime(int64_t, const TrafficEventTime&) override { return false; }
        int32_t SlotMinutes() const override { return 15; }
        void SetTimeSlot(uint8_t, uint8_t) override {}
        bool HasTrafficForLayer(int32_t) override { return true; }
        int PrepareArea(const Rect&, int32_t) override { return 0; }
        // Hands out a pointer into this store, so the entries are valid while the store lives.
        // Roads other than 2 leave the table untouched.
        bool FindSegments(int64_t roadId, TrafficSegmentTable& table) override {
            if (roadId != 2) return false;
            table.count = 1;
            table.entries = segments_;
            return true;
        }
        void RemoveEvent(int64_t) override {}
        void Reload() override {}
        void Refresh() override {}
        DateTime GetDate() override { return DateTime(); }
        int32_t GetState() override { return 0; }

    private:
        // Left heavy (3), right upper medium (2): the code's two 2-bit fields.
        uint8_t segments_[3] = {64, 192, 3 << 2 | 2};
    };

    std::unique_ptr<TrafficWorkerControl> CreateWorker() override {
        return std::make_unique<Worker>();
    }
    std::unique_ptr<TrafficEventStore> CreateEventStore(TrafficWorkerControl&,
                                                        TrafficSharedTable&) override {
        return std::make_unique<Events>();
    }
    std::unique_ptr<BlockadeStore> CreateBlockadeStore(TrafficSharedTable&, const std::string&,
                                                       int32_t) override {
        // With no blockade store, the layer has to work from the event store alone.
        return nullptr;
    }
};

// Pixels of the colour in the rectangle (inclusive).
int CountColour(const Surface& s, uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The mask drops the top byte of a pixel, and s.width serves as the row stride. The rectangle
    // is not clipped, so callers must keep it inside the surface.
    int n = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) n += (s.Pixels()[y * s.width + x] & 0xFFFFFF) == colour;
    }
    return n;
}

// Builds a one-layer map with two horizontal roads, draws a single frame and counts pixels of
// exact colours in chosen rectangles. The order matters: styles and map come first, then the
// renderer with its centre and scale, and the roads last, because their coordinates are worked out
// from the finished view.
TEST(TrafficFrameTest, MarkedRoadAndTrafficStripesAreDrawnAndSavedForReview) {
    StyleTable styles;
    GeometryStyle road;
    road.line.colour = static_cast<int32_t>(kRoadColour);
    road.line.penWidth = 8;
    styles.AddStyle(kRoadStyle, road, LabelStyle());
    // Sets just the colour; the pen width stays at the style's default.
    GeometryStyle marked;
    marked.line.colour = static_cast<int32_t>(kMarkedColour);
    styles.AddStyle(MapRenderer::kMarkedRoadStyle, marked, LabelStyle());
    styles.backColour = static_cast<int32_t>(kBack);
    styles.mediumTrafficColour = static_cast<int32_t>(kMedium);
    styles.upperMediumTrafficColour = static_cast<int32_t>(kUpperMedium);
    styles.heavyTrafficColour = static_cast<int32_t>(kHeavy);

    // The context below holds pointers to these locals, so they are declared before the renderer
    // and outlive it.
    Canvas canvas;
    ViewTransform2D view;
    GeometryTransformer transformer{&view};
    Surface picture{kWidth, kHeight};
    Surface target{kWidth, kHeight};
    RenderContext context{&canvas, nullptr, &transformer, &picture};

    auto map = std::make_unique<MapLayerSet>(new UnitCoordinateSystem(100000));
    auto* table = new LayerTable();
    auto info = std::make_unique<LayerInfo>();
    info->name = "drogi_wszystkie";
    // The range given to key 1 runs from 0 to 1000000 and so includes the scale of 100 used for
    // the frame.
    auto zooms = std::make_unique<ZoomRangeMap>();
    (*zooms)[1] = ZoomRange{0, 1000000};
    // The copy has to be made before the next line moves zooms away and leaves it null.
    info->SetLabelZoomRanges(std::make_unique<ZoomRangeMap>(*zooms));
    info->SetObjectZoomRanges(std::move(zooms));
    auto mappings = std::make_unique<StyleMappingTable>();
    mappings->AddRule(1, 1, kRoadStyle, true, true, false, -1);
    info->SetStyleMappings(std::move(mappings));
    table->Add(std::move(info));
    map->SetLayerTable(table);
    auto* roads = new fake::Layer({"id_nazwy", "kierunek", "podtyp"});
    roads->SetCoordinateSystem(map->GetCoordinateSystem());
    map->AddLayer(roads, 0);

    OneJamEngine engine;
    TrafficJamLayer traffic(&engine, "", 200);
    // The leading 1 turns traffic on; with 0 there the layer reports no traffic and finds no
    // segments.
    traffic.SetOptions(1, 0, 0, 0);
    MapRenderer renderer(&context, map.get(), nullptr, nullptr, 40);
    renderer.SetStyleTables(&styles, nullptr);
    renderer.SetScreenSize(kWidth, kHeight);
    renderer.SetCentreAndScale(7.42, 43.73, 100);
    renderer.SetTrafficSource(&traffic);
    view.SetCoordinateSystem(map->GetCoordinateSystem());
    // The roads are placed by screen pixels, on rows 40 and 80 from x = 10 to 190, and turned back
    // into map units. This needs the centre, scale and coordinate system set above, and it lets
    // the checks below use plain pixel rectangles.
    for (auto [id, y] : {std::pair{int64_t{1}, 40}, std::pair{int64_t{2}, 80}}) {
        fake::Object o;
        o.id = id;
        o.kind = 1;
        o.shape = kGeometryPolyline;
        for (int32_t sx : {10, kWidth - 10}) {
            int32_t x = 0, wy = 0;
            view.ScreenToWorld(sx, y, x, wy);
            o.points.push_back(x);
            o.points.push_back(wy);
        }
        roads->Add(o);
    }
    ASSERT_EQ(renderer.Draw(target), 0);

    // Road 1 in style 16's line colour, none of it in the road colour.
    EXPECT_GT(CountColour(target, kMarkedColour, 20, 34, kWidth - 20, 46), 100);
    // Rows 30 to 50 surround road 1 on row 40. Road 2 on row 80 is well outside, so its own road
    // colour does not disturb the count.
    EXPECT_EQ(CountColour(target, kRoadColour, 0, 30, kWidth - 1, 50), 0);
    // Road 2: stripes of the traffic colours beside its middle half only.
    const int32_t third = kWidth / 4 + 10, end = kWidth * 3 / 4 - 10;
    EXPECT_GT(CountColour(target, kHeavy, third, 70, end, 90), 20);
    EXPECT_GT(CountColour(target, kUpperMedium, third, 70, end, 90), 20);
    EXPECT_EQ(CountColour(target, kHeavy, 0, 70, kWidth / 4 - 10, 90), 0);
    // The segment's two codes are heavy and upper medium, so the medium colour must be absent from
    // the whole picture.
    EXPECT_EQ(CountColour(target, kMedium, 0, 0, kWidth - 1, kHeight - 1), 0);
    // Before the stretch with traffic, road 2 must still show its ordinary colour.
    EXPECT_GT(CountColour(target, kRoadColour, 12, 70, kWidth / 4 - 10, 90), 20);

    // A failed EXPECT does not end the test, so the picture is written even when a count above was
    // wrong. Its contents are not compared with anything.
    Bitmap bitmap(kWidth, kHeight, target.pixels, 0, kBitmapOrdinary, false);
    StringStream png(true);
    WritePng(bitmap, png, "Traffic frame");
    const std::string out = std::string(BinaryDir()) + "/tests/traffic-frame.png";
    std::ofstream(out, std::ios::binary) << png.Text();
}

}  // namespace
