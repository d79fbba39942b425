/*
 * Sets up a fixed list of roads with their label styles, and offers it in two independent ways.
 * DrawRoads paints the lines under the labels; Queue measures each name and turns it into a label
 * request. The requests point into the scene's styles, part table and geometries, so the scene
 * must outlive their use.
 */
#include "tools/LabelScene.h"

#include <algorithm>

#include "graphics/DrawerAA.h"
#include "graphics/Pen.h"
#include "graphics/RasterTarget.h"
#include "graphics/Surface.h"
#include "mapdata/Geometry.h"
#include "mapdata/LabelPartReader.h"
#include "maprender/LabelQueue.h"
#include "maprender/LabelRenderer.h"

LabelScene::LabelScene() {
    // Common values come first, and the lines below override them per style.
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
    // Road-number plates: motorways white on blue, European roads on green.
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
    // The keys 1 and 2 are the codes used in the composite name "~1_A4*2_E40" below.
    parts_.Add(1, motorway);
    parts_.Add(2, european);
    // Each road keeps a pointer to a style member of this object, which a copied scene would leave
    // pointing at the original.
    roads_ = {
        {"Market Street", &plain_, {{60, 80}, {180, 80}, {300, 80}}},
        {"Crowded Lane", &plain_, {{150, 84}, {230, 84}}},  // on Market Street's place
        {"River Road", &turned_, {{340, 60}, {420, 106}, {500, 152}}},
        {"North Avenue", &turned_, {{600, 60}, {600, 200}, {600, 300}}},
        {"Old Town", &halo_, {{80, 260}, {200, 200}}},
        {"Station", &boxed_, {{320, 250}}},
        {"Harbour", &bold_, {{100, 400}, {260, 400}}},
        {"~1_A4*2_E40", &plain_, {{460, 380}}},
        {"Quay", &plain_, {{455, 395}, {475, 395}}},  // inside the composite label's area
    };
}

// Defined here because destroying geometries_ needs the complete Geometry type, which the header
// only declares.
LabelScene::~LabelScene() = default;

void LabelScene::DrawRoads(Surface& surface) const {
    std::fill(surface.Pixels(), surface.Pixels() + surface.width * surface.height, kPaper);
    std::unique_ptr<RasterTarget> target = MakeRasterTarget(surface);
    DrawerAA drawer;
    drawer.AttachSurface(target.get());
    Pen pen;
    pen.colour = kRoadColour;
    for (const Road& road : roads_) {
        // Starts at the second point, so a road with a single point, such as "Station", draws no
        // line.
        for (size_t i = 1; i < road.points.size(); ++i) {
            drawer.DrawLine(road.points[i - 1].x, road.points[i - 1].y, road.points[i].x,
                            road.points[i].y, pen);
        }
    }
    drawer.AttachSurface(nullptr);
}

void LabelScene::Queue(LabelQueue& queue, LabelRenderer& renderer) {
    for (size_t i = 0; i < roads_.size(); ++i) {
        const Road& road = roads_[i];
        auto line = std::make_unique<PolylineGeometry>();
        for (const LabelPoint& p : road.points) line->AppendPoint(p.x, p.y);
        LabelRequest r;
        r.text = road.name;
        // The scene's address stands in as the layer's identity; there is no MapLayer behind it,
        // so it must not be dereferenced.
        r.layer = reinterpret_cast<const MapLayer*>(this);
        // Priority follows the list order from 0, so "Market Street" has 0 and "Crowded Lane" 1.
        // Label ids start at 1.
        r.priority = static_cast<int32_t>(i);
        r.labelId = static_cast<int64_t>(i) + 1;
        r.objectId = r.labelId;
        r.style = road.style;
        r.geometry = line.get();
        LabelSegmentOf(*line, r.world);
        if (IsCompositeLabel(road.name)) {
            r.composite = true;
            r.partStyles = &parts_;
            LabelPartReader reader(road.name);
            while (reader.Next()) {
                int32_t w = 0, h = 0;
                // Get's result is dereferenced directly, so every code used in a composite name
                // must have been added to parts_ in the constructor.
                renderer.MeasurePart(reader.Name(), *parts_.Get(reader.Code()), w, h);
                r.textWidth = std::max(r.textWidth, w);
                r.textHeight += h;
            }
        } else {
            renderer.MeasureLabel(road.name, *road.style, r.textWidth, r.textHeight, r.textDescent);
        }
        queue.Add(r);
        // Moving the unique_ptr does not move the geometry, so the pointer in the request stays
        // valid even when the vector grows. Repeated calls add to the list and keep the earlier
        // geometries alive.
        geometries_.push_back(std::move(line));
    }
}
