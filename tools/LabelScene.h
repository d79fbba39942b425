// A small map of named roads for looking at labels: horizontal, turned,
// vertical, halo, rectangle, bold and composite names, and two names that
// find no room (one on another's place, one inside a composite label's
// area). Road points are screen pixels of a 640 x 480 PixelView. Used by
// the label scene test and trovika_draw_scene's "maplabels" page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/LabelStyle.h"
#include "mapdata/PartStyleTable.h"
#include "maprender/LabelCandidate.h"

class Geometry;
class LabelQueue;
class LabelRenderer;
class Surface;

class LabelScene {
public:
    static constexpr int32_t kWidth = 640, kHeight = 480;
    static constexpr uint32_t kPaper = 0xFFE8F0F4;  // 0xAABBGGRR
    static constexpr uint32_t kRoadColour = 0x00A0A0A0;
    static constexpr char kFace[] = "Bitstream Vera Sans";

    struct Road {
        std::string name;
        const LabelStyle* style;
        std::vector<LabelPoint> points;
    };

    LabelScene();
    ~LabelScene();
    LabelScene(const LabelScene&) = delete;
    LabelScene& operator=(const LabelScene&) = delete;

    const std::vector<Road>& Roads() const { return roads_; }
    // The surface cleared to paper, the roads drawn on it in grey.
    void DrawRoads(Surface& surface) const;
    // A request per road into the queue, its text measured with the
    // renderer (composite labels: the widest part, the parts' summed
    // heights). The requests' geometries live as long as the scene.
    void Queue(LabelQueue& queue, LabelRenderer& renderer);

private:
    LabelStyle plain_, turned_, halo_, boxed_, bold_;
    PartStyleTable parts_;
    std::vector<Road> roads_;
    std::vector<std::unique_ptr<Geometry>> geometries_;
};
