// The frame that the favourites and the recent places share: a list of
// places ("List", id 9) under the standard bars, "GoTo" (20) and
// "ShowOnMap" (21) shown only with the destination buttons (show on map
// only when that screen is provided), and a delete button in long-press
// mode whose release deletes the current row's place and whose hold asks,
// through a posted message once the press is handled, to delete every
// place; the button is shown unpressed afterwards. OK and the row buttons
// are enabled only while a row is current; the list is filled again at
// every binding of the layout. UI thread only.
#pragma once

#include <string>

#include "dialogs/DestinationServices.h"
#include "dialogs/PlaceListBox.h"
#include "ui/StdDialog.h"

class LabelButton;

class PlaceListDlg : public StdDialog {
public:
    static constexpr int kListId = 9;
    static constexpr int kGoToId = 20;
    static constexpr int kShowOnMapId = 21;
    static constexpr int kDeleteAllMessage = 1;

    PlaceListDlg(std::string layoutName, DestinationServices services);

    // The standard bars, then the list filled again.
    void UpdateBars() override;
    // The list, the row buttons and the delete button go to their handlers;
    // anything else to the standard dialog.
    void OnControlEvent(UiElement* sender, int code) override;
    // Delete-all; other codes go to OnMessage.
    void OnPostedMessage(int code) override;

    PlaceListBox* List() const { return list_; }

protected:
    // After StdDialog::OnCreate: the row buttons (disabled), the delete
    // button and the list.
    void AddControls(bool destinationButtons, const char* deleteName, int deleteId,
                     PlaceListBox::RowMaker makeRow);
    void EnableRowButtons(bool enable);

    // The list rebuilt; the row buttons disabled.
    virtual void Fill() = 0;
    virtual void OnListEvent(int code) = 0;
    virtual void GoTo() = 0;
    virtual void ShowOnMap() = 0;
    virtual void DeleteRow() = 0;
    // After asking; the delete button is released by the caller.
    virtual void DeleteAll() = 0;
    virtual void OnMessage(int) {}

    DestinationServices services_;
    PlaceListBox* list_ = nullptr;

private:
    LabelButton* goTo_ = nullptr;
    LabelButton* showOnMap_ = nullptr;
    LabelButton* delete_ = nullptr;
};
