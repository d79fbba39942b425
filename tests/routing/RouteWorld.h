// A whole map set for route calculations: a graph from the encoder, with
// exact arc flags for flag sets 0 (time), 1 and 2 (distance), saved in an
// area folder of a temporary device root, and a fake road layer with one
// straight road per edge whose "mescal_id" is the edge id, over which a
// GraphRouter runs. Every road uses class code 1 (cars and pedestrians);
// a closed road decodes with class code 0, refused by every profile.
//
// Nodes are named: by their letter for a drawn graph, "n<index>" otherwise.
// Map units are 1e-5 degree near the equator.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/MapFolderSet.h"
#include "routing/GraphManager.h"
#include "routing/GraphRouteCalculation.h"
#include "routing/GraphRouter.h"
#include "routing/RoadSnapper.h"
#include "support/TempDeviceRoot.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/routing/AsciiGraph.h"
#include "tools/GraphEncoder.h"

class RouteWorld {
public:
    // A drawn graph (see AsciiGraph.h).
    RouteWorld(const std::string& drawing, const AsciiGraphOptions& options)
        : ascii_(std::make_unique<AsciiGraph>(drawing, options)) {
        for (char c : drawing) {
            if (std::isalpha(static_cast<unsigned char>(c)) != 0) letters_ += c;
        }
        Build(ascii_->Input());
    }
    explicit RouteWorld(const GraphInput& input) { Build(input); }

    GraphRouter& Router() { return *router_; }
    GraphManager& Graph() { return *router_->Graph(); }
    fake::Layer& Roads() { return *layer_; }
    MapLayerSet& Map() { return *map_; }
    MapFolderSet& Folders() { return folders_; }
    const GraphInput& Input() const { return input_; }
    uint32_t EdgeId(size_t index) const { return encoded_.edgeIds[index]; }
    uint32_t NodeId(size_t index) const { return encoded_.nodeIds[index]; }
    // The edge id of the drawn road between two letters.
    uint32_t Edge(char a, char b) const { return EdgeId(size_t(ascii_->EdgeIndex(a, b))); }

    // A waypoint at a node (or `dx`, `dy` units beside it).
    Waypoint At(const std::string& node, int loose = 0, int32_t dx = 0, int32_t dy = 0) const {
        const GraphInputNode& n = input_.nodes[size_t(IndexOf(node))];
        Waypoint w;
        w.loose = loose;
        w.longitude = (n.x + dx) / 100000.0;
        w.latitude = (n.y + dy) / 100000.0;
        return w;
    }
    // A waypoint three quarters of the way along the road from a to b.
    Waypoint Toward(const std::string& a, const std::string& b, int loose = 0) const {
        const GraphInputNode& p = input_.nodes[size_t(IndexOf(a))];
        const GraphInputNode& q = input_.nodes[size_t(IndexOf(b))];
        Waypoint w;
        w.loose = loose;
        w.longitude = (p.x + 3 * q.x) / 4 / 100000.0;
        w.latitude = (p.y + 3 * q.y) / 4 / 100000.0;
        return w;
    }

    std::string NameAt(int32_t x, int32_t y) const {
        for (size_t i = 0; i < input_.nodes.size(); ++i) {
            if (input_.nodes[i].x == x && input_.nodes[i].y == y) return NameOf(i);
        }
        return "?";
    }
    // "AB BC ...": each segment of the leg from its first to its second node.
    std::string Describe(const RouteLeg& leg) const {
        std::string out;
        for (int32_t i = 0; i < leg.GetSegmentCount(); ++i) {
            const RouteSegment* s = leg.GetSegment(i);
            if (!out.empty()) out += ' ';
            out += NameAt(s->GetFirstX(), s->GetFirstY());
            if (!letters_.empty()) {
                out += NameAt(s->GetSecondX(), s->GetSecondY());
            } else {
                out += '>' + NameAt(s->GetSecondX(), s->GetSecondY());
            }
        }
        return out;
    }

    // Polls GetState as the UI timer does, every `ms` milliseconds, until
    // the calculation finishes (false after 20 s).
    static bool PollUntilFinished(RouteCalculation& c, int ms = 2) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (c.GetState() != kCalculationFinished) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        return true;
    }

private:
    int IndexOf(const std::string& name) const {
        for (size_t i = 0; i < input_.nodes.size(); ++i) {
            if (NameOf(i) == name) return int(i);
        }
        ADD_FAILURE() << "no node " << name;
        return 0;
    }
    std::string NameOf(size_t i) const {
        if (letters_.empty()) return "n" + std::to_string(i);
        const GraphInputNode& n = input_.nodes[i];
        for (char c : letters_) {
            if (ascii_->X(c) == n.x && ascii_->Y(c) == n.y) return std::string(1, c);
        }
        return "?";
    }

    void Build(const GraphInput& input) {
        input_ = input;
        input_.classMasks = {0xFFFFFFFF, 0x2};
        for (GraphInputEdge& e : input_.edges) e.classCode = 1;
        input_.exactFlagSets = {
            {&TimeCost, nullptr, 1}, {&DistanceCost, nullptr, 1}, {&DistanceCost, nullptr, 1}};
        encoded_ = EncodeGraph(input_);
        root_.MakeDir("\\maps\\pol");
        EXPECT_TRUE(SaveEncodedGraph("\\maps\\pol\\d1", encoded_));
        folders_.Scan("\\maps");
        folders_.SetFolders({"pol"});
        layer_ = new fake::Layer({kEdgeIdColumnName});
        for (size_t i = 0; i < input_.edges.size(); ++i) {
            const GraphInputEdge& e = input_.edges[i];
            if (e.connector) continue;
            const GraphInputNode& a = input_.nodes[size_t(e.from)];
            const GraphInputNode& b = input_.nodes[size_t(e.to)];
            fake::Object o;
            o.id = 1000 + int64_t(i);
            o.shape = kGeometrySegment;
            o.points = {a.x, a.y, b.x, b.y};
            o.ints = {{0, int32_t(encoded_.edgeIds[i])}};
            layer_->Add(o);
        }
        map_ = fake::MakeMap(RectD{-1.0, -1.0, 2.0, 1.0}, {{kRoadLayerName, layer_}});
        router_ = std::make_unique<GraphRouter>(map_.get(), &folders_, 0);
    }

    std::unique_ptr<AsciiGraph> ascii_;
    std::string letters_;
    GraphInput input_;
    EncodedGraph encoded_;
    TempDeviceRoot root_;
    MapFolderSet folders_;
    fake::Layer* layer_ = nullptr;
    std::unique_ptr<MapLayerSet> map_;
    std::unique_ptr<GraphRouter> router_;
};
