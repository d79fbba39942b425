#include "dialogs/FavMainDlg.h"

#include <memory>
#include <string>
#include <utility>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/AddToFavDlg.h"
#include "dialogs/LocationActionDlg.h"
#include "search/FavouritesList.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/PlaceRows.h"

namespace {

constexpr int kFavMainDlgMessageSize = 24;

}  // namespace

FavMainDlg::FavMainDlg(DestinationServices services)
    : PlaceListDlg("FavMainDlg", std::move(services)) {}

void FavMainDlg::ShowDestinationButtons(bool on) {
    showDestinationButtons_ = on;
    SetLayoutName(on ? "FavMainDlg_2" : "FavMainDlg");
}

int FavMainDlg::OnCreate() {
    StdDialog::OnCreate();
    AddControls(showDestinationButtons_, "Minus", kMinusId,
                [](int id) -> ListRow* { return new FavouriteRow("", id, false, 0); });
    AddDialogButton(*this, "Plus", kPlusId, true);
    if (services_.remoteDisplays) {
        services_.remoteDisplays(&remoteRefresh_, true);
        remoteRegistered_ = true;
    }
    return 0;
}

void FavMainDlg::Fill() {
    if (list_ == nullptr) return;
    list_->Clear();
    if (FavouritesList* favourites = services_.favourites) {
        const int count = int(favourites->Entries().size());
        for (int i = 0; i < count; ++i) {
            const FavouriteLocation& f = favourites->GetLocationAt(i);
            list_->AddRow({std::to_string(i + 1), f.name, f.description});
        }
    }
    list_->Relayout(true);
    EnableRowButtons(false);
}

int FavMainDlg::CurrentIndex() const {
    if (list_ == nullptr || services_.favourites == nullptr) return -1;
    const int row = list_->CurrentRow();
    return row >= 0 && row < int(services_.favourites->Entries().size()) ? row : -1;
}

void FavMainDlg::OnListEvent(int code) {
    if (code == ListBox::kLongPress) {
        PostMessage(kRenameMessage, this);
    } else {
        EnableRowButtons(CurrentIndex() >= 0);
    }
}

void FavMainDlg::OnMessage(int code) {
    if (code == kRenameMessage) Rename();
}

void FavMainDlg::Use(const FavouriteLocation& favourite) {
    chosen_ = favourite;
    RecordInHistory(services_, favourite, true);
}

void FavMainDlg::OnOk() {
    const int index = CurrentIndex();
    if (index < 0) return;
    Use(services_.favourites->GetLocationAt(index));
    if (selectMode_ && !viaMode_) {
        EndUnlessBack(*this, kEndOk);
        return;
    }
    FavouriteLocation place = chosen_;
    place.SetExact(!viaMode_);
    const int code = RunLocationActions(services_, place, viaMode_);
    Fill();
    EndUnlessBack(*this, code);
}

void FavMainDlg::GoTo() {
    const int index = CurrentIndex();
    if (index < 0) return;
    Use(services_.favourites->GetLocationAt(index));
    EndUnlessBack(*this, NavigateTo(services_, chosen_));
}

void FavMainDlg::ShowOnMap() {
    const int index = CurrentIndex();
    if (index < 0 || !services_.showOnMap) return;
    Use(services_.favourites->GetLocationAt(index));
    const int code = services_.showOnMap(chosen_);
    if (code == 2 || code == kEndBackToMap || code == kEndWindowClosed) EndUnlessBack(*this, code);
}

void FavMainDlg::DeleteRow() {
    const int index = CurrentIndex();
    if (index < 0) return;
    const std::string name = services_.favourites->GetLocationAt(index).name;
    const int answer = ShowMessage(kDeleteText, destination_text::kYes, destination_text::kNo,
                                   &name, -1, kFavMainDlgMessageSize, true);
    if (answer != 0) return;
    if (services_.favourites->RemoveAt(index) == 1) changed_ = true;
    Fill();
}

void FavMainDlg::DeleteAll() {
    FavouritesList* favourites = services_.favourites;
    const int answer = ShowMessage(kDeleteAllText, destination_text::kYes, destination_text::kNo,
                                   nullptr, -1, kFavMainDlgMessageSize, true);
    if (answer == 0 && favourites != nullptr) {
        for (int i = int(favourites->Entries().size()) - 1; i >= 0; --i) {
            if (favourites->RemoveAt(i) == 1) changed_ = true;
        }
        Fill();
    }
}

void FavMainDlg::Rename() {
    const int index = CurrentIndex();
    if (index < 0 || !services_.enterText) return;
    std::string text = services_.favourites->GetLocationAt(index).name;
    const int code = services_.enterText(text);
    if (code == kEndOk) {
        // An emptied or blank name would leave a row nobody can tell from
        // another: the favourite keeps the name it had.
        if (!FavouritesList::IsBlankName(text) &&
            text != services_.favourites->GetLocationAt(index).name)
            services_.favourites->Rename(index, text);
        Fill();
    } else if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndUnlessBack(*this, code);
    } else {
        EnableRowButtons(true);
    }
}

void FavMainDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender != nullptr && sender->Id() == kPlusId) {
        if (code == 1) Add();
        return;
    }
    PlaceListDlg::OnControlEvent(sender, code);
}

void FavMainDlg::Add() {
    using namespace destination_text;
    FavouritesList* favourites = services_.favourites;
    if (favourites == nullptr) return;
    if (favourites->GetCount() >= favourites->GetMaxCount()) {
        ShowMessage(kFavouritesFull, kOk, -1, nullptr, kFavouritesFullCaption, kFavMainDlgMessageSize,
                    true);
        return;
    }
    int code = kEndBack;
    std::unique_ptr<Location> place;
    {
        AddToFavDlg add(services_);
        code = add.DoModal();
        if (code == kEndOk) place = add.GetLocation().Clone();
    }
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndUnlessBack(*this, code);
        return;
    }
    if (place) favourites->AddLocation(*place);
    Fill();
}

int FavMainDlg::OnClose() {
    if (remoteRegistered_) {
        services_.remoteDisplays(&remoteRefresh_, false);
        remoteRegistered_ = false;
    }
    if (changed_ && services_.settings)
        services_.settings->NotifySectionChanged(SettingSection::Map);
    return StdDialog::OnClose();
}
