#include "maprender/LabelPlacer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/FixedMath.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/LabelQueue.h"
#include "maprender/ViewTransform.h"

namespace {

bool Hidden(const LabelCandidate& label, const Rect& screen, int32_t topLimit) {
    return label.x < screen.x0 || label.x > screen.x1 || label.y < screen.y0 ||
           label.y > screen.y1 || (topLimit > 0 && label.y < topLimit);
}

// The screen rectangle round the label's box p0..p3.
Rect BoxBounds(const LabelCandidate& label) {
    Rect r{label.box[0].x, label.box[0].y, label.box[0].x, label.box[0].y};
    for (int i = 1; i < 4; ++i) {
        r.x0 = std::min(r.x0, label.box[i].x), r.x1 = std::max(r.x1, label.box[i].x);
        r.y0 = std::min(r.y0, label.box[i].y), r.y1 = std::max(r.y1, label.box[i].y);
    }
    return r;
}

// Whether the label's box (its margin included) lies whole on the screen.
bool Whole(const LabelCandidate& label, const Rect& screen) {
    for (int i = 0; i < 4; ++i) {
        const LabelPoint& p = label.box[i];
        if (p.x < screen.x0 || p.x > screen.x1 || p.y < screen.y0 || p.y > screen.y1) return false;
    }
    return true;
}

// Computes the candidate's box and, where it runs past the screen's edge,
// slides a name written along its line by the least distance that brings it
// whole onto the screen, keeping its middle on the anchor's segment. slide
// is the distance moved as a share of half the segment (towards its second
// end when positive). False when the name cannot lie whole on the screen.
bool FitOnScreen(LabelCandidate& label, const LabelSegment& anchor, const Rect& screen,
                 double& slide) {
    slide = 0.0;
    label.ComputeBox();
    if (Whole(label, screen)) return true;
    const double dx = anchor.x1 - anchor.x0, dy = anchor.y1 - anchor.y0;
    const double length = std::hypot(dx, dy);
    if (length < 1.0) return false;
    const double ux = dx / length, uy = dy / length;
    const Rect bounds = BoxBounds(label);
    // The distances s along the line that keep the box inside, one axis at
    // a time: lo <= s <= hi.
    double lo = -length / 2, hi = length / 2;
    const auto keep = [&](double u, int32_t from, int32_t to, int32_t min, int32_t max) {
        if (std::abs(u) < 1e-9) {
            if (from < min || to > max) lo = hi + 1;
            return;
        }
        const double a = (min - from) / u, b = (max - to) / u;
        lo = std::max(lo, std::min(a, b));
        hi = std::min(hi, std::max(a, b));
    };
    keep(ux, bounds.x0, bounds.x1, screen.x0, screen.x1);
    keep(uy, bounds.y0, bounds.y1, screen.y0, screen.y1);
    if (lo > hi) return false;
    // Whole pixels outward, so that rounding leaves no pixel over the edge.
    const double s = lo > 0 ? std::ceil(lo) : std::floor(hi);
    const int32_t mx = static_cast<int32_t>(std::lround(s * ux));
    const int32_t my = static_cast<int32_t>(std::lround(s * uy));
    label.x += mx, label.y += my;
    label.ComputeBox();
    if (!Whole(label, screen)) {
        label.x -= mx, label.y -= my;
        return false;
    }
    slide = s / (length / 2);
    return true;
}

}  // namespace

bool LabelAnchorCursor::Next(LabelCandidate& candidate, bool advance) {
    if (!advance) {
        current_ = candidate.anchors.begin();
        end_ = candidate.anchors.end();
    } else if (current_ != end_) {
        ++current_;
    }
    for (; current_ != end_; ++current_) {
        if (Apply(candidate, *current_)) return true;
    }
    return false;
}

bool LabelAnchorCursor::Apply(LabelCandidate& candidate, const LabelAnchor& anchor) {
    candidate.style = anchor.style;
    candidate.textWidth = anchor.textWidth;
    candidate.textHeight = anchor.textHeight;
    candidate.textDescent = anchor.textDescent;
    candidate.belowIcon = anchor.belowIcon;
    ends_[0] = {anchor.screen.x0, anchor.screen.y0};
    ends_[1] = {anchor.screen.x1, anchor.screen.y1};
    const int64_t dx = int64_t{ends_[1].x} - ends_[0].x, dy = int64_t{ends_[1].y} - ends_[0].y;
    const auto length = static_cast<int32_t>(IntSqrt64(static_cast<uint64_t>(dx * dx + dy * dy)));
    candidate.x = (anchor.screen.x0 + anchor.screen.x1) >> 1;
    candidate.y = (anchor.screen.y0 + anchor.screen.y1) >> 1;
    if (Hidden(candidate, screen_, topLimit_)) return false;
    candidate.SetDirection(ends_[0], ends_[1], length);
    return true;
}

void LabelReprojector::Project(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
    if (transformer_ != nullptr) {
        transformer_->ProjectAsPrepared(x, y, sx, sy);
    } else {
        view_->WorldToScreen(x, y, sx, sy);
    }
}

void LabelReprojector::Reproject(LabelCandidate& label) const {
    if (!view_) return;
    Project(label.worldCentreX, label.worldCentreY, label.x, label.y);
    LabelPoint p1, p2;
    Project(label.worldX0, label.worldY0, p1.x, p1.y);
    Project(label.worldX1, label.worldY1, p2.x, p2.y);
    label.SetDirection(p1, p2, -1);
}

void LabelReprojector::Update() {
    if (!view_) return;
    for (auto& [text, label] : placed_) Reproject(label);
    Rect screen;
    view_->GetScreenRect(screen);
    for (auto it = placed_.begin(); it != placed_.end();) {
        // Erasing by text is erasing this entry: step past it first.
        const auto here = it++;
        if (Hidden(here->second, screen, topLimit_)) placed_.Erase(here->first);
    }
}

LabelPlacer::LabelPlacer(const ViewTransform* view, LabelQueue* queue, int32_t limit)
    : screenWidth_(view ? view->ScreenWidth() : 0),
      screenHeight_(view ? view->ScreenHeight() : 0),
      scale_(view ? view->GetScale() : 0),
      queue_(queue),
      placed_(limit),
      view_(view) {
    if (view) view->GetScreenRect(screen_);
    reprojector_.SetView(view);
}

void LabelPlacer::OnViewChanged(const ViewTransform* view) {
    const int32_t scale = view ? view->GetScale() : 0;
    if (view != view_) {
        placed_.Clear();
    } else if (scale > scale_) {
        if (scale >= kFarScale) {
            placed_.Clear();
        } else {
            forceStrict_ = true;
        }
    } else if (scale_ >= kFarScale && scale < kFarScale) {
        placed_.Clear();
    }
    view_ = view;
    scale_ = scale;
    screenWidth_ = view ? view->ScreenWidth() : 0;
    screenHeight_ = view ? view->ScreenHeight() : 0;
    reprojector_.SetView(view);
    grid_.Resize(screenWidth_, screenHeight_, kCellPixels, kCellPixels);
}

void LabelPlacer::SetTopLimit(int32_t row) {
    cursor_.SetTopLimit(row);
    reprojector_.SetTopLimit(row);
}

void LabelPlacer::OnFrameStart() {
    if (!view_) return;
    view_->GetScreenRect(screen_);
    const int32_t scale = view_->GetScale();
    if (scale == scale_) {
        reprojector_.Update();
    } else {
        placed_.Clear();
    }
    scale_ = scale;
}

void LabelPlacer::Update(bool strict) {
    const LabelGrid::Mode mode =
        strict || forceStrict_ ? LabelGrid::Mode::kStrict : LabelGrid::Mode::kKeepGoing;
    forceStrict_ = false;
    grid_.Resize(screenWidth_, screenHeight_, kCellPixels, kCellPixels);
    grid_.Clear();
    removed_.clear();
    leftEdge_.clear();
    for (auto& [text, label] : placed_) {
        // Tested as it was when placed, its box grown by a pixel: the grid's
        // cells of a slanted box shift with its size, so a smaller box could
        // meet a neighbour that the grown ones kept clear of, and a redraw
        // of the same view would drop names it had just placed.
        bool fits = grid_.TestAndMark(label, mode, true);
        // A name the view moved over the screen's edge goes, no name being
        // drawn cut; placed again elsewhere at once it would jump.
        if (!Whole(label, screen_)) {
            // A strict fill that failed has already taken its cells back.
            if (fits || mode != LabelGrid::Mode::kStrict) grid_.UndoLast();
            removed_.push_back(text);
            leftEdge_.push_back(text);
            continue;
        }
        // A name that came to cover what it keeps clear of goes, whether or
        // not it still fits.
        if (HitsObstacle(label) || KeptOut(label)) {
            if (fits || mode != LabelGrid::Mode::kStrict) grid_.UndoLast();
            removed_.push_back(text);
            continue;
        }
        if (mode == LabelGrid::Mode::kStrict) {
            // A strict fill that failed has already taken its cells back.
            if (!fits) removed_.push_back(text);
        } else if (grid_.WasAborted()) {
            removed_.push_back(text);
        } else if (fits) {
            label.failCount = 0;
        } else if (++label.failCount >= kRetireAfterFailures) {
            removed_.push_back(text);
            // Labels tested later in this pass may use its cells.
            grid_.UndoLast();
        }
    }
    for (const std::string& text : removed_) placed_.Erase(text);
    if (!queue_) return;
    queue_->Begin();
    while (!placed_.Full()) {
        LabelCandidate* candidate = queue_->Next();
        if (!candidate) break;
        Place(*candidate);
    }
}

void LabelPlacer::Place(LabelCandidate& candidate) {
    if (std::find(leftEdge_.begin(), leftEdge_.end(), candidate.text) != leftEdge_.end()) return;
    const bool keepsClear = candidate.layerInfo != nullptr && candidate.layerInfo == avoiding_;
    // A first round looks for a place clear of the obstacles; a name of
    // another layer then takes the first place that fits.
    const int rounds = keepsClear || obstacles_.empty() ? 1 : 2;
    for (int round = 0; round < rounds; ++round) {
        for (bool found = cursor_.Next(candidate, false); found;
             found = cursor_.Next(candidate, true)) {
            double slide = 0.0;
            if (!FitOnScreen(candidate, cursor_.Current().screen, screen_, slide)) continue;
            const LabelSegment& world = cursor_.Current().world;
            candidate.worldX0 = world.x0;
            candidate.worldX1 = world.x1;
            candidate.worldY0 = world.y0;
            candidate.worldY1 = world.y1;
            candidate.worldCentreX = ((world.x0 + world.x1) >> 1) +
                                     static_cast<int32_t>(std::lround(slide * (world.x1 - world.x0) / 2));
            candidate.worldCentreY = ((world.y0 + world.y1) >> 1) +
                                     static_cast<int32_t>(std::lround(slide * (world.y1 - world.y0) / 2));
            // Tested where the next frames put it: its map point projected.
            // The screen segment's rounded middle can lie a pixel off it, and
            // a name that fits there only would leave in the next frame and
            // come back in the one after, frame after frame.
            reprojector_.Reproject(candidate);
            candidate.ComputeBox();
            if (!Whole(candidate, screen_) || Hidden(candidate, screen_, cursor_.TopLimit()))
                continue;
            if (!grid_.TestAndMark(candidate, LabelGrid::Mode::kStrict, true)) continue;
            if (KeptOut(candidate) ||
                (keepsClear ? HitsObstacle(candidate) : round == 0 && MeetsObstacle(candidate))) {
                grid_.UndoLast();
                continue;
            }
            candidate.anchors.clear();
            placed_.Insert(candidate);
            return;
        }
    }
}

bool LabelPlacer::MeetsObstacle(const LabelCandidate& candidate) const {
    return std::any_of(obstacles_.begin(), obstacles_.end(),
                       [&](const Rect& r) { return LabelBoxMeets(candidate, r); });
}

bool LabelPlacer::KeptOut(const LabelCandidate& candidate) const {
    if (candidate.layerInfo == nullptr) return false;
    const auto rule = keeping_.find(candidate.layerInfo);
    const bool kept = rule != keeping_.end();
    const bool besideRoute = kept && rule->second == KeepOutRule::kBesideRoute;
    return std::any_of(keepOut_.begin(), keepOut_.end(), [&](const KeepOutShape& shape) {
        if (!kept && !shape.everyLayer) return false;
        if (besideRoute && shape.route && LabelAlongRoute(candidate, shape)) return false;
        return LabelBoxMeets(candidate, shape);
    });
}

bool LabelPlacer::HitsObstacle(const LabelCandidate& candidate) const {
    if (candidate.layerInfo == nullptr || candidate.layerInfo != avoiding_) return false;
    const Rect bounds = BoxBounds(candidate);
    // Inside the 2-pixel margin.
    const int32_t x0 = bounds.x0 + 2, y0 = bounds.y0 + 2, x1 = bounds.x1 - 2, y1 = bounds.y1 - 2;
    for (const Rect& r : obstacles_) {
        if (x0 <= r.x1 && r.x0 <= x1 && y0 <= r.y1 && r.y0 <= y1) return true;
    }
    return false;
}

bool LabelBoxMeets(const LabelCandidate& label, const Rect& r) {
    return LabelBoxMeets(label,
                         KeepOutShape{{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}, 4});
}

bool LabelBoxMeets(const LabelCandidate& label, const KeepOutShape& shape) {
    const LabelPoint* box = label.box;
    const LabelPoint* corners = shape.corners;
    const int n = std::clamp(shape.count, 1, 4);
    // Two convex shapes meet unless an axis of one of them separates them.
    const auto separates = [&](int64_t ax, int64_t ay) {
        int64_t lo1 = INT64_MAX, hi1 = INT64_MIN, lo2 = INT64_MAX, hi2 = INT64_MIN;
        for (int i = 0; i < 4; ++i) {
            const int64_t a = ax * box[i].x + ay * box[i].y;
            lo1 = std::min(lo1, a), hi1 = std::max(hi1, a);
        }
        for (int i = 0; i < n; ++i) {
            const int64_t b = ax * corners[i].x + ay * corners[i].y;
            lo2 = std::min(lo2, b), hi2 = std::max(hi2, b);
        }
        return hi1 < lo2 || hi2 < lo1;
    };
    const auto edgeSeparates = [&](LabelPoint p, LabelPoint q) {
        return separates(-(int64_t{q.y} - p.y), int64_t{q.x} - p.x);
    };
    for (int i = 0; i < 2; ++i) {
        if (edgeSeparates(box[i], box[i + 1])) return false;
    }
    for (int i = 0; i < n; ++i) {
        if (edgeSeparates(corners[i], corners[(i + 1) % n])) return false;
    }
    return !separates(1, 0) && !separates(0, 1);
}

KeepOutShape SegmentBand(LabelPoint a, LabelPoint b, int32_t width) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < 1.0) {
        const int32_t h = std::max(width / 2, 1);
        return {{{a.x - h, a.y - h}, {a.x + h, a.y - h}, {a.x + h, a.y + h}, {a.x - h, a.y + h}},
                4};
    }
    // Half the width across the segment, rounded up.
    const auto nx = static_cast<int32_t>(std::ceil(-dy / length * width / 2.0));
    const auto ny = static_cast<int32_t>(std::ceil(dx / length * width / 2.0));
    return {
        {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
        4,
        false,
        a,
        b,
        width};
}

bool LabelAlongRoute(const LabelCandidate& label, const KeepOutShape& piece) {
    const double px = piece.to.x - piece.from.x, py = piece.to.y - piece.from.y;
    const double tx = label.box[1].x - label.box[0].x, ty = label.box[1].y - label.box[0].y;
    const double pieceLength = std::hypot(px, py), textLength = std::hypot(tx, ty);
    if (pieceLength < 1.0 || textLength < 1.0) return false;
    // Within 30 degrees either way: |sin| of the angle between them.
    if (std::abs(px * ty - py * tx) > 0.5 * pieceLength * textLength) return false;
    // The text's middle, across the piece's line.
    const LabelPoint& middle = label.box[LabelCandidate::kBoxCentre];
    const double across =
        std::abs(px * (middle.y - piece.from.y) - py * (middle.x - piece.from.x)) / pieceLength;
    return across <= std::max(piece.width, 8);
}
