#include "dialogs/PlaceListDlg.h"

#include <utility>

#include "ui/LabelButton.h"

PlaceListDlg::PlaceListDlg(std::string layoutName, DestinationServices services)
    : StdDialog(std::move(layoutName)), services_(std::move(services)) {}

void PlaceListDlg::AddControls(bool destinationButtons, const char* deleteName, int deleteId,
                               PlaceListBox::RowMaker makeRow) {
    goTo_ = AddDialogButton(*this, "GoTo", kGoToId, destinationButtons);
    showOnMap_ = AddDialogButton(*this, "ShowOnMap", kShowOnMapId,
                                 destinationButtons && bool(services_.showOnMap));
    delete_ = AddDialogButton(*this, deleteName, deleteId, true);
    delete_->SetLongPress(true);
    list_ = new PlaceListBox(kListId, "List", std::move(makeRow));
    list_->SetVisible(true);
    list_->AddListener(this);
    AddChild(list_);
    EnableRowButtons(false);
}

void PlaceListDlg::UpdateBars() {
    StdDialog::UpdateBars();
    Fill();
}

void PlaceListDlg::EnableRowButtons(bool enable) {
    EnableOk(enable);
    for (LabelButton* b : {goTo_, showOnMap_, delete_}) {
        if (b) b->SetEnabled(enable);
    }
}

void PlaceListDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (sender == list_) {
        OnListEvent(code);
    } else if (sender == goTo_) {
        if (code == 1) GoTo();
    } else if (sender == showOnMap_) {
        if (code == 1) ShowOnMap();
    } else if (sender == delete_) {
        // The release of a short press deletes the row; a held press asks
        // to delete everything once the press has been handled.
        if (code == 4) {
            DeleteRow();
        } else if (code == 2) {
            PostMessage(kDeleteAllMessage, this);
        }
    } else {
        StdDialog::OnControlEvent(sender, code);
    }
}

void PlaceListDlg::OnPostedMessage(int code) {
    if (code != kDeleteAllMessage) {
        OnMessage(code);
        return;
    }
    DeleteAll();
    if (delete_) delete_->SetPressed(false);
}
