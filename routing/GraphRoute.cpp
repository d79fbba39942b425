/*
 * Turns graph edges into route segments and finds the roads that meet at the end of a segment. The
 * junction query reads the edges at the node and its twins, builds a branch from each edge it
 * keeps, then asks the road layer at that point for their categories. Branches stay in a local
 * list until all of them have a category, so a failed query leaves the caller's list alone. A last
 * pass evens out junctions where major and minor roads meet.
 */
#include "routing/GraphRoute.h"

#include "mapdata/AttributeSchema.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "routing/GraphManager.h"

namespace {

constexpr const char* kMescalId = "mescal_id";

// Appends a branch for every edge of the node but connectors; the incoming
// edge is turned to point into the node.
void AddBranches(GraphManager& graph, GraphEdge* edges, int count, uint32_t incoming,
                 std::vector<std::unique_ptr<EdgeSegment>>& out) {
    for (int i = 0; i < count; ++i) {
        // Works on a copy, so the reversal below does not reach the caller's edge buffer.
        GraphEdge e = edges[i];
        if ((e.flags & kEdgeConnector) != 0) continue;
        if (e.id == incoming) e.Reverse();
        GraphNode first;
        GraphNode second;
        // Node id 0 means there is no node, and GetNode reports success with 0.
        const bool hasFirst = e.first != 0 && graph.GetNode(e.first, first) == 0;
        const bool hasSecond = e.second != 0 && graph.GetNode(e.second, second) == 0;
        auto branch = std::make_unique<EdgeSegment>(MakeEdgeSegment(e));
        // If just one end can be read, both ends take its coordinates. If neither can, the branch
        // keeps the zeros it was made with.
        const GraphNode& from = hasFirst ? first : second;
        const GraphNode& to = hasSecond ? second : first;
        if (hasFirst || hasSecond) {
            branch->firstX = from.x;
            branch->firstY = from.y;
            branch->secondX = to.x;
            branch->secondY = to.y;
        }
        out.push_back(std::move(branch));
    }
}

}  // namespace

EdgeSegment MakeEdgeSegment(const GraphEdge& edge) {
    EdgeSegment s;
    // The cast to signed keeps the bit pattern; the junction query casts ids back to unsigned
    // before it compares or looks them up.
    s.edgeId = static_cast<int32_t>(edge.id);
    s.flags = edge.flags;
    s.classMask = edge.classMask;
    s.firstNode = static_cast<int32_t>(edge.first);
    s.secondNode = static_cast<int32_t>(edge.second);
    s.length = static_cast<int32_t>(edge.length);
    s.speed = static_cast<int32_t>(edge.speed);
    s.kind = static_cast<int32_t>(edge.kind);
    return s;
}

GraphRoutePart::GraphRoutePart(MapFolder* firstMap, GraphManager* graph)
    : RoutePart(firstMap), graph_(graph) {}

bool GraphRoutePart::GetJunctionBranches(const RouteSegment& s,
                                         std::vector<std::unique_ptr<RouteSegment>>& out,
                                         MapObjectSource* roads) {
    const auto nodeId = static_cast<uint32_t>(s.GetSecondNode());
    GraphNode node;
    if (nodeId == 0 || graph_ == nullptr || roads == nullptr ||
        graph_->GetNode(nodeId, node) != 0) {
        return false;
    }
    GraphEdge edges[kGraphMaxNodeEdges];
    int count = graph_->GetNodeEdges(nodeId, edges, 1);
    if (count <= 0) return false;
    const auto incoming = static_cast<uint32_t>(s.GetEdgeId());
    std::vector<std::unique_ptr<EdgeSegment>> found;
    AddBranches(*graph_, edges, count, incoming, found);
    if ((node.flags & (kNodeBorderTwin | kNodeLevelTwin)) != 0) {
        uint32_t twins[4] = {};
        const int n = graph_->GetBorderTwins(nodeId, twins);
        for (int i = 0; i < n; ++i) {
            // The buffer can be reused because AddBranches has already copied what it needs. One
            // twin without edges fails the whole query.
            count = graph_->GetNodeEdges(twins[i], edges, 1);
            if (count <= 0) return false;
            AddBranches(*graph_, edges, count, incoming, found);
        }
    }

    // Each branch takes the category of the road at the node that carries
    // its edge id.
    EnsureLayerAllocator(roads);
    roads->SetViewParams(0, 0, false, 0, 0, 0.0);
    AttributeSchema* schema = roads->GetSchema();
    const int32_t column = schema != nullptr ? schema->FindColumn(kMescalId) : -1;
    ObjectIdList hits(-1);
    // The rectangle has no extent: both corners are the segment's second end, so the query asks
    // for roads at that point.
    const Rect at{s.GetSecondX(), s.GetSecondY(), s.GetSecondX(), s.GetSecondY()};
    QueryLayer(roads, at, hits);
    std::vector<bool> typed(found.size(), false);
    // Without the id column the loop does not run, no branch gets a category, and the check below
    // fails unless there are no branches at all.
    for (int32_t i = 0; i < hits.Count() && column >= 0; ++i) {
        std::unique_ptr<MapObject> road(roads->CreateObject(hits.IdAt(i)));
        if (road == nullptr) continue;
        const int32_t edgeId = road->GetIntAttribute(column);
        for (size_t b = 0; b < found.size(); ++b) {
            if (found[b]->edgeId != edgeId) continue;
            found[b]->SetType(hits.KindAt(i));
            typed[b] = true;
            break;
        }
    }
    for (bool t : typed) {
        if (!t) return false;
    }
    // From here on nothing can fail, so this is the first change to the caller's list.
    for (auto& branch : found) out.push_back(std::move(branch));
    // Runs over the whole list, so branches the caller had put there before count towards the
    // decision and may change too.
    DowngradeMajorBranches(out);
    return true;
}

// Categories not listed, such as 19, 21 or the 34 of a fresh segment, count as neither minor nor
// major.
int JunctionClassOf(int32_t category) {
    switch (category) {
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 20:
            return -1;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 22:
            return 1;
        default:
            return 0;
    }
}

// Needs two passes, since the first branch can be judged only after the last has been seen.
// Categories 5, 9 and 14 become 12, 13 and 14, while 5 and 9 alone stay as they are. The
// replacements are all minor, so a second call changes nothing.
void DowngradeMajorBranches(std::vector<std::unique_ptr<RouteSegment>>& branches) {
    bool minor = false;
    bool major = false;
    for (const auto& b : branches) {
        minor |= JunctionClassOf(b->GetType()) == -1;
        major |= JunctionClassOf(b->GetType()) == 1;
    }
    if (!minor || !major) return;
    for (auto& b : branches) {
        switch (b->GetType()) {
            case 4:
            case 5:
            case 6:
            case 7:
                b->SetType(12);
                break;
            case 8:
            case 9:
                b->SetType(13);
                break;
            case 10:
                b->SetType(15);
                break;
            case 11:
                b->SetType(17);
                break;
            case 22:
                b->SetType(18);
                break;
            default:
                break;
        }
    }
}
