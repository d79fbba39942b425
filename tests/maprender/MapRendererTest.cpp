/*
 * Checks the map renderer from collecting objects to copying out the picture, with no real
 * rasteriser, font or map data. Build turns layer specs into a map set and makes a renderer for
 * it, Draw runs one frame with a cleared log, and the tests then count the logged drawer calls by
 * colour, which tells the styles apart. The map set owns the layers given to Build, but tests keep
 * their pointers to change them between frames or to read their counters; the next Build replaces
 * the set and ends them. Some tests run the collecting steps by hand and read the records before
 * EndFrame empties them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/Canvas.h"
#include "graphics/Drawer.h"
#include "graphics/PointList.h"
#include "graphics/Surface.h"
#include "mapdata/Geodesic.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/StyleTable.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/LabelPlacer.h"
#include "maprender/LabelQueue.h"
#include "maprender/LabelRenderer.h"
#include "maprender/LabelTextCache.h"
#include "maprender/MapRenderer.h"
#include "maprender/TrafficSource.h"
#include "maprender/ViewTransform2D.h"
#include "tests/mapdata/FakeMapLayers.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;
constexpr uint32_t kBack = 0x00F0F0F0;
constexpr int32_t kRoadStyle = 1, kAreaStyle = 2, kEmptyStyle = 3, kThinRoadStyle = 4;
// The colours differ from each other, so a call's colour shows which style was applied.
constexpr uint32_t kRoadColour = 0x000000FF, kMarkedColour = 0x0000FF00, kAreaColour = 0x00FF0000;
constexpr uint32_t kThinColour = 0x00123456;

// Every drawer call with the colour it draws in.
struct Call {
    std::string op;
    // Stays 0 for bitmaps, rectangles and circle outlines, which are logged without a colour, so
    // CallsIn(0) counts those too.
    uint32_t colour = 0;
    bool arrows = false;
    uint32_t depth = 0;
};

class RecordingDrawer : public Drawer {
public:
    // The log belongs to the fixture and is shared by the canvas's four drawers, so its entries
    // stand in call order across all of them.
    explicit RecordingDrawer(std::vector<Call>* log) : log_(log) {}
    void AttachSurface(RasterTarget*) override {}
    void Clear(uint32_t colour) override { log_->push_back({"clear", colour}); }
    void DrawLineStrip(const PointList&, const LineWidths&, const Pen& pen) override {
        log_->push_back({"strip", pen.colour, pen.directionArrows, pen.depth});
    }
    void DrawPolyline(const PointList&, const Pen& pen, int32_t, const int32_t*) override {
        log_->push_back({"polyline", pen.colour, pen.directionArrows, pen.depth});
    }
    void DrawSegment(int32_t, int32_t, int32_t, int32_t, const Pen& pen) override {
        log_->push_back({"segment", pen.colour, pen.directionArrows, pen.depth});
    }
    bool FillPolygon(const PointListSet&, const FillStyle& style, int32_t,
                     const int32_t*) override {
        log_->push_back({"fill", style.fillColour, false, style.depth});
        return true;
    }
    void FillPolygonLessEqual(const PointListSet& set, const FillStyle& style) override {
        // Logged as an ordinary fill, so a count by colour does not depend on which of the two
        // fill calls was used.
        FillPolygon(set, style, 0, nullptr);
    }
    void DrawBitmap(int32_t, int32_t, const ImageView*) override { log_->push_back({"bitmap"}); }
    void FillCircle(int32_t, int32_t, int32_t, const FillStyle& style) override {
        log_->push_back({"circle", style.fillColour});
    }
    void DrawCircle(int32_t, int32_t, int32_t, const uint32_t*) override {
        log_->push_back({"circle"});
    }
    void FillRect(int32_t, int32_t, int32_t, int32_t, const uint32_t*) override {
        log_->push_back({"rect"});
    }
    void DrawRect(int32_t, int32_t, int32_t, int32_t, const uint32_t*) override {
        log_->push_back({"rect"});
    }

private:
    std::vector<Call>* log_;
};

// Records the icon ids asked for; answers those in `present`.
class FakeIcons : public IconSource {
public:
    const Surface* IconFor(int32_t id) override {
        // Noted before the answer is known, so ids without an icon are in the list too.
        asked.push_back(id);
        return present.count(id) != 0 ? &icon : nullptr;
    }
    std::set<int32_t> present;
    std::vector<int32_t> asked;
    Surface icon{3, 3};
};

// Texts "name <label id>" of width 40, without a font.
class FakeTexts : public LabelTextCache {
public:
    bool MeasurePart(std::string_view, const PartStyle&, int32_t& w, int32_t& h) override {
        w = 10;
        h = 8;
        return true;
    }

protected:
    void Load(const LabelTextKey& key, LabelText& entry) override {
        entry.text = "name " + std::to_string(key.labelId);
        // Each label gets the same size, so its name has no influence on whether it fits. A road
        // made by the fixture is 56 pixels long, against a label width of 40.
        entry.width = 40;
        entry.height = 10;
        entry.descent = -2;
    }
};

// Accepts each label it is given, so drawn is the number that got as far as the drawing step.
class CountingLabels : public LabelRenderer {
public:
    void SetTarget(Surface&) override {}
    void BeginFrame() override {}
    bool DrawLabel(const LabelCandidate&) override {
        ++drawn;
        return true;
    }
    void EndFrame() override {}
    int drawn = 0;
};

// Writes one entry per callback, so the list shows both which hooks ran and in what order.
class FakeOverlay : public MapOverlay {
public:
    explicit FakeOverlay(std::vector<std::string>* log) : log_(log) {}
    void OnFrameStart() override { log_->push_back("start"); }
    void DrawOnMapImage() override { log_->push_back("image"); }
    void OnRedrawStart() override { log_->push_back("redraw"); }
    void OnRedrawEnd() override { log_->push_back("redraw end"); }
    void DrawOnScreen() override { log_->push_back("screen"); }

private:
    std::vector<std::string>* log_;
};

// A map layer answering a chosen query result; ids in `broken` cannot be made.
class Layer : public fake::Layer {
public:
    using fake::Layer::Layer;
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override {
        // The base still collects the objects; its answer is then replaced by the chosen one. A
        // test can so pair found objects with a result of 1 or -1.
        fake::Layer::Query(area, collector, filter, async);
        return result;
    }
    MapObject* CreateObject(int64_t id) override {
        // Counts the attempt, including those for ids that cannot be made.
        ++created;
        return broken.count(id) != 0 ? nullptr : fake::Layer::CreateObject(id);
    }
    int result = 0;
    std::set<int64_t> broken;
    int created = 0;
};

// An overlay layer of one line in a fixed style.
class OverlayLayer : public MapLayer {
public:
    int Query(const Rect*, ObjectCollector* collector, QueryFilter*, int) override {
        ++queries;
        // The area asked for is ignored and the box covers nearly the whole int32 range, so the
        // one object is reported wherever the view stands.
        Rect all{-2000000000, -2000000000, 2000000000, 2000000000};
        collector->Add(&all, 1, 0);
        return 0;
    }
    MapObject* CreateObject(int64_t) override {
        // The points are read at each call, so a test has to set them before it draws.
        fake::Object o;
        o.shape = kGeometryPolyline;
        o.points = line;
        return new fake::FakeObject(o);
    }
    AttributeSchema* GetSchema() override { return nullptr; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return true; }
    // One style for all kinds. It lives in the layer, so a test may change it between frames.
    const GeometryStyle* GetStyle(int32_t) override { return &style; }
    GeometryStyle style;
    std::vector<int32_t> line;
    int queries = 0;
};

// Traffic is on for each layer but offers no segments; only the ids in marked have an event.
// Merely being on already keeps the building layer out of a frame.
class MarkingTraffic : public TrafficSource {
public:
    bool IsOn() const override { return true; }
    bool HasTrafficForLayer(int32_t) override { return true; }
    void PrepareArea(const Rect&, int32_t) override {}
    bool FindSegments(int64_t, TrafficSegmentTable&) override { return false; }
    bool HasEvent(int64_t id) override { return marked.count(id) != 0; }
    std::set<int64_t> marked;
};

// The order matters, because the tests fill attributes by index: 0 is the label id, 1 the
// direction, 2 the subtype.
const std::vector<std::string> kRoadColumns = {"id_nazwy", "kierunek", "podtyp"};
// By index again: 1 is the category, 2 the first brand and 3 the second.
const std::vector<std::string> kPoiColumns = {"id_nazwy", "id_podkategorii_POI", "id_brand",
                                              "id_brand2"};

struct LayerSpec {
    std::string name;
    Layer* layer;
    std::map<int32_t, int32_t> styleByKind;  // kind -> style id
    // A layer with this off is left out of a frame in simple mode.
    bool fmVisible = false;
    // Used for objects and labels alike. The default takes in the scales these tests use, while
    // {0, 10} shuts a layer out at scale 100.
    ZoomRange zoom{0, 1000000};
    bool depthTest = true;
};

class MapRendererTest : public ::testing::Test {
protected:
    MapRendererTest() {
        GeometryStyle road;
        road.line.colour = kRoadColour;
        road.line.penWidth = 3;
        styles.AddStyle(kRoadStyle, road, LabelStyle());
        GeometryStyle area;
        area.regionColour = kAreaColour;
        styles.AddStyle(kAreaStyle, area, LabelStyle());
        GeometryStyle empty;  // a black region only: no line, no border, no bitmap
        empty.line.penWidth = 0;
        empty.border.penWidth = 0;
        styles.AddStyle(kEmptyStyle, empty, LabelStyle());
        GeometryStyle thin;
        thin.line.colour = kThinColour;
        thin.line.penWidth = 1;
        styles.AddStyle(kThinRoadStyle, thin, LabelStyle());
        GeometryStyle marked;
        marked.line.colour = kMarkedColour;
        // Filed under the renderer's own constant and reached through no kind rule: a road with a
        // traffic event is drawn in it.
        styles.AddStyle(MapRenderer::kMarkedRoadStyle, marked, LabelStyle());
        styles.backColour = kBack;
        canvas.SetIconSource(&icons);
        view.SetCoordinateSystem(&units);
        view.SetScreenSize(kWidth, kHeight);
        // MakeRenderer gives the renderer this same centre and size, so a pixel passed to At is
        // that pixel in the drawn frame.
        view.SetCentre(7.42, 43.73);
    }

    // The map point under a screen pixel at the view's current scale.
    std::vector<int32_t> At(std::vector<int32_t> screen) {
        // Set at each call, because a test may change the scale between cases, and points made at
        // the old one would land on other pixels.
        view.SetScale(scale);
        // The values are x, y pairs; an odd one at the end would be left unconverted.
        for (size_t i = 0; i + 1 < screen.size(); i += 2) {
            int32_t x = 0, y = 0;
            view.ScreenToWorld(screen[i], screen[i + 1], x, y);
            screen[i] = x;
            screen[i + 1] = y;
        }
        return screen;
    }

    // A level road from x 4 to x 60 at screen row y, inside the 64 pixel width. With the default
    // label id of 0 it asks for no label.
    fake::Object Road(int64_t id, int32_t y, int64_t labelId = 0, int32_t direction = 0,
                      int32_t subtype = 0, int32_t kind = 1) {
        fake::Object o;
        o.id = id;
        o.kind = kind;
        o.shape = kGeometryPolyline;
        o.points = At({4, y, 60, y});
        o.longs[0] = labelId;
        o.ints[1] = direction;
        o.ints[2] = subtype;
        return o;
    }

    // Makes one table entry per spec and then adds each layer under the same index, so that a
    // layer's name, zoom range and rules are those of its spec. Overlay layers must be set up
    // before this call, since MakeRenderer hands the list over at the end.
    void Build(std::vector<LayerSpec> specs) {
        map = std::make_unique<MapLayerSet>(new UnitCoordinateSystem(100000));
        auto* table = new LayerTable();
        for (const LayerSpec& spec : specs) {
            auto info = std::make_unique<LayerInfo>();
            info->name = spec.name;
            info->fmVisible = spec.fmVisible;
            auto zooms = std::make_unique<ZoomRangeMap>();
            (*zooms)[1] = spec.zoom;
            // The labels get a copy first, because the next line moves the map itself away.
            info->SetLabelZoomRanges(std::make_unique<ZoomRangeMap>(*zooms));
            info->SetObjectZoomRanges(std::move(zooms));
            auto mappings = std::make_unique<StyleMappingTable>();
            for (const auto& [kind, style] : spec.styleByKind) {
                mappings->AddRule(kind, 1, style, true, spec.depthTest, spec.fmVisible, -1);
            }
            info->SetStyleMappings(std::move(mappings));
            table->Add(std::move(info));
        }
        map->SetLayerTable(table);
        for (size_t i = 0; i < specs.size(); ++i) {
            // The set keeps the coordinate system and deletes it after its layers, so this
            // borrowed pointer outlasts them.
            specs[i].layer->SetCoordinateSystem(map->GetCoordinateSystem());
            map->AddLayer(specs[i].layer, static_cast<int32_t>(i));
        }
        MakeRenderer();
    }

    void MakeRenderer(int32_t maxPlaced = 40) {
        // The old renderer goes before the new one is made, so two never share the context, map
        // and overlays.
        renderer.reset();
        renderer =
            std::make_unique<MapRenderer>(&context, map.get(), overlays.get(), nullptr, maxPlaced);
        // A new renderer knows nothing of what was set on the last one. Styles, size and view are
        // given again here; simple mode, traffic, masks and overlays are left to the test, after
        // this call.
        renderer->SetStyleTables(&styles, nullptr);
        renderer->SetScreenSize(kWidth, kHeight);
        renderer->SetCentreAndScale(7.42, 43.73, scale);
    }

    // To be called after Build and before any other setting on the renderer. The label renderer is
    // put into the context first, then a new renderer is made, and the text cache goes to that
    // one.
    void WithLabels() {
        context.labelRenderer = &labels;
        MakeRenderer();
        renderer->SetLabelTextCache(std::make_unique<FakeTexts>());
    }

    int32_t Draw() {
        // Cleared for each frame, so counts refer to the last Draw alone.
        log.clear();
        return renderer->Draw(target);
    }

    // Both colour and arrow flag must match, so a one-way road drawn plain and then again with
    // arrows counts 1 for each flag. Clears are left out because they draw no object.
    int CallsIn(uint32_t colour, bool arrows = false) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const Call& c) {
            return c.op != "clear" && c.colour == colour && c.arrows == arrows;
        }));
    }

    // Read by both At and MakeRenderer. Set it before making objects, or their points and the view
    // will disagree.
    int32_t scale = 100;
    // Stands ahead of the canvas, whose drawers keep its address, so it is made before them and
    // destroyed after them.
    std::vector<Call> log;
    Canvas canvas{Canvas::Drawers{
        std::make_unique<RecordingDrawer>(&log), std::make_unique<RecordingDrawer>(&log),
        std::make_unique<RecordingDrawer>(&log), std::make_unique<RecordingDrawer>(&log)}};
    FakeIcons icons;
    UnitCoordinateSystem units{100000};
    ViewTransform2D view;
    GeometryTransformer transformer{&view};
    Surface surface{kWidth, kHeight};
    Surface target{kWidth, kHeight};
    CountingLabels labels;
    RenderContext context{&canvas, nullptr, &transformer, &surface};
    StyleTable styles;
    std::unique_ptr<MapLayerList> overlays;
    std::unique_ptr<MapLayerSet> map;
    // Last in the class and so destroyed first, while the map, overlays, styles and context it was
    // given still exist.
    std::unique_ptr<MapRenderer> renderer;
};

TEST_F(MapRendererTest, CallWithoutDirtyOnlyRunsTheOverlaysAndTheCopy) {
    auto* roads = new Layer(kRoadColumns);
    roads->Add(Road(1, 20));
    Build({{"drogi_wszystkie", roads, {{1, kRoadStyle}}}});
    std::vector<std::string> events;
    FakeOverlay overlay(&events);
    renderer->AddOverlay(&overlay);

    EXPECT_EQ(Draw(), 0);
    // The hooks of a fresh frame: the image hook runs inside the redraw pair, and the screen hook
    // follows once the redraw is over.
    EXPECT_EQ(events,
              (std::vector<std::string>{"start", "redraw", "image", "redraw end", "screen"}));
    EXPECT_EQ(roads->queries, 1);
    EXPECT_EQ(CallsIn(kRoadColour), 1);
    EXPECT_FALSE(renderer->IsDirty());

    // The kept picture is copied again, as it was drawn: what was laid over
    // it since (the overlays' last drawing) is not.
    const uint32_t drawn = target.Pixels()[5];
    // Flips the low 24 bits of one pixel, standing in for what the screen hook paints over the
    // picture. With the target's pixel zeroed as well, the old value can come back only if the
    // renderer kept it apart.
    surface.Pixels()[5] = drawn ^ 0x00FFFFFFu;
    target.Pixels()[5] = 0;
    events.clear();
    EXPECT_EQ(Draw(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "screen"}));
    EXPECT_EQ(roads->queries, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(target.Pixels()[5], drawn);
    EXPECT_TRUE(renderer->Records().empty());  // nothing of the frame survives
}

// A follower hands the view its position at every receiver update, also
// between fixes: only a view that then stands elsewhere than the last
// picture's draws afresh; one moved away and back keeps the picture.
TEST_F(MapRendererTest, OnlyAViewThatEndsElsewhereDrawsAfresh) {
    struct Case {
        const char* name;
        std::function<void(MapRenderer&)> move;
        bool fresh;
    };
    const Case cases[] = {
        {"the same centre", [](MapRenderer& r) { r.SetCentre(7.42, 43.73); }, false},
        {"the same centre and scale", [](MapRenderer& r) { r.SetCentreAndScale(7.42, 43.73, 100); },
         false},
        {"away and back",
         [](MapRenderer& r) {
             r.SetCentre(7.43, 43.74);
             r.SetScale(200);
             r.SetCentreAndScale(7.42, 43.73, 100);
         },
         false},
        {"a moved centre", [](MapRenderer& r) { r.SetCentre(7.4201, 43.73); }, true},
        {"a centre moved by a step", [](MapRenderer& r) { r.MoveCentre(0.0, 0.0001); }, true},
        {"another scale", [](MapRenderer& r) { r.SetScale(101); }, true},
        {"shifted down", [](MapRenderer& r) { r.ShiftCentreVertically(0.25f); }, true},
        {"the same centre, marked",
         [](MapRenderer& r) {
             r.SetCentre(7.42, 43.73);
             // The explicit mark outweighs the comparison of views, so that changed data can be
             // redrawn under a view that has not moved.
             r.MarkDirty();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* roads = new Layer(kRoadColumns);
        roads->Add(Road(1, 20));
        Build({{"drogi_wszystkie", roads, {{1, kRoadStyle}}}});
        EXPECT_EQ(Draw(), 0);
        // A new renderer's first frame is fresh, so a case ends at 2 if its move calls for another
        // and at 1 if not.
        ASSERT_EQ(renderer->FreshDraws(), 1);
        c.move(*renderer);
        // The flag is already right before Draw runs, so a caller can ask it whether a redraw is
        // due.
        EXPECT_EQ(renderer->IsDirty(), c.fresh);
        EXPECT_EQ(Draw(), 0);
        EXPECT_EQ(renderer->FreshDraws(), c.fresh ? 2 : 1);
        EXPECT_EQ(roads->queries, c.fresh ? 2 : 1);
        EXPECT_FALSE(renderer->IsDirty());
    }
}

// More layers than the records' arena block holds: the frame is refused
// with the renderer's code, nothing reaches the target, and a map that fits
// is drawn again afterwards.
TEST_F(MapRendererTest, AFrameThatOutgrowsTheFrameMemoryIsRefused) {
    std::vector<LayerSpec> specs;
    // One road per layer keeps the items few; it is the number of layer records that fills the
    // block.
    for (int i = 0; i < 2000; ++i) {
        auto* roads = new Layer(kRoadColumns);
        roads->Add(Road(i + 1, 20));
        specs.push_back({"drogi_wszystkie", roads, {{1, kRoadStyle}}});
    }
    Build(std::move(specs));
    std::vector<std::string> events;
    FakeOverlay overlay(&events);
    renderer->AddOverlay(&overlay);
    // A marker that the refused frame must leave standing.
    target.Pixels()[5] = 0xFF123456;
    EXPECT_EQ(Draw(), MapRenderer::kFrameRefused);
    EXPECT_EQ(target.Pixels()[5], 0xFF123456u);
    EXPECT_TRUE(renderer->IsDirty());
    EXPECT_TRUE(renderer->Records().empty());
    // The redraw hooks stay paired even when the frame is refused, so an overlay can close what it
    // opened. There is no picture, so neither the image nor the screen hook runs.
    EXPECT_EQ(events, (std::vector<std::string>{"start", "redraw", "redraw end"}));
    renderer->RemoveOverlay(&overlay);

    auto* roads = new Layer(kRoadColumns);
    roads->Add(Road(1, 20));
    Build({{"drogi_wszystkie", roads, {{1, kRoadStyle}}}});
    EXPECT_EQ(Draw(), 0);
    EXPECT_EQ(CallsIn(kRoadColour), 1);
}

TEST_F(MapRendererTest, QueryResultDecidesTheAnswerAndTheDirtyFlag) {
    struct Case {
        const char* name;
        int result;
        std::set<int64_t> broken;
        int32_t expected;
        bool dirty;
    };
    // A result of 1 is passed on to the caller, yet the frame counts as drawn. A result of -1, or
    // an object that cannot be made although the query gave 0, leaves the renderer dirty so that
    // the next Draw tries again.
    const Case cases[] = {
        {"complete", 0, {}, 0, false},
        {"still loading", 1, {}, 1, false},
        {"not ready", -1, {}, -1, true},
        {"object cannot be made", 0, {1}, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* roads = new Layer(kRoadColumns);
        roads->Add(Road(1, 20));
        roads->Add(Road(2, 30));
        roads->result = c.result;
        roads->broken = c.broken;
        // The last field is fmVisible; without it the layer would be passed over in simple mode
        // and its result would never be seen.
        Build({{"drogi_wszystkie", roads, {{1, kRoadStyle}}, true}});
        renderer->SetSimpleMode(true);
        EXPECT_EQ(Draw(), c.expected);
        EXPECT_EQ(renderer->IsDirty(), c.dirty);
        EXPECT_EQ(renderer->IsSimpleMode(), !c.dirty);  // a frame lacking data leaves it
        Draw();
        // A frame left dirty asks the layer again, which makes 2; a finished one is copied from
        // the kept picture and stays at 1.
        EXPECT_EQ(roads->queries, c.dirty ? 2 : 1);
    }
}

TEST_F(MapRendererTest, SimpleModeDrawsThePlainLayersAndEveryOverlayLayerOnce) {
    auto* roads = new Layer(kRoadColumns);
    // Label id 1, direction 1, subtype 2: in a full frame this road gets a name and arrows, as the
    // end of the test shows, so their absence before that is due to simple mode.
    roads->Add(Road(1, 20, 0x1, 1, 2));
    auto* areas = new Layer(kRoadColumns);
    areas->Add(Road(2, 30));
    auto* pois = new Layer(kPoiColumns);
    fake::Object poi;
    poi.id = 3;
    poi.points = At({30, 24});
    pois->Add(poi);
    overlays = std::make_unique<MapLayerList>();
    auto* route = new OverlayLayer();
    route->line = At({0, 20, 60, 20});  // along the road, whose name may lie on it
    route->style.line.colour = 0x00ABCDEF;
    route->style.line.penWidth = 6;
    route->style.regionColour = 0x00ABCDEF;  // the flat view draws the route as a band
    overlays->Add("navi_layer", route);
    Build({{"drogi_wszystkie", roads, {{1, kRoadStyle}}, true},
           {"water", areas, {{1, kAreaStyle}}, false},
           {"poi", pois, {{0, kRoadStyle}}, true}});
    WithLabels();
    // Has to follow WithLabels, which makes a new renderer and would lose the mode.
    renderer->SetSimpleMode(true);

    EXPECT_EQ(Draw(), 0);
    EXPECT_EQ(CallsIn(kRoadColour), 1);        // pass A only
    EXPECT_EQ(CallsIn(kRoadColour, true), 0);  // no one-way marks
    EXPECT_EQ(CallsIn(kAreaColour), 0);        // not drawn in simple mode
    EXPECT_EQ(areas->queries, 0);
    EXPECT_EQ(CallsIn(0x00ABCDEF), 1);  // overlay layer pass 0
    EXPECT_EQ(route->queries, 1);
    EXPECT_EQ(renderer->Queue().Count(), 0);  // no labels
    EXPECT_TRUE(icons.asked.empty());         // no POI pass

    renderer->SetSimpleMode(false);  // a full frame follows
    // Leaving simple mode is enough to make the renderer dirty; no MarkDirty is needed.
    EXPECT_TRUE(renderer->IsDirty());
    EXPECT_EQ(Draw(), 0);
    EXPECT_EQ(CallsIn(kRoadColour, true), 1);
    EXPECT_EQ(CallsIn(0x00ABCDEF), 2);  // passes 0 and 1
    EXPECT_EQ(renderer->Queue().Count(), 1);
    EXPECT_EQ(labels.drawn, 1);
}

TEST_F(MapRendererTest, CopyOutClipsToTheSmallerSurface) {
    Build({});
    EXPECT_EQ(Draw(), 0);  // the picture is the background
    struct Case {
        int32_t w, h;
    };
    // The sizes are 10 x 5, 64 x 5, 70 x 50 and 64 x 51 against a picture of 64 x 48: smaller both
    // ways, equal in width, larger both ways, and taller only.
    for (const Case& c :
         {Case{10, 5}, Case{kWidth, 5}, Case{kWidth + 6, kHeight + 2}, Case{kWidth, kHeight + 3}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Each pixel gets a value of its own, since x stays below 1000, so a copy that is off by a
        // row or a column is noticed.
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x)
                surface.Pixels()[y * kWidth + x] = uint32_t(y * 1000 + x);
        }
        Surface out(c.w, c.h);
        // Fills the pixels that the copy must not touch. In the 70 x 50 case columns 64 to 69 and
        // rows 48 and 49 have to keep this value.
        std::fill(out.Pixels(), out.Pixels() + c.w * c.h, 0xDEADBEEFu);
        // Nothing is dirty and no overlay is registered, so this call only copies the surface as
        // it was just filled.
        renderer->Draw(out);
        for (int32_t y = 0; y < c.h; ++y) {
            for (int32_t x = 0; x < c.w; ++x) {
                const uint32_t expected =
                    x < kWidth && y < kHeight ? uint32_t(y * 1000 + x) : 0xDEADBEEFu;
                ASSERT_EQ(out.Pixels()[y * c.w + x], expected) << x << "," << y;
            }
        }
    }
}

TEST_F(MapRendererTest, SettersKeepScaleMasksAndOverlays) {
    Build({});
    // Both setters raise a scale of zero or less to 1.
    for (int32_t bad : {0, -7}) {
        renderer->SetScale(bad);
        EXPECT_EQ(renderer->GetScale(), 1);
        renderer->SetCentreAndScale(7.42, 43.73, bad);
        EXPECT_EQ(renderer->GetScale(), 1);
    }
    // A layer without a mask of its own reads as having all bits set.
    EXPECT_EQ(renderer->GetLayerCategoryMask("water"), 0xFFFFFFFFu);
    renderer->SetLayerCategoryMask("water", 6);
    EXPECT_EQ(renderer->GetLayerCategoryMask("water"), 6u);

    std::vector<std::string> events;
    FakeOverlay twice(&events), other(&events);
    renderer->AddOverlay(&twice);
    renderer->AddOverlay(&other);
    renderer->AddOverlay(&twice);
    renderer->RemoveOverlay(&twice);
    Draw();
    // The one start comes from the other overlay. Had the second Add made another entry for the
    // first, that entry would have outlived the single removal and the count would be 2.
    EXPECT_EQ(std::count(events.begin(), events.end(), "start"), 1);
}

TEST_F(MapRendererTest, CollectionKeepsEmptyRecordsAndAppliesTheFilters) {
    auto* roads = new Layer(kRoadColumns);
    roads->Add(Road(1, 20));
    auto* far = new Layer(kRoadColumns);
    far->Add(Road(2, 20));
    auto* masked = new Layer(kRoadColumns);
    masked->Add(Road(3, 20));
    auto* buildings = new Layer(kRoadColumns);
    buildings->Add(Road(4, 20));
    MarkingTraffic traffic;
    // Each layer after the first fails one filter: rivers its zoom range of 0 to 10 at scale 100,
    // water the mask of 0 set below, b3d the traffic display.
    Build({{"drogi_wszystkie", roads, {{1, kRoadStyle}}},
           {"rivers", far, {{1, kRoadStyle}}, false, {0, 10}},
           {"water", masked, {{1, kAreaStyle}}},
           {"b3d", buildings, {{1, kAreaStyle}}}});
    renderer->SetLayerCategoryMask("water", 0);
    renderer->SetTrafficSource(&traffic);  // traffic shown: no buildings

    renderer->PrepareObjects();  // nothing collected yet: harmless
    renderer->CollectLayers();
    const auto& records = renderer->Records();
    // A layer stopped by its zoom range or mask keeps an empty record, so records 0 to 2 still
    // line up with layers 0 to 2. The building layer gets no record at all.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].items.size(), 1u);
    EXPECT_EQ(records[0].items[0].styleId, kRoadStyle);
    EXPECT_EQ(records[1].layerIndex, 1);
    EXPECT_TRUE(records[1].items.empty());  // outside its zoom range
    // The zoom range is checked ahead of the query, so a layer that cannot show is not asked.
    EXPECT_EQ(far->queries, 0);
    EXPECT_TRUE(records[2].items.empty());  // a category mask of 0
    EXPECT_EQ(buildings->queries, 0);
    renderer->EndFrame();
    EXPECT_TRUE(renderer->Records().empty());
}

TEST_F(MapRendererTest, PoiCategoryVisibilityPicksThePois) {
    struct Case {
        const char* name;
        bool simple;
        std::map<int32_t, bool> visibility;
        size_t items;
    };
    // A category missing from the map counts as hidden, so an empty map hides the POI in a full
    // frame. Simple mode does not consult the map, which is why the same empty map gives one item
    // there.
    const Case cases[] = {
        {"absent category", false, {}, 0},
        {"hidden category", false, {{12, false}}, 0},
        {"shown category", false, {{12, true}}, 1},
        {"simple mode takes every POI", true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pois = new Layer(kPoiColumns);
        fake::Object poi;
        poi.id = 3;
        poi.points = At({30, 24});
        // Index 1 is the category column, and 12 is the key looked up in the visibility map.
        poi.ints[1] = 12;
        pois->Add(poi);
        Build({{"poi", pois, {{0, kRoadStyle}}, true}});
        renderer->SetPoiCategoryVisibility(c.visibility);
        renderer->SetSimpleMode(c.simple);
        renderer->CollectLayers();
        // The record exists in each case; the visibility decides only about its items.
        ASSERT_EQ(renderer->Records().size(), 1u);
        EXPECT_EQ(renderer->Records()[0].items.size(), c.items);
        renderer->EndFrame();
    }
}

TEST_F(MapRendererTest, OneWayRoadsGetAnArrowGroup) {
    struct Case {
        const char* name;
        int32_t scale;
        int32_t subtype;
        int32_t style;
        int16_t group;
    };
    // The first case meets the conditions, and each of the others changes one of them: scale 101
    // for 100, subtype 5 for 2, pen width 1 for 3. A group of -1 means no arrows.
    const Case cases[] = {
        {"bridge at scale 100", 100, 2, kRoadStyle, 1},
        {"scale 101", 101, 2, kRoadStyle, -1},
        {"roundabout-like subtype 5", 100, 5, kRoadStyle, -1},
        {"line width 1", 100, 2, kThinRoadStyle, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the roads are made, because their points are computed at this scale.
        scale = c.scale;
        auto* roads = new Layer(kRoadColumns);
        roads->Add(Road(1, 20, 0, 1, c.subtype));
        roads->Add(Road(2, 30, 0, 1, c.subtype));  // the flat view: group 1 again
        Build({{"drogi_wszystkie", roads, {{1, c.style}}}});
        renderer->CollectLayers();
        // Works on the records just collected, so it has to follow CollectLayers; run before it,
        // there would be nothing to prepare.
        renderer->PrepareObjects();
        for (const MapDrawItem& item : renderer->Records()[0].items) {
            EXPECT_EQ(item.arrowGroup, c.group);
        }
        // Stays 0 in the flat view even when the items carry group 1.
        EXPECT_EQ(renderer->ArrowGroupCount(), 0);
        renderer->EndFrame();
    }
}

TEST_F(MapRendererTest, RoadsAreDrawnWithTheirStyleMarksAndArrows) {
    auto* roads = new Layer(kRoadColumns);
    roads->Add(Road(1, 10, 0, 1, 2));     // one-way
    roads->Add(Road(2, 20));              // marked by the traffic source
    roads->Add(Road(3, 30, 0, 0, 0, 2));  // kind 2: the empty style
    MarkingTraffic traffic;
    traffic.marked = {2};
    Build({{"drogi_wszystkie", roads, {{1, kRoadStyle}, {2, kEmptyStyle}}}});
    renderer->SetTrafficSource(&traffic);
    EXPECT_EQ(Draw(), 0);
    // Road 2 is of kind 1 as well. A count of 1 shows that its mark replaces the kind's style and
    // is not merely drawn on top of it.
    EXPECT_EQ(CallsIn(kRoadColour), 1);        // the one-way road in pass A
    EXPECT_EQ(CallsIn(kRoadColour, true), 1);  // ... and again with arrows
    EXPECT_EQ(CallsIn(kMarkedColour), 1);      // the marked road in style 16's colour
    // The empty style has a black region, colour 0, so a fill made for road 3 would be counted
    // here.
    EXPECT_EQ(CallsIn(0), 0);                  // nothing of the empty style
    for (const Call& call : log) {
        if (call.op != "clear") {
            EXPECT_EQ(call.depth, 1u);  // the object's kind
        }
    }
}

// A road in a tunnel keeps its kind in the layer; only a map set that maps
// tunnel keys draws it by them, beneath the surface (a higher depth).
TEST_F(MapRendererTest, TunnelRoadsTakeTheirTunnelKeyWhereTheLayerMapsOne) {
    struct Case {
        const char* name;
        const char* layer;
        bool tunnelRules;
        int32_t tunnelStyle;
        int8_t tunnelKey;
    };
    // Only the first case has both the road layer's name and a rule for the tunnel key. If either
    // is lacking, the road keeps its plain kind 1 and the style that goes with it.
    const Case cases[] = {
        {"tunnel rules", "drogi_wszystkie", true, kThinRoadStyle, kTunnelStyleKeys + 1},
        {"no tunnel rules", "drogi_wszystkie", false, kRoadStyle, 1},
        {"not the road layer", "railways", true, kRoadStyle, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* roads = new Layer(kRoadColumns);
        // Of kind 1 like the bridge below; the subtype alone makes it a tunnel. Its key is
        // kTunnelStyleKeys plus the kind.
        roads->Add(Road(1, 10, 0, 0, kTunnelSubtype));
        roads->Add(Road(2, 20, 0, 0, 2));  // a bridge
        std::map<int32_t, int32_t> rules{{1, kRoadStyle}};
        if (c.tunnelRules) rules[kTunnelStyleKeys + 1] = kThinRoadStyle;
        Build({{c.layer, roads, rules}});
        renderer->CollectLayers();
        const auto& items = renderer->Records()[0].items;
        ASSERT_EQ(items.size(), 2u);
        for (const MapDrawItem& item : items) {
            const bool tunnel = item.objectId == 1;
            EXPECT_EQ(item.kind, tunnel ? c.tunnelKey : 1) << item.objectId;
            EXPECT_EQ(item.styleId, tunnel ? c.tunnelStyle : kRoadStyle) << item.objectId;
        }
        // Ends the collection run by hand before Draw makes its own. The items reference points
        // into the records, so it must not be used from here on.
        renderer->EndFrame();
        EXPECT_EQ(Draw(), 0);
        // No other rule uses the thin style, so one call means that the tunnel was drawn by its
        // key and none that it was drawn as a plain road.
        EXPECT_EQ(CallsIn(kThinColour), c.tunnelStyle == kThinRoadStyle ? 1 : 0);
        for (const Call& call : log) {
            if (call.op != "clear" && call.colour == kThinColour) {
                EXPECT_EQ(call.depth, static_cast<uint32_t>(kTunnelStyleKeys + 1));
            }
        }
    }
}

TEST_F(MapRendererTest, PoiIconRule) {
    struct Case {
        const char* name;
        int32_t brand2;
        // The two long distances lie on either side of 500 metres: at 499.5 the second brand is
        // taken, at 500.5 the first.
        double metres;  // from the reference position
        std::set<int32_t> icons;
        int32_t expected;
    };
    // The expected ids are the category times 1000 plus a brand: 12 and 7 give 12007, 12 and 3
    // give 12003, and 12001 is the generic icon. A second brand of 0 means none, so the first is
    // used even at 10 metres. For the near second brand 12003 stays the last id asked for although
    // it has no icon.
    const Case cases[] = {
        {"brand icon", 0, 10.0, {12007}, 12007},
        {"generic icon when the brand has none", 0, 10.0, {}, 12001},
        {"second brand near", 3, 499.5, {}, 12003},
        {"second brand far", 3, 500.5, {12007}, 12007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pois = new Layer(kPoiColumns);
        fake::Object poi;
        poi.id = 3;
        poi.points = At({30, 24});
        poi.ints = {{1, 12}, {2, 7}, {3, c.brand2}};
        pois->Add(poi);
        Build({{"poi", pois, {{0, kRoadStyle}}}});
        renderer->SetPoiCategoryVisibility({{12, true}});
        double lon = 0.0, lat = 0.0;
        int32_t sx = 0, sy = 0;
        view.WorldToScreen(poi.points[0], poi.points[1], sx, sy);
        // Goes through the POI's pixel to get its position in degrees, from which the distance is
        // laid off.
        view.ScreenToDegrees(sx, sy, lon, lat);
        // Metres per degree of latitude at this place, measured over a hundredth of a degree.
        // Dividing by it turns metres into a shift to the north: 500.5 metres come to about 0.0045
        // degrees.
        const double perDegree = HaversineDistance(lon, lat, lon, lat + 0.01) / 0.01;
        renderer->SetReferencePosition(lon, lat + c.metres / perDegree);
        icons.present = c.icons;
        // The icon source serves all the cases, so requests from the case before must not be left
        // in the list.
        icons.asked.clear();
        Draw();
        ASSERT_FALSE(icons.asked.empty());
        // The last request is the id the rule settles on; one before it may have been tried and
        // found without an icon.
        EXPECT_EQ(icons.asked.back(), c.expected);
    }
}

TEST_F(MapRendererTest, HiddenOverlayLayerIsDrawnInNoPass) {
    overlays = std::make_unique<MapLayerList>();
    auto* route = new OverlayLayer();
    route->line = At({0, 0, 60, 40});
    route->style.line.colour = 0x00ABCDEF;
    route->style.line.penWidth = 6;
    route->style.regionColour = 0x00ABCDEF;  // the flat view draws the route as a band
    overlays->Add("navi_layer", route);
    auto* favs = new OverlayLayer();
    favs->line = At({0, 40, 60, 0});
    favs->style.line.colour = 0x00FEDCBA;
    overlays->Add("favs", favs);
    // No map layers at all, which does not keep the overlay layers from being drawn.
    Build({});
    Draw();
    EXPECT_EQ(CallsIn(0x00ABCDEF), 2);  // passes 0 and 1
    EXPECT_EQ(CallsIn(0x00FEDCBA), 2);  // passes 0 and 2

    route->info.visible = false;
    // The renderer cannot notice a changed field in a layer; without this call it would show the
    // kept picture, route included.
    renderer->MarkDirty();
    Draw();
    EXPECT_EQ(CallsIn(0x00ABCDEF), 0);
    // Both queries date from the first frame, one for each pass. A hidden layer is not even asked.
    EXPECT_EQ(route->queries, 2);
}

TEST_F(MapRendererTest, LabelRequestsFollowNamesAndLimits) {
    struct Case {
        const char* name;
        std::string layer;
        int count;
        int64_t labelId;
        int32_t queued;
    };
    // 0x40000000 is bit 30 alone, so its low 30 bits are 0 and it names nothing, while 0x40000001
    // leaves 1. The queue holds 2.5 times the 40 labels that MakeRenderer allows to be placed, so
    // 120 roads give 100 requests. A layer other than the roads stops at its own limit.
    const Case cases[] = {
        {"a name", "drogi_wszystkie", 1, 0x40000001, 1},
        {"low 30 bits zero", "drogi_wszystkie", 1, 0x40000000, 0},
        {"2.5 x capacity", "drogi_wszystkie", 120, 1, 100},
        {"close labels off the roads", "water", 30, 1, MapRenderer::kCloseLabelLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* layer = new Layer(kRoadColumns);
        for (int i = 0; i < c.count; ++i) {
            // The rows run from 2 to 41 and then repeat, which keeps the roads inside the 48 pixel
            // height. The label ids count up, so the roads of a case do not share a name.
            layer->Add(Road(i + 1, 2 + (i % 40), c.labelId + i));
        }
        Build({{c.layer, layer, {{1, kRoadStyle}}}});
        WithLabels();
        Draw();
        EXPECT_EQ(renderer->Queue().Count(), c.queued);
    }
}

TEST_F(MapRendererTest, LabelTextsAgeOutAfterAFrameWithoutUse) {
    auto* roads = new Layer(kRoadColumns);
    roads->Add(Road(1, 20, 5));
    roads->Add(Road(2, 30, 6));
    Build({{"drogi_wszystkie", roads, {{1, kRoadStyle}}}});
    WithLabels();
    Draw();
    EXPECT_EQ(renderer->TextCache().Count(), 2);
    roads->objects.pop_back();  // label 6 is not asked for in the next frame
    // The view has not moved, so without the mark no label would be asked for and nothing could
    // age.
    renderer->MarkDirty();
    Draw();
    EXPECT_EQ(renderer->TextCache().Count(), 1);  // dropped at the end of that frame
    roads->Add(Road(2, 30, 6));
    renderer->MarkDirty();
    Draw();
    // A text that was dropped is simply loaded again when its label comes back.
    EXPECT_EQ(renderer->TextCache().Count(), 2);
}

TEST_F(MapRendererTest, LabelsAreSoughtOverTheWholeOfANewScreenSize) {
    // An empty map is enough to get a renderer that can take the new size before At converts any
    // pixels.
    Build({});
    renderer->SetScreenSize(300, 200);  // larger than the view the renderer was made with
    auto* roads = new Layer(kRoadColumns);
    roads->Add(Road(1, 180, 7));
    // Replaces the helper's points, which suit a 64 pixel width, by a line from x 150 to 290 at
    // row 180, wholly outside the old 64 x 48.
    roads->objects[0].points = At({150, 180, 290, 180});
    Build({{"drogi_wszystkie", roads, {{1, kRoadStyle}}}});
    WithLabels();
    // Build and WithLabels each made a new renderer at 64 x 48, so the larger size must be set
    // once more.
    renderer->SetScreenSize(300, 200);
    Draw();
    // The label has to pass all three stages: queue, placer and label renderer. A search that kept
    // to the old size would lose it, since no part of the line lies within it.
    EXPECT_EQ(renderer->Queue().Count(), 1);
    EXPECT_EQ(renderer->Placer().Placed().Size(), 1);
    EXPECT_EQ(labels.drawn, 1);
}

}  // namespace
