#pragma once
// The busy indicator that dialogs show while they work: an hourglass that
// shows skin images 710 to 722 in turn, one every 500 ms, while it is
// visible and has a parent; hidden, it stops where it was and resumes from
// that frame. Its size is that of image 710. Every instance is named
// "Clepsydra". UI thread only.

#include <cstdint>
#include <string>

#include "ui/ImageButton.h"

class Clepsydra : public ImageButton {
public:
    static constexpr int32_t kFirstImageId = 710;
    static constexpr int32_t kFrames = 13;
    static constexpr int kStepMs = 500;

    Clepsydra(std::string text, int id);
    // Stops its timer first.
    ~Clepsydra() override;

    void OnVisibleChanged(bool visible) override;
    // Installs the next image and repaints.
    void OnTimer() override;
    int32_t Frame() const { return frame_; }

private:
    int32_t frame_ = 0;
};
