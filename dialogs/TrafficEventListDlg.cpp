#include "dialogs/TrafficEventListDlg.h"

#include <string>
#include <utility>

#include "mapscreen/TrafficEventRow.h"
#include "navigation/RouteTrafficList.h"
#include "ui/Clepsydra.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/ListBox.h"
#include "ui/ListRow.h"
#include "ui/SkinManager.h"

namespace {

class TrafficEventListBox : public ListBox {
public:
    TrafficEventListBox(int id, std::string name) : ListBox("", id, std::move(name)) {}
    ListRow* CreateRow(const std::string&, int id) override {
        return new TrafficEventRow("", id, false);
    }
};

// The dark font of the light list rows: the note stands on the list.
constexpr int32_t kEmptyFont = ListRow::kLightRowFont;

// The list's selection events.
constexpr int kListTap = 1;
constexpr int kListSelect = 14;

}  // namespace

TrafficEventListDlg::TrafficEventListDlg(Prepare prepare)
    : StdDialog("TrafficEventListDlg"), prepare_(std::move(prepare)) {}

TrafficEventListDlg::~TrafficEventListDlg() { KillTimer(this); }

int TrafficEventListDlg::OnCreate() {
    StdDialog::OnCreate();
    delete_ = new LabelButton("", kDeleteId, "Delete");
    delete_->SetVisible(true);
    delete_->SetEnabled(false);
    delete_->AddListener(this);
    AddChild(delete_);
    list_ = new TrafficEventListBox(kListId, "List");
    list_->SetVisible(true);
    list_->SetEnabled(false);
    list_->SetSingleSelection(true);
    list_->AddListener(this);
    AddChild(list_);
    empty_ = new Label("", "Empty");
    empty_->SetFontId(kEmptyFont);
    empty_->SetTextAlignment(kAlignCenter | kAlignMiddle);
    empty_->SetMultiline(true);
    if (SkinManager* skin = SkinManager::Current()) empty_->SetText(skin->GetText(kNoEventsText));
    empty_->SetVisible(false);
    AddChild(empty_);
    clepsydra_ = new Clepsydra("", -1);
    clepsydra_->SetVisible(false);
    AddChild(clepsydra_);
    return 0;
}

void TrafficEventListDlg::UpdateBars() {
    StdDialog::UpdateBars();
    if (!list_) return;
    KillTimer(this);
    list_->Clear();
    list_->SetEnabled(false);
    delete_->SetEnabled(false);
    empty_->SetVisible(false);
    clepsydra_->SetVisible(true);
    shown_ = 0;
    stepped_ = false;
    searching_ = true;
    finder_ = prepare_ ? prepare_() : nullptr;
    if (!finder_) {
        StopSearch();
        return;
    }
    Step();
    if (searching_) SetTimer(kStepMs, this);
}

void TrafficEventListDlg::OnLayout() {
    StdDialog::OnLayout();
    if (empty_ && list_) empty_->SetRect(list_->Rect());
    if (clepsydra_) {
        clepsydra_->SetPos((Width() - clepsydra_->Width()) / 2,
                           (Height() - clepsydra_->Height()) / 2);
    }
}

// The route finder answers everything in its first step; the next one
// hands the rows over and ends the search.
void TrafficEventListDlg::Step() {
    if (!searching_ || !finder_) return;
    if (!stepped_) {
        stepped_ = true;
        if (!finder_->Build()) StopSearch();
        return;
    }
    const std::vector<RouteTrafficEvent>& found = finder_->Entries();
    if (shown_ < found.size()) {
        for (; shown_ < found.size(); ++shown_) {
            const RouteTrafficEvent& e = found[shown_];
            list_->AddRow({e.categoryText, e.distanceText, std::to_string(e.number), e.streetName,
                           e.place, e.secondName, std::to_string(e.roadObjectId)});
        }
        list_->Relayout(true);
    }
    StopSearch();
}

void TrafficEventListDlg::StopSearch() {
    searching_ = false;
    finder_.reset();
    KillTimer(this);
    if (clepsydra_) clepsydra_->SetVisible(false);
    if (list_) list_->SetEnabled(true);
    if (empty_ && list_) empty_->SetVisible(list_->Rows().empty());
    InvalidateSelf();
}

void TrafficEventListDlg::OnTimer() { Step(); }

void TrafficEventListDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender != nullptr && sender == list_) {
        if (code == kListTap || code == kListSelect) delete_->SetEnabled(list_->CurrentRow() >= 0);
        return;
    }
    if (sender != nullptr && sender == delete_) return;
    StdDialog::OnControlEvent(sender, code);
}

void TrafficEventListDlg::OnBack() {
    StopSearch();
    StdDialog::OnBack();
}

void TrafficEventListDlg::OnBackBack() {
    StopSearch();
    StdDialog::OnBackBack();
}
