// The picture picker (layout given by the opener, "BackgroundImageDlg" for
// the screen background): a grid of thumbnails ("ImageListBox", id 1) of
// the pictures in the program's "pics" folder, the first cell standing for
// no picture of the user's ("NULL"). A tap selects a cell; OK ends with 0
// and the selected entry's path and size as the result (an empty path when
// none was selected), Back with 1, BackBack with 3. Thumbnails are decoded
// on a 200 ms timer, 100 ms at a time, while no swap animation runs. UI
// thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/StdDialog.h"

class ThumbnailGrid;

class ImagePickerDlg : public StdDialog {
public:
    static constexpr int kGridId = 1;
    static constexpr int kTimerMs = 200;
    static constexpr uint32_t kBudgetMs = 100;

    explicit ImagePickerDlg(std::string layoutName);

    // The standard bars and buttons, the grid; starts the timer.
    int OnCreate() override;
    void OnTimer() override;
    // Takes the selection, then ends with 0.
    void OnOk() override;

    ThumbnailGrid* Pictures() const { return pictures_; }
    const std::string& ChosenName() const { return chosenName_; }
    int32_t ChosenWidth() const { return chosenWidth_; }
    int32_t ChosenHeight() const { return chosenHeight_; }

private:
    ThumbnailGrid* pictures_ = nullptr;
    std::string chosenName_;
    int32_t chosenWidth_ = 0;
    int32_t chosenHeight_ = 0;
};
