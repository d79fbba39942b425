#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/StringStream.h"
#include "graphics/Bitmap.h"
#include "graphics/DrawerAA.h"
#include "graphics/FontEngine.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ImageWriters.h"
#include "graphics/Pen.h"
#include "graphics/RasterTarget.h"
#include "graphics/Surface.h"
#include "mapdata/Geometry.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/LabelStyle.h"
#include "mapdata/PartStyleTable.h"
#include "maprender/LabelPlacer.h"
#include "maprender/LabelQueue.h"
#include "maprender/LabelRenderer.h"
#include "maprender/ShiftView.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kPaper = 0xFFE8F0F4;  // 0xAABBGGRR
constexpr char kFace[] = "Bitstream Vera Sans";

// Whether (x, y) lies inside the convex box p0..p3 (either winding).
bool Inside(const LabelPoint* box, int32_t x, int32_t y) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const LabelPoint a = box[i], b = box[i + 1];
        const int64_t cross = int64_t{b.x - a.x} * (y - a.y) - int64_t{b.y - a.y} * (x - a.x);
        if (cross == 0) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

// One road (a polyline in screen pixels, map units equal) and its name.
struct Road {
    const char* name;
    const LabelStyle* style;
    std::vector<LabelPoint> points;
};

// A small map of named roads placed and drawn by the label pipeline into a
// 640 x 480 surface: horizontal, turned, vertical, halo, rectangle, bold and
// composite labels, and two names that have no room left.
class LabelSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        LinkHostFile(root_, "\\fonts\\Vera.ttf", VeraFile("Vera.ttf"));
        LinkHostFile(root_, "\\fonts\\VeraBd.ttf", VeraFile("VeraBd.ttf"));
        ASSERT_GE(fonts_.ScanFonts("\\fonts\\"), 1);
        fonts_.SetPixelSizeMode(true);
        for (LabelStyle* s : {&plain_, &turned_, &halo_, &boxed_, &bold_}) {
            s->SetFontFace(kFace);
            s->fontSize = 15;
            s->fontColour = 0x00202020;
        }
        turned_.rotated = true;
        halo_.effect = LabelStyle::kHalo;
        halo_.haloColour = 0x00FFFFFF;
        halo_.fontColour = 0x00603000;
        halo_.rotated = true;
        boxed_.effect = LabelStyle::kRectangle;
        boxed_.rectangleColour = 0x0080E0FF;
        boxed_.haloColour = 0x00305070;
        bold_.bold = true;
        bold_.fontSize = 17;
        PartStyle motorway, european;
        for (PartStyle* p : {&motorway, &european}) {
            p->SetFont(kFace);
            p->fontSize = 13;
            p->kind = PartStyle::kRectangle;
            p->fontColour = 0x00FFFFFF;
            p->boxBorderColour = 0x00FFFFFF;
        }
        motorway.boxColour = 0x00A04010;
        european.boxColour = 0x00208020;
        parts_.Add(1, motorway);
        parts_.Add(2, european);
    }

    void Queue(const Road& road, int64_t id) {
        auto g = std::make_unique<PolylineGeometry>();
        for (const LabelPoint& p : road.points) g->AppendPoint(p.x, p.y);
        LabelRequest r;
        r.text = road.name;
        r.layer = reinterpret_cast<const MapLayer*>(&queue_);
        r.priority = static_cast<int32_t>(id);
        r.labelId = id;
        r.objectId = id;
        r.style = road.style;
        r.geometry = g.get();
        LabelSegmentOf(*g, r.world);
        if (IsCompositeLabel(road.name)) {
            // The widest part and the summed part heights.
            r.composite = true;
            r.partStyles = &parts_;
            LabelPartReader reader(road.name);
            while (reader.Next()) {
                int32_t w = 0, h = 0;
                renderer_.MeasurePart(reader.Name(), *parts_.Get(reader.Code()), w, h);
                r.textWidth = std::max(r.textWidth, w);
                r.textHeight += h;
            }
        } else {
            renderer_.MeasureLabel(road.name, *road.style, r.textWidth, r.textHeight,
                                   r.textDescent);
        }
        queue_.Add(r);
        geometries_.push_back(std::move(g));
    }

    TempDeviceRoot root_;
    FontEngine fonts_{true};
    LabelRenderer renderer_{fonts_};
    LabelStyle plain_, turned_, halo_, boxed_, bold_;
    PartStyleTable parts_;
    LabelQueue queue_;
    std::vector<std::unique_ptr<Geometry>> geometries_;
};

TEST_F(LabelSceneTest, APlacedSetIsDrawnWithoutOverlapsAndSavedForReview) {
    const std::vector<Road> roads = {
        {"Market Street", &plain_, {{60, 80}, {180, 80}, {300, 80}}},
        {"Crowded Lane", &plain_, {{150, 84}, {230, 84}}},  // on Market Street's place
        {"River Road", &turned_, {{340, 60}, {420, 106}, {500, 152}}},
        {"North Avenue", &turned_, {{600, 60}, {600, 200}, {600, 300}}},
        {"Old Town", &halo_, {{80, 260}, {200, 200}}},
        {"Station", &boxed_, {{320, 250}, {320, 250}}},
        {"Harbour", &bold_, {{100, 400}, {260, 400}}},
        {"~1_A4*2_E40", &plain_, {{460, 380}, {460, 380}}},
        {"Quay", &plain_, {{455, 395}, {475, 395}}},  // inside the composite's quad
    };
    for (size_t i = 0; i < roads.size(); ++i) Queue(roads[i], static_cast<int64_t>(i + 1));

    Surface surface(kWidth, kHeight);
    ASSERT_NE(surface.Pixels(), nullptr);
    std::fill(surface.Pixels(), surface.Pixels() + kWidth * kHeight, kPaper);
    std::unique_ptr<RasterTarget> target = MakeRasterTarget(surface);
    DrawerAA roadsDrawer;
    roadsDrawer.AttachSurface(target.get());
    Pen pen;
    pen.colour = 0x00A0A0A0;
    for (const Road& road : roads) {
        for (size_t i = 1; i < road.points.size(); ++i) {
            roadsDrawer.DrawLine(road.points[i - 1].x, road.points[i - 1].y, road.points[i].x,
                                 road.points[i].y, pen);
        }
    }

    ShiftView view(kWidth, kHeight);
    LabelPlacer placer(&view, &queue_, 40);
    placer.OnFrameStart();
    placer.Update(false);
    std::vector<std::string> placed;
    for (const auto& [text, label] : placer.Placed()) placed.push_back(text);
    EXPECT_EQ(placed,
              (std::vector<std::string>{"Harbour", "Market Street", "North Avenue", "Old Town",
                                        "River Road", "Station", "~1_A4*2_E40"}));

    // No pixel lies in two placed boxes.
    std::vector<uint8_t> cover(static_cast<size_t>(kWidth) * kHeight, 0);
    for (const auto& [text, label] : placer.Placed()) {
        SCOPED_TRACE(text);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                if (!Inside(label.box, x, y)) continue;
                ASSERT_EQ(cover[static_cast<size_t>(y * kWidth + x)]++, 0) << x << "," << y;
            }
        }
    }

    renderer_.SetTarget(surface);
    renderer_.BeginFrame();
    for (const auto& [text, label] : placer.Placed()) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(renderer_.DrawLabel(label));
    }
    renderer_.EndFrame();
    for (const auto& [text, label] : placer.Placed()) {
        SCOPED_TRACE(text);
        int32_t ink = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t p = surface.Pixels()[y * kWidth + x];
                ink += Inside(label.box, x, y) && p != kPaper && (p & 0xFFFFFF) != 0xA0A0A0;
            }
        }
        EXPECT_GT(ink, 20);
    }

    // The picture survives the PNG round trip and is left for review.
    Bitmap bitmap(kWidth, kHeight, surface.pixels, 0, kBitmapOrdinary, false);
    StringStream png(true);
    WritePng(bitmap, png, "Label scene");
    StringStream in(false);
    in.SetText(png.Text());
    uint32_t* decoded = nullptr;
    int32_t w = 0, h = 0, depth = 0;
    ASSERT_EQ(DecodePngPixels(in, decoded, w, h, depth), 1);
    const std::unique_ptr<uint32_t[]> owned(decoded);
    ASSERT_EQ(w * h, kWidth * kHeight);
    for (int32_t i = 0; i < kWidth * kHeight; ++i) {
        ASSERT_EQ(decoded[i] & 0xFFFFFF, surface.Pixels()[i] & 0xFFFFFF) << i;
    }
    const std::string out = std::string(TROVIKA_BINARY_DIR) + "/tests/label-scene.png";
    std::ofstream(out, std::ios::binary) << png.Text();
}

}  // namespace
