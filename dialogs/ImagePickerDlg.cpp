#include "dialogs/ImagePickerDlg.h"

#include <utility>

#include "ui/ThumbnailGrid.h"

ImagePickerDlg::ImagePickerDlg(std::string layoutName) : StdDialog(std::move(layoutName)) {}

int ImagePickerDlg::OnCreate() {
    StdDialog::OnCreate();
    pictures_ = new ThumbnailGrid("", kGridId, "ImageListBox");
    pictures_->SetVisible(true);
    pictures_->SetEnabled(true);
    pictures_->AddListener(this);
    AddChild(pictures_);
    SetTimer(kTimerMs, this);
    return 0;
}

void ImagePickerDlg::OnTimer() {
    if (pictures_ != nullptr && SwapAnimationKind() == 0) pictures_->LoadThumbnails(kBudgetMs);
}

void ImagePickerDlg::OnOk() {
    if (pictures_ != nullptr) {
        chosenName_ = pictures_->GetSelectedPath();
        pictures_->GetSelectedSize(chosenWidth_, chosenHeight_);
    }
    StdDialog::OnOk();
}
