#include "dialogs/DorvalixContactsDlg.h"

#include "dialogs/PlaceListBox.h"
#include "ui/PlaceRows.h"

int DorvalixContactsDlg::OnCreate() {
    StdDialog::OnCreate();
    list_ = new PlaceListBox(kListId, "List", [](int id) -> ListRow* { return new FavouriteRow("", id, false, 0); });
    list_->SetVisible(true);
    list_->AddListener(this);
    AddChild(list_);
    EnableOk(false);
    return 0;
}

void DorvalixContactsDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender != nullptr && sender == list_) {
        EnableOk(list_->CurrentRow() >= 0);
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}
