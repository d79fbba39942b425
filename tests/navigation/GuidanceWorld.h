#pragma once

// A road network in memory for the route walker's tests: named nodes at map
// units (100000 a degree, near the equator, so one unit is about 1.1 m),
// roads between them that are graph edges with their categories, subtypes,
// names and one-way direction, the road layer that holds them, and routes
// through named nodes whose parts answer the junction query from the
// network. A junction query can be made to fail a number of times.

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapdata/Route.h"
#include "tests/support/FakeRoadLayer.h"

struct GuidanceRoadSpec {
    int32_t category = 6;
    int32_t subtype = 0;
    int64_t nameId = 0;
    bool oneWay = false;  // open only from the first node to the second
};

class GuidanceWorld {
public:
    using RoadSpec = GuidanceRoadSpec;

    void Node(const std::string& name, int32_t x, int32_t y) {
        nodes_[name] = {Id(name), x, y};
        names_[Id(name)] = name;
    }
    // A road drawn from a to b; its edge id is returned.
    int32_t Road(const std::string& a, const std::string& b, RoadSpec spec = {}) {
        Edge e{int32_t(edges_.size()) + 1000, a, b, spec};
        edges_.push_back(e);
        atNode_.emplace(a, edges_.size() - 1);
        atNode_.emplace(b, edges_.size() - 1);
        const NodeAt& p = nodes_.at(a);
        const NodeAt& q = nodes_.at(b);
        // Road objects carry their area's number in bits 32..37.
        layer.Add({.objectId = area == 0 ? 0 : int64_t(area) << 32 | int64_t(edges_.size()),
                   .edgeId = e.id,
                   .category = spec.category,
                   .subtype = spec.subtype,
                   .nameId = spec.nameId,
                   .points = {{p.x, p.y}, {q.x, q.y}}});
        return e.id;
    }
    int32_t EdgeId(const std::string& a, const std::string& b) const { return Find(a, b).id; }

    // A route of one part whose legs pass through the named nodes; with
    // `leftTraffic` every segment says traffic keeps left.
    std::unique_ptr<Route> MakeRoute(const std::vector<std::vector<std::string>>& legs,
                                     bool leftTraffic = false) {
        auto route = std::make_unique<WorldRoute>();
        auto part = std::make_unique<Part>(*this);
        for (const auto& names : legs) {
            auto leg = std::make_unique<GraphRouteLeg>();
            for (size_t i = 0; i + 1 < names.size(); ++i) {
                EdgeSegment s = Travel(Find(names[i], names[i + 1]), names[i]);
                if (leftTraffic) s.flags |= kSegmentFlag40;
                leg->Segments().push_back(std::move(s));
            }
            leg->UpdateTotals();
            part->AddLeg(std::move(leg), false);
        }
        route->AddPart(std::move(part));
        return route;
    }

    FakeRoadLayer layer;
    int area = 0;          // the area of the roads added from now on
    int failQueries = 0;   // the next junction queries that fail
    std::set<int> failAt;  // and the queries with these numbers (from 1)
    int queries = 0;

private:
    struct NodeAt {
        int32_t id;
        int32_t x;
        int32_t y;
    };
    struct Edge {
        int32_t id;
        std::string a;
        std::string b;
        RoadSpec spec;
    };
    struct WorldRoute : Route {};
    struct Part : RoutePart {
        explicit Part(GuidanceWorld& world) : RoutePart(nullptr), world_(world) {}
        bool GetJunctionBranches(const RouteSegment& s,
                                 std::vector<std::unique_ptr<RouteSegment>>& out,
                                 MapObjectSource* roads) override {
            ++world_.queries;
            if (roads == nullptr) return false;
            if (world_.failQueries > 0) {
                --world_.failQueries;
                return false;
            }
            if (world_.failAt.count(world_.queries) != 0) return false;
            const auto name = world_.names_.find(s.GetSecondNode());
            if (name == world_.names_.end()) return false;
            const std::string& at = name->second;
            for (auto [it, end] = world_.atNode_.equal_range(at); it != end; ++it) {
                const Edge& e = world_.edges_[it->second];
                const bool incoming = e.id == s.GetEdgeId();
                const std::string& from = incoming ? (e.a == at ? e.b : e.a) : at;
                auto branch = std::make_unique<EdgeSegment>(world_.Travel(e, from));
                branch->SetType(e.spec.category);
                out.push_back(std::move(branch));
            }
            return true;
        }
        GuidanceWorld& world_;
    };

    static int32_t Id(const std::string& name) {
        int32_t id = 0;
        for (char c : name) id = id * 131 + c;
        return id;
    }
    const Edge& Find(const std::string& a, const std::string& b) const {
        for (const Edge& e : edges_) {
            if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) return e;
        }
        throw std::invalid_argument("no road " + a + "-" + b);
    }
    // The edge travelled from node `from` to its other end.
    EdgeSegment Travel(const Edge& e, const std::string& from) const {
        const bool along = e.a == from;
        const NodeAt& p = nodes_.at(along ? e.a : e.b);
        const NodeAt& q = nodes_.at(along ? e.b : e.a);
        EdgeSegment s;
        s.edgeId = e.id;
        s.firstNode = p.id;
        s.secondNode = q.id;
        s.firstX = p.x;
        s.firstY = p.y;
        s.secondX = q.x;
        s.secondY = q.y;
        s.speed = 50;
        s.length = int32_t(std::lround(std::hypot(q.x - p.x, q.y - p.y) * 1.1132));
        if (e.spec.oneWay) s.flags |= kSegmentOneWay;
        if (e.spec.oneWay && !along) s.flags |= kSegmentAgainstWay;
        return s;
    }

    std::map<std::string, NodeAt> nodes_;
    std::map<int32_t, std::string> names_;
    std::vector<Edge> edges_;
    std::multimap<std::string, size_t> atNode_;  // the edges at each node, in order
};
