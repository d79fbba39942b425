/*
 * Steps through consecutive skin images on a timer that starts on showing and stops on hiding or
 * destruction.
 */
#include "ui/Clepsydra.h"

#include "graphics/Bitmap.h"

Clepsydra::Clepsydra(std::string text, int id) : ImageButton(std::move(text), id, "Clepsydra") {
    BitmapHandle first;
    SkinImage(first, kFirstImageId);
    if (const Bitmap* b = first.Get()) SetSize(b->width, b->height);
    first.Release();
}

Clepsydra::~Clepsydra() { KillTimer(this); }

void Clepsydra::OnVisibleChanged(bool visible) {
    ImageButton::OnVisibleChanged(visible);
    if (!parent_) return;
    if (visible) {
        SetTimer(kStepMs, this);
    } else {
        KillTimer(this);
    }
}

void Clepsydra::OnTimer() {
    BitmapHandle image;
    SkinImage(image, kFirstImageId + frame_);
    SetImage(image);
    // Wraps around: frame 12 (image 722) is followed by frame 0 (image 710).
    frame_ = (frame_ + 1) % kFrames;
    InvalidateSelf();
}
