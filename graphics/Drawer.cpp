/*
 * Keeps the depth surface and clip bounds common to all drawers; a target 100 wide gives columns 0
 * to 99.
 */
#include "graphics/Drawer.h"

#include "graphics/RasterTarget.h"

void Drawer::SetDepthSurface(RasterTarget* depthTarget) {
    if (depthTarget == depthTarget_) return;
    depthTarget_ = depthTarget;
    ClearDepth();
}

void Drawer::ResetClip() {
    if (target_ == nullptr) {
        clip_ = ClipBounds{};
        return;
    }
    clip_ = ClipBounds{0, target_->width - 1, 0, target_->height - 1};
}
