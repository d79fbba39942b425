/*
 * Picks the map scale for each position from the distance to the next manoeuvre and the speed.
 * ComputeZoom first moves the state on, then derives the scale from that state and from the scale
 * it returned before, so results depend on the order of calls. A user's zoom resets both the
 * normal and the current scale.
 */
#include "navigation/AutoZoomer.h"

#include <algorithm>

#include "base/LogChannel.h"
#include "navigation/AutoZoomLog.h"

AutoZoomer::AutoZoomer(const Settings& settings, int32_t mapScale)
    : settings_(settings), current_(mapScale), normal_(mapScale) {
    AutoZoomerLog->SetFlags(0);
}

void AutoZoomer::Reset() {
    state_ = kFree;
    manual_ = false;
}

void AutoZoomer::SetNormalZoom(int32_t scale) {
    normal_ = current_ = scale;
    AutoZoomerLog->AppendText("Setting normal zoom: ").AppendInt(scale).FlushPending();
    // Without this hold the next approach position would replace the user's scale with the
    // computed one.
    if (state_ == kApproach) manual_ = true;
}

void AutoZoomer::UpdateState(int32_t d) {
    if (d <= settings_.maneuverDistance) {
        state_ = d > settings_.nearDistance ? kApproach : kNear;
    } else if (state_ == kApproach || state_ == kNear) {
        state_ = kAfter;
        afterStart_ = d;
    } else if (state_ == kAfter && afterStart_ - d > settings_.afterDistance) {
        state_ = kFree;
    }
}

void AutoZoomer::ApplySpeed(int32_t v) {
    const int32_t c = settings_.criticalSpeed;
    if (v == -1 || v <= c || c <= 0) return;
    // The widening is complete at twice the critical speed. With approach zoom 60, normal 300 and
    // critical speed 60, a speed of 90 gives 60 + 240 * 30 / 60 = 180, and 120 or more gives 300.
    // A scale that is already wider stays.
    const int32_t s = std::min(v, 2 * c);
    const int32_t widened =
        settings_.approachZoom + (normal_ - settings_.approachZoom) * (s - c) / c;
    if (current_ < widened) current_ = widened;
}

int32_t AutoZoomer::ComputeZoom(int32_t d, int32_t v) {
    if (!on_ || settings_.approachZoom >= normal_) return normal_;
    UpdateState(d);
    switch (state_) {
        case kApproach: {
            if (manual_) return current_;
            const int32_t span = settings_.maneuverDistance - settings_.nearDistance;
            // Runs linearly from the normal zoom at the manoeuvre distance to the approach zoom at
            // the near distance: with the defaults and normal 300, 175 m gives 60 + 240 * 125 /
            // 250 = 180.
            const int32_t target = settings_.approachZoom + (normal_ - settings_.approachZoom) *
                                                                (d - settings_.nearDistance) /
                                                                (span != 0 ? span : 1);
            // Closer at once, wider at most one step per position.
            current_ = std::min(current_ + settings_.zoomOutStep, target);
            ApplySpeed(v);
            return current_;
        }
        case kNear:
            if (!manual_) {
                current_ = settings_.approachZoom;
                ApplySpeed(v);
            }
            // The first near position still returns the user's scale and ends the hold; the next
            // one takes the approach zoom.
            manual_ = false;
            return current_;
        case kAfter:
            return current_;
        default:
            break;
    }
    // A hold left over from an approach that never reached the near state lasts one more position
    // here.
    if (manual_) {
        manual_ = false;
        return current_;
    }
    const int32_t old = current_;
    // A step that lands exactly on the normal zoom does not pass the test for overshooting below,
    // so it gets its own log line.
    if (current_ + settings_.zoomOutStep == normal_) {
        AutoZoomerLog->AppendText("last zoom out from ")
            .AppendInt(current_)
            .AppendText(" to ")
            .AppendInt(normal_)
            .FlushPending();
    }
    current_ += settings_.zoomOutStep;
    if (current_ > normal_) {
        // At rest on the normal zoom each position steps over it and is cut back; this test keeps
        // those positions out of the log.
        if (old < normal_) {
            AutoZoomerLog->AppendText("out finished: ")
                .AppendInt(normal_)
                .AppendText(", tried to ")
                .AppendInt(current_)
                .FlushPending();
        }
        current_ = normal_;
        return current_;
    }
    AutoZoomerLog->AppendText("out zoom: ").AppendInt(current_).FlushPending();
    return current_;
}
