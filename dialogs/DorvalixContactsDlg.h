// The contacts of the fleet-management service, offered as a source of
// destinations. The program has no connection to such a service, so the
// list stays empty; a tap on a row (once rows exist) enables OK, which ends
// with 0. UI thread only.
#pragma once

#include "ui/StdDialog.h"

class ListBox;

class DorvalixContactsDlg : public StdDialog {
public:
    static constexpr int kListId = 9;

    DorvalixContactsDlg() : StdDialog("DorvalixContactsDlg") {}

    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;

    ListBox* List() const { return list_; }

private:
    ListBox* list_ = nullptr;  // child, owned by the element tree
};
