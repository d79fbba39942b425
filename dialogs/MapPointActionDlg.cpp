/*
 * Shows what lies at a tapped map point and runs the actions offered for it. SetPoint picks the
 * records and must come before the lists are filled; FillInfoList turns them into rows, ChooseRow
 * opens one record's details, and the buttons act on the tapped point or on the chosen record.
 * Rows and records share their indexes, so whatever changes the map data goes through SetPoint
 * again, mostly by Repick. In warning mode the dialog shows one traffic event and makes fewer
 * controls, which is why many pointers may be null.
 */
#include "dialogs/MapPointActionDlg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/NumberText.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TextArgument.h"
#include "dialogs/AddUserPoiDlg.h"
#include "dialogs/ChoiceListDlg.h"
#include "dialogs/MapPointServices.h"
#include "dialogs/PoiShownName.h"
#include "mapdata/PoiInfo.h"
#include "mapscreen/DiagramView.h"
#include "mapscreen/MapObjectRow.h"
#include "search/FavouritesList.h"
#include "search/UserPoiManager.h"
#include "ui/Clepsydra.h"
#include "ui/Frame.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/NinePieces.h"
#include "ui/ObjectInfoRow.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"
#include "ui/StackPanel.h"

namespace {

// UI texts.
constexpr int32_t kFavouritesFullCaption = 7;
constexpr int32_t kFavouritesFullText = 8;
constexpr int32_t kYesText = 13;
constexpr int32_t kNoText = 14;
constexpr int32_t kNewDestinationText = 23;
constexpr int32_t kOkText = 24;
constexpr int32_t kAddFavouriteText = 58;
constexpr int32_t kMetreText = 101;
constexpr int32_t kSpeedUnitText = 103;
constexpr int32_t kQuestionCaption = 455;
constexpr int32_t kSimulateText = 623;
constexpr int32_t kSimulateCaption = 624;
constexpr int32_t kSimulateYes = 1602;
constexpr int32_t kSimulateNo = 1603;
constexpr int32_t kAddUserPoiText = 1332;
constexpr int32_t kDeletePoiText = 1349;
constexpr int32_t kOtherObjectText = 1460;
constexpr int32_t kEventStartText = 1544;
constexpr int32_t kEventEndText = 1545;
constexpr int32_t kTrafficEventText = 1546;
constexpr int32_t kDeleteEventText = 1547;
constexpr int32_t kEventKindText = 1567;
constexpr int32_t kEventDescriptionText = 1568;
constexpr int32_t kEventNumberText = 1604;
constexpr int32_t kEventWindowText = 1606;
constexpr int32_t kEventDurationTexts[3] = {1607, 1608, 1609};
constexpr int32_t kOtherRoadCategoryText = 11448;

// A place picked on the map, in the location history's numbering.
constexpr int32_t kHistoryPoint = 2;
constexpr int32_t kHistoryFavourite = 3;
constexpr int32_t kAddFavouriteIcon = 861;
constexpr int32_t kAddUserPoiIcon = 922;
constexpr int32_t kTrafficEventIcon = 864;
constexpr int32_t kLogFont = 2018;
constexpr int32_t kAlignCentre = 0x12;
// The summary's lines: the caption's UI text and the summary text shown
// after it (the duration, text 3, is left out).
constexpr std::pair<int32_t, size_t> kSummaryLines[] = {
    {1462, 0}, {1463, 1}, {1464, 2}, {1465, 4}, {1466, 5}, {1467, 6}, {1468, 7},
};
// Half the side of the pick box in degrees: a point at 21.0 is searched from 20.99999 to 21.00001.
constexpr double kBoxHalf = 0.00001;
constexpr int kToolBarOrientation = 1;

// Text number i of the record, counted from 1; empty past its end.
const std::string& Field(const MapInfoRecord& r, size_t i) {
    // Static, so that the returned reference stays valid when the text is missing; number 0 also
    // gives the empty text.
    static const std::string kEmpty;
    return i >= 1 && i <= r.texts.size() ? r.texts[i - 1] : kEmpty;
}

// The leading decimal number of the text; 0 when there is none.
int64_t Number(const std::string& text) {
    // from_chars skips no leading blanks and leaves the value alone on failure: "12a" gives 12,
    // while " 12" and a number too large for 64 bits give 0.
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string RoadCategoryText(const std::string& code) {
    switch (Number(code)) {
        case 9:
            return SkinText(11423);
        case 10:
            return SkinText(11425);
        case 11:
            return SkinText(11426);
        case 12:
            return SkinText(11427);
        default:
            return SkinText(kOtherRoadCategoryText);
    }
}

// The event's date "day.month.year" from three texts beginning at first.
std::string EventDate(const MapInfoRecord& r, size_t first) {
    // The texts run year, month, day, so they are joined backwards: "2024", "5", "7" becomes
    // "7.5.2024", without padding.
    return Field(r, first + 2) + "." + Field(r, first + 1) + "." + Field(r, first);
}

// The language's text with the number in place of its first %d, %i or %s.
// The event's description: the UI text whose number the traffic data gives
// in its third text; empty for a number that names no text (none, negative,
// or past the text numbers, which a cast would wrap onto another text).
std::string EventDescription(const MapInfoRecord& r) {
    const int64_t id = Number(Field(r, 3));
    if (id <= 0 || id > INT32_MAX) return {};
    return SkinText(int32_t(id));
}

std::string TwoDigits(const std::string& value) { return value == "0" ? "00" : value; }

LabelButton* MakeButton(const char* name, int id, bool visible, ControlListener* listener) {
    auto* b = new LabelButton("", id, name);
    b->SetVisible(visible);
    b->AddListener(listener);
    return b;
}

// Accepts null because the controls made depend on the mode; shared code can show or hide a button
// without asking whether it exists.
void ShowControl(UiElement* e, bool visible) {
    if (e) e->SetVisible(visible);
}

// Automatic sizing is off because OnLayout gives these labels their rectangles; they stay hidden
// until ShowLogSummary fills them.
Label* MakeLogLabel(int32_t alignment) {
    auto* label = new Label("", "");
    label->SetFontId(kLogFont);
    label->SetMultiline(true);
    label->SetAutoSize(false);
    label->SetTextAlignment(alignment);
    label->SetVisible(false);
    return label;
}

DiagramView* MakeDiagram(int id, const char* name) {
    auto* diagram = new DiagramView("", id, name);
    diagram->SetVisible(false);
    return diagram;
}

std::string TimeField(int32_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

ListRow* InfoListBox::CreateRow(const std::string& name, int id) {
    return new MapObjectRow(name, id, false);
}

ListRow* DetailListBox::CreateRow(const std::string& name, int id) {
    return new ObjectInfoRow(name, id, false);
}

MapPointActionDlg::MapPointActionDlg(MapPointServices& services, SettingsStore& settings)
    : Dialog("MapPointActionDlg", true), services_(services), settings_(settings) {}

// Replaces all records, so pointers and references into records_ are invalid afterwards and a kept
// index may name another object. The view rectangle is stored so that Repick can repeat the same
// search.
void MapPointActionDlg::SetPoint(const RectD& view, double x, double y) {
    viewRect_ = view;
    pointX_ = x;
    pointY_ = y;
    records_ = services_.PickAt(view, x, y);
    // Rows and records share one running index over the categories.
    std::stable_sort(
        records_.begin(), records_.end(),
        [](const MapInfoRecord& a, const MapInfoRecord& b) { return a.category < b.category; });
    // Degrees become whole millionths, cut towards zero: 21.0123456 is stored as 21012345.
    point_.x = int32_t(x * 1e6);
    point_.y = int32_t(y * 1e6);
    point_.name = services_.DescribePosition(x, y);
}

// The small box becomes the stored view rectangle, so later refreshes search it too. The event key
// is kept separately and lets DeleteEvent work in warning mode without a matching record.
void MapPointActionDlg::SetPointWithBox(double x, double y, uint32_t eventLo, uint32_t eventHi) {
    const RectD box{x - kBoxHalf, y - kBoxHalf, x + kBoxHalf, y + kBoxHalf};
    SetPoint(box, x, y);
    eventKey_[0] = eventLo;
    eventKey_[1] = eventHi;
}

int MapPointActionDlg::OnCreate() {
    frame_ = new Frame("", -1, "Frame");
    NinePieceImages pieces;
    LoadNinePieces(pieces, kFrameImage);
    frame_->SetImages(pieces);
    frame_->SetVisible(true);

    backBack_ = MakeButton("BackBack", kBackBackId, true, this);
    infoList_ = new InfoListBox("", kInfoListId, "List1");
    infoList_->SetVisible(true);
    detailList_ = new DetailListBox("", kDetailListId, "List2");
    detailList_->SetVisible(false);
    for (ListBox* list : {static_cast<ListBox*>(infoList_), static_cast<ListBox*>(detailList_)}) {
        list->SetSingleSelection(false);
        list->AddListener(this);
    }
    auto* toolBar = new StackPanel("", -1, kToolBarOrientation, "ToolBar");
    toolBar->SetVisible(true);
    toolBar_ = toolBar;
    clepsydra_ = new Clepsydra("", -1);
    clepsydra_->SetVisible(false);

    // The mode must be set before this point. Controls not made here stay null for the dialog's
    // life, and the later code tests for that.
    if (mode == kModeWarning) {
        deleteEvent_ = MakeButton("DeleteEvent", kDeleteEventId, false, this);
        editEvent_ = MakeButton("EditEvent", kEditEventId, false, this);
        frame_->AddChild(deleteEvent_);
        frame_->AddChild(editEvent_);
    } else {
        const bool route = services_.HasRoute();
        via_ = MakeButton("Via", kViaId, true, this);
        // Without a route the via buttons stay visible but disabled; the destination button needs
        // no route.
        via_->SetEnabled(route);
        viaNear_ = MakeButton("Via_Near", kViaNearId, true, this);
        viaNear_->SetEnabled(route);
        end_ = MakeButton("End", kEndId, true, this);
        addEvent_ = MakeButton("AddEvent", kAddEventId, true, this);
        deleteEvent_ = MakeButton("DeleteEvent", kDeleteEventId, false, this);
        editEvent_ = MakeButton("EditEvent", kEditEventId, false, this);
        edit_ = MakeButton("Edit", kEditId, false, this);
        delete_ = MakeButton("Delete", kDeleteId, false, this);
        // These three sit in the tool bar and disappear with it, while the event, POI and log
        // buttons belong to the frame and are switched one by one.
        toolBar->AddChild(end_);
        toolBar->AddChild(via_);
        toolBar->AddChild(viaNear_);
        for (UiElement* b : {addEvent_, deleteEvent_, editEvent_, edit_, delete_})
            frame_->AddChild(b);
        logOff_ = MakeButton("LogOff", kLogOffId, false, this);
        histVel_ = MakeButton("HistVel", kHistVelId, false, this);
        histHeight_ = MakeButton("HistHeight", kHistHeightId, false, this);
        logInfo_ = MakeButton("LogInfo", kLogInfoId, false, this);
        for (UiElement* b : {logOff_, histVel_, histHeight_, logInfo_}) frame_->AddChild(b);
    }
    // The add menu needs something to add to; the user-POI editor a store;
    // EditEvent the traffic event editor.
    const UserPoiServices pois = services_.UserPois();
    const bool poiStore = pois.pois != nullptr && pois.categories != nullptr;
    if (addEvent_) {
        // One possible target is enough to enable the button; ShowAddMenu then leaves out the
        // choices that are not available.
        addEvent_->SetEnabled(poiStore || services_.Favourites() != nullptr ||
                              services_.EditsTrafficEvents());
    }
    if (edit_) edit_->SetEnabled(poiStore);
    if (editEvent_) editEvent_->SetEnabled(services_.EditsTrafficEvents());
    frame_->AddChild(toolBar_);
    frame_->AddChild(infoList_);
    frame_->AddChild(detailList_);
    if (mode != kModeWarning) {
        logText_ = MakeLogLabel(0);
        logTitle_ = MakeLogLabel(kAlignCentre);
        velocityDiagram_ = MakeDiagram(kVelocityDiagramId, "VelocityDiagram");
        heightDiagram_ = MakeDiagram(kHeightDiagramId, "HeightDiagram");
        for (UiElement* e : std::initializer_list<UiElement*>{logText_, logTitle_, velocityDiagram_,
                                                              heightDiagram_})
            frame_->AddChild(e);
    }
    frame_->AddChild(backBack_);
    frame_->AddChild(clepsydra_);
    AddChild(frame_);
    AnimatePopupOpen();
    return 0;
}

void MapPointActionDlg::BindLayout() {
    Dialog::BindLayout();
    // Rows exist only once the layout has given the lists their pages; a
    // later binding (a skin change) rebuilds what was shown.
    if (!infoList_) return;
    if (mode == kModeWarning) {
        ShowWarningEvent();
        return;
    }
    FillInfoList();
    // Filling the info list does not change which list is visible, so open details are still
    // recognised here and are rebuilt by choosing the same row again.
    if (detailList_->IsVisible() && selectedRow_ >= 0) ChooseRow(selectedRow_);
}

void MapPointActionDlg::OnLayout() {
    // A layout may come before OnCreate has made the controls.
    if (!infoList_ || !backBack_) return;
    // The button keeps to the list's right edge. A skin that leaves a strip
    // above the list has it there, clear of the rows and the scroll bar;
    // otherwise it sits on the list's top corner.
    const int x = infoList_->X() + infoList_->Width() - backBack_->Width() - 1;
    // A button at y 5 with height 30 ends at 35: it stays there above a list starting at 40, but
    // moves to 20 when the list starts at 20.
    const int y =
        backBack_->Y() + backBack_->Height() <= infoList_->Y() ? backBack_->Y() : infoList_->Y();
    // Moved only when the position differs, so a layout that is already right causes no further
    // change.
    if (backBack_->X() != x || backBack_->Y() != y) backBack_->SetPos(x, y);
    if (mode == kModeWarning) {
        ShowControl(editEvent_, true);
        ShowControl(deleteEvent_, true);
    }
    if (logText_ && logTitle_) {
        const int w = backBack_->Width();
        const int h = backBack_->Height();
        logTitle_->SetRect({0, 0, infoList_->Width() - w, h});
        logText_->SetRect({0, h, infoList_->Width(), infoList_->Height()});
    }
    // A skin without places for the diagrams gets them over the lists.
    for (DiagramView* d : {velocityDiagram_, heightDiagram_}) {
        if (d && (d->Width() <= 1 || d->Height() <= 1)) {
            d->SetRect({infoList_->X(), infoList_->Y() + backBack_->Height(), infoList_->Width(),
                        infoList_->Height() - backBack_->Height()});
        }
    }
    // Keeps the log buttons hidden when a layout arrives while a diagram or the summary is open.
    if (diagramShown_) ShowLogButtons(false);
    if (clepsydra_ && frame_) {
        // Centres the wait sign in the frame: 60 wide in a frame of 400 gives x 170.
        clepsydra_->SetPos((frame_->Width() - clepsydra_->Width()) / 2,
                           (frame_->Height() - clepsydra_->Height()) / 2);
    }
}

UiRect MapPointActionDlg::GetAnimationRect(int) { return frame_ ? frame_->Rect() : Rect(); }

// The letter carries the sign and the number is formatted without it: x -3.5 starts with "X: W"
// and y 40.2 with "Y: N". A value of exactly 0 takes W or S.
std::string MapPointActionDlg::CoordinateText(double x, double y, int style) {
    return std::string("X: ") + (x > 0 ? "E" : "W") + " " + FormatDegrees(std::fabs(x), style) +
           "\r\nY: " + (y > 0 ? "N" : "S") + " " + FormatDegrees(std::fabs(y), style);
}

// Hours are in the upper 16 bits, minutes in the next 8 and seconds in the lowest 8: 0x000D052A
// gives 13, 5 and 42, shown as "13:05:42".
std::string MapPointActionDlg::PackedTimeLabel(int32_t packed) {
    return TimeField(packed >> 16 & 0xFFFF) + ":" + TimeField(packed >> 8 & 0xFF) + ":" +
           TimeField(packed & 0xFF);
}

// The entry has three columns: the text, the category number, and an extra text that only traffic
// events and POIs fill. The POI kind is passed in because finding it needs the services, which
// this function does not use.
ListEntry MapPointActionDlg::InfoRow(const MapInfoRecord& r, const std::string& poiKind) {
    std::string main;
    std::string extra;
    switch (r.category) {
        case kInfoRoad:
            // A road with id 57 and the texts "Main Street" and "A4" becomes "{57}[A4]Main
            // Street"; with a single text the bracketed part is left out.
            main = "{" + Int64ToString(r.id) + "}" +
                   (r.texts.size() >= 2 ? "[" + Field(r, 2) + "]" + Field(r, 1) : Field(r, 1));
            break;
        case kInfoTraffic:
            main = RoadCategoryText(Field(r, 1));
            extra = Field(r, 2);
            break;
        case kInfoMapPoi:
        case kInfoUserPoi:
            main = PoiShownName(Field(r, 4), poiKind);
            extra = Field(r, 3);
            break;
        case kInfoGpsLog:
            main = Field(r, 3) + "\r\n" + Field(r, 4);
            break;
        case kInfoClass4:
            main =
                r.texts.size() >= 2 ? SkinText(kOtherObjectText) + "\r\n" + Field(r, 2) : Field(r, 1);
            break;
        default:
            main = Field(r, 1);
            break;
    }
    return {main, std::to_string(r.category), extra};
}

// A list sizes each row as it adds it, before the row holds its entry: the
// list is laid out again once filled, so that rows place their icons and a
// two-line text (the coordinates, a log point's date and time) shows whole.
void MapPointActionDlg::FillInfoList() {
    // Adds exactly one row for each record in order, so row i shows records_[i]. Skipping a record
    // here would make ChooseRow open the wrong one.
    infoList_->Clear();
    for (const MapInfoRecord& r : records_) {
        const bool poi = r.category == kInfoMapPoi || r.category == kInfoUserPoi;
        infoList_->AddRow(InfoRow(r, poi ? PoiKindName(r) : std::string()));
    }
    const int style = settings_.GetInt(SettingSection::LastAddress, SettingKey::AddrFormat);
    // The coordinates come last, at index records_.size(), and carry -1 in place of a category, so
    // they are no record and shift no other row.
    infoList_->AddRow({CoordinateText(pointX_, pointY_, style), "-1"});
    infoList_->Relayout(true);
}

// Two indexes are kept. selectedRow_ follows every chosen row and is replayed after a rebuild;
// selectedRecord_ changes only for a real record and tells the edit and delete actions what to
// work on.
void MapPointActionDlg::ChooseRow(int row) {
    selectedRow_ = row;
    // The last row holds the coordinates and has no details.
    if (row < 0 || size_t(row) >= records_.size()) return;
    selectedRecord_ = row;
    ShowDetails(records_[size_t(row)]);
}

// Which of the two lists is visible is also the dialog's state: GoBack and BindLayout ask the
// detail list's visibility to learn whether details are open.
void MapPointActionDlg::ShowDetailList() {
    infoList_->SetVisible(false);
    detailList_->SetVisible(true);
    detailList_->Clear();
}

void MapPointActionDlg::ShowDetails(const MapInfoRecord& r) {
    switch (r.category) {
        case kInfoTraffic:
            // The route and add buttons make way for editing and deleting the event; ResetButtons
            // brings them back.
            for (UiElement* b : {end_, viaNear_, via_, addEvent_}) ShowControl(b, false);
            ShowControl(editEvent_, true);
            ShowControl(deleteEvent_, true);
            ShowDetailList();
            AddEventRows(r);
            break;
        case kInfoUserPoi:
        case kInfoMapPoi:
            if (r.category == kInfoUserPoi) {
                ShowControl(edit_, true);
                ShowControl(delete_, true);
            }
            // The route buttons stay for a POI. They use the tapped point, not the POI's own
            // position.
            ShowControl(addEvent_, false);
            ShowDetailList();
            AddPoiRows(r);
            break;
        case kInfoClass4: {
            ShowDetailList();
            std::string first = Field(r, 1);
            // The first two texts share one row, and an empty first text leaves no blank line
            // above the second.
            if (r.texts.size() >= 2)
                first = first.empty() ? Field(r, 2) : first + "\r\n" + Field(r, 2);
            detailList_->AddRow({first, "71"});
            // The second column is 7 followed by the text's number, so text 3 gets "73"; empty
            // texts are skipped without renumbering the rest.
            for (size_t i = 3; i <= r.texts.size(); ++i) {
                if (!Field(r, i).empty())
                    detailList_->AddRow({Field(r, i), "7" + std::to_string(i)});
            }
            break;
        }
        case kInfoGpsLog:
            // Warning mode makes no log buttons, labels or diagrams. This case can still be
            // reached there when the plain list stands in for a vanished event.
            if (mode == kModeWarning) return;
            ShowLogPoint(r);
            break;
        default:
            // Towns, roads, routes and map objects have no details.
            return;
    }
    // Laid out again now that the rows hold their texts (see FillInfoList).
    detailList_->Relayout(true);
    detailList_->SelectRow(0);
    InvalidateSelf();
}

std::string MapPointActionDlg::PoiKindName(const MapInfoRecord& r) const {
    std::string name;
    int32_t icon = 0;
    services_.FindSubcategory(int32_t(Number(Field(r, 2))), name, icon);
    return name;
}

// Builds the rows from numbered texts of the record, leaving out empty ones. The second column
// gives the row's type, and type "3" matters beyond display: OnControlEvent dials the text of such
// a row when it is tapped.
void MapPointActionDlg::AddPoiRows(const MapInfoRecord& r) {
    const int32_t category = int32_t(Number(Field(r, 1)));
    const int32_t subcategory = int32_t(Number(Field(r, 2)));
    std::string name;
    int32_t icon = 0;
    const bool known = services_.FindSubcategory(subcategory, name, icon);
    detailList_->AddRow({PoiShownName(Field(r, 4), name), "0", Field(r, 3)});
    if (known) detailList_->AddRow({name, "0", std::to_string(icon)});
    const std::string street = Field(r, 5) + " " + Field(r, 6);
    // The joined text holds at least the blank between its parts, so a length of 1 means that both
    // are empty. The town below is tested the same way.
    if (street.size() > 1) detailList_->AddRow({street, "1"});
    const std::string town = Field(r, 8) + " " + Field(r, 7);
    if (town.size() > 1) detailList_->AddRow({town, "2"});
    if (!Field(r, 9).empty()) detailList_->AddRow({Field(r, 9), "3"});
    if (!Field(r, 10).empty()) {
        std::string info = Field(r, 10);
        // The unit follows only a nonzero number of a subcategory with a speed limit: "50" gets
        // it, "0" or plain words do not.
        if (services_.HasSpeedLimit(category, subcategory) && Number(info) != 0)
            info += " " + SkinText(kSpeedUnitText);
        detailList_->AddRow({info, "4"});
    }
    if (!Field(r, 11).empty()) detailList_->AddRow({Field(r, 11), "5"});
}

void MapPointActionDlg::AddEventRows(const MapInfoRecord& r) {
    const std::string category = RoadCategoryText(Field(r, 1));
    detailList_->AddRow({SkinText(kEventKindText) + "\n" + category, "0", Field(r, 2)});
    // Texts 4 to 6 are the start date and 7 its hour; 8 to 10 and 11 are the same for the end.
    // Only whole hours are given, so ":00" is added: hour "14" shows as "14:00".
    detailList_->AddRow({SkinText(kEventStartText) + EventDate(r, 4) + "  " + Field(r, 7) + ":00"});
    detailList_->AddRow({SkinText(kEventEndText) + EventDate(r, 8) + "  " + Field(r, 11) + ":00"});
    if (Number(Field(r, 12)) > 0) {
        detailList_->AddRow(
            {SkinText(kEventNumberText) + ": " + Field(r, 12) + " " + SkinText(kMetreText)});
    }
    // Texts 17 to 26 follow the two fixed columns, so they land in columns 2 to 11 of a single
    // row. Empty ones are added too, because leaving one out would shift the later columns.
    ListEntry schedule{"", "8"};
    bool scheduled = false;
    for (size_t i = 17; i <= 26; ++i) {
        schedule.push_back(Field(r, i));
        // One text that is neither empty nor "0" is enough for the schedule row to appear.
        scheduled = scheduled || (!Field(r, i).empty() && Field(r, i) != "0");
    }
    if (scheduled) detailList_->AddRow(schedule);
    // The row is left out only when all four texts are "0". The texts "7", "30", "9" and "0" show
    // as "7:30-9:00".
    if (Field(r, 27) != "0" || Field(r, 28) != "0" || Field(r, 29) != "0" || Field(r, 30) != "0") {
        detailList_->AddRow({SkinText(kEventWindowText) + "\n" + TwoDigits(Field(r, 27)) + ":" +
                             TwoDigits(Field(r, 28)) + "-" + TwoDigits(Field(r, 29)) + ":" +
                             TwoDigits(Field(r, 30))});
    }
    // Texts 31, 32 and 33 pair with the three captions by index, and a duration of "0" gets no
    // row.
    for (size_t i = 0; i < 3; ++i) {
        const std::string& minutes = Field(r, 31 + i);
        if (minutes != "0")
            detailList_->AddRow({SkinText(kEventDurationTexts[i]) + "\n" + minutes + " min"});
    }
    detailList_->AddRow({SkinText(kEventDescriptionText) + "\n" + EventDescription(r)});
}

void MapPointActionDlg::ShowLogPoint(const MapInfoRecord& r) {
    ShowControl(addEvent_, false);
    ShowDetailList();
    const int style = settings_.GetInt(SettingSection::LastAddress, SettingKey::AddrFormat);
    // The log gives positions in millionths of a degree: "21012345" becomes 21.012345.
    const double x = double(Number(Field(r, 1))) * 1e-6;
    const double y = double(Number(Field(r, 2))) * 1e-6;
    detailList_->AddRow({CoordinateText(x, y, style), "61"});
    // The type number is one less than the text number because the coordinates took two texts for
    // one row: text 3 gets "62" and text 7 gets "66".
    for (size_t i = 3; i <= 7; ++i) detailList_->AddRow({Field(r, i), "6" + std::to_string(i - 1)});
    for (UiElement* b : {end_, viaNear_, via_, edit_, delete_, toolBar_}) ShowControl(b, false);
    ShowLogButtons(true);
}

void MapPointActionDlg::ShowLogButtons(bool visible) {
    for (UiElement* b : {logOff_, histVel_, histHeight_, logInfo_}) ShowControl(b, visible);
}

// The immediate update draws the wait sign before the caller starts reading the log, which keeps
// the UI thread busy until it is done.
void MapPointActionDlg::ShowClepsydra(bool visible) {
    if (!clepsydra_) return;
    clepsydra_->SetVisible(visible);
    clepsydra_->UpdateNow();
}

// The common last step of both diagrams and the summary. It removes the wait sign and sets
// diagramShown_, which makes GoBack return to the log point and OnLayout keep the log buttons
// hidden.
void MapPointActionDlg::EnterLogView() {
    ShowLogButtons(false);
    ShowClepsydra(false);
    ShowControl(detailList_, false);
    diagramShown_ = true;
    InvalidateSelf();
}

void MapPointActionDlg::ShowDiagram(bool altitudes) {
    DiagramView* diagram = altitudes ? heightDiagram_ : velocityDiagram_;
    if (!diagram) return;
    ShowClepsydra(true);
    ShowControl(detailList_, false);
    // Emptied first, because the diagram object is reused and opening it again would otherwise add
    // the series a second time.
    diagram->Clear();
    for (const auto& [value, time] : services_.GpsLogSeries(altitudes))
        diagram->AddValue(value, PackedTimeLabel(time));
    diagram->SetYUnit(altitudes ? "m" : "km/h");
    diagram->SetXUnit("t");
    diagram->SetVisible(true);
    diagram->Relayout(true);
    EnterLogView();
}

void MapPointActionDlg::ShowLogSummary() {
    if (!logText_ || !logTitle_) return;
    ShowClepsydra(true);
    const std::vector<std::string> summary = services_.GpsLogSummary();
    std::string text;
    // The highest index in kSummaryLines is 7, so at least eight texts are needed; with fewer the
    // text stays empty and only the log's name is shown.
    if (summary.size() >= 8) {
        for (const auto& [caption, index] : kSummaryLines)
            text += SkinText(caption) + summary[index] + "\r\n";
    }
    logText_->SetText(text);
    logText_->SetVisible(true);
    logTitle_->SetText(services_.GpsLogName());
    logTitle_->SetVisible(true);
    EnterLogView();
}

// Hides all four log views, since nothing records which one was open. The detail rows were only
// hidden, so they return without being filled again.
void MapPointActionDlg::LeaveLogView() {
    for (UiElement* e :
         std::initializer_list<UiElement*>{logText_, logTitle_, velocityDiagram_, heightDiagram_})
        ShowControl(e, false);
    ShowControl(detailList_, true);
    ShowLogButtons(true);
    diagramShown_ = false;
    InvalidateSelf();
}

void MapPointActionDlg::HideLog() {
    // Written before the observers are told, so that one reading the setting finds the new value.
    settings_.SetString(SettingSection::GPSLogger, SettingKey::LogPath, "");
    // The map drops the log when it hears of the change.
    settings_.NotifyKeyChanged(SettingSection::GPSLogger, SettingKey::LogPath);
    ClosePopup(kEndBack);
}

void MapPointActionDlg::ShowWarningEvent() {
    // Takes the first traffic record, the same one ChosenEvent takes in this mode, so the event
    // shown is the event edited.
    auto event = std::find_if(records_.begin(), records_.end(),
                              [](const MapInfoRecord& r) { return r.category == kInfoTraffic; });
    // The event may have gone from the map since the marker was drawn: the
    // list of what is at the point stands in for it.
    if (event == records_.end()) {
        FillInfoList();
        return;
    }
    const MapInfoRecord& r = *event;
    ShowDetailList();
    detailList_->AddRow({RoadCategoryText(Field(r, 1)), "0", Field(r, 2)});
    detailList_->AddRow({SkinText(kEventStartText) + EventDate(r, 4)});
    detailList_->AddRow({SkinText(kEventEndText) + EventDate(r, 8)});
    // The description is the traffic data's choice of text, so it is only a
    // template: its first "%s" takes the number, nothing in it is a format.
    const std::string description = EventDescription(r);
    // Needs both a positive number and a template: "Works for %s m" with "200" becomes "Works for
    // 200 m".
    if (Number(Field(r, 12)) > 0 && !description.empty())
        detailList_->AddRow({FillFirstArgument(description, Field(r, 12))});
    detailList_->SelectRow(0);
}

// Returns to the state in which the info list is shown. It changes visibility only, so buttons
// disabled in OnCreate stay disabled.
void MapPointActionDlg::ResetButtons() {
    for (UiElement* b : {end_, viaNear_, via_, toolBar_, addEvent_}) ShowControl(b, true);
    for (UiElement* b :
         {editEvent_, deleteEvent_, static_cast<UiElement*>(detailList_), edit_, delete_})
        ShowControl(b, false);
    ShowLogButtons(false);
    ShowControl(infoList_, true);
    InvalidateSelf();
}

// Searches the same rectangle again and returns to the info list. It resets selectedRow_ to -1, so
// a caller that wants the details back must save the row first. References into the old records
// must not be used afterwards.
void MapPointActionDlg::Repick() {
    SetPoint(viewRect_, pointX_, pointY_);
    FillInfoList();
    ResetButtons();
    selectedRow_ = -1;
}

void MapPointActionDlg::OnControlEvent(UiElement* sender, int code) {
    if (!sender) return;
    if (sender == infoList_) {
        if (code == ListBox::kTap || code == ListBox::kRowAction)
            ChooseRow(infoList_->CurrentRow());
        return;
    }
    if (sender == detailList_) {
        const ListEntry* entry = detailList_->CurrentEntry();
        if (entry && EntryText(*entry, 1) == "3" && !EntryText(*entry, 0).empty())
            services_.Dial(EntryText(*entry, 0));
        return;
    }
    switch (sender->Id()) {
        case kEndId:
            SetAsDestination();
            break;
        case kViaId:
            AddAsVia(true);
            break;
        case kViaNearId:
            AddAsVia(false);
            break;
        case kDeleteId:
            DeleteUserPoi();
            break;
        case kAddEventId:
            ShowAddMenu();
            break;
        case kEditId:
            EditUserPoi();
            break;
        case kEditEventId:
            EditEvent();
            break;
        case kLogOffId:
            HideLog();
            break;
        case kHistVelId:
            ShowDiagram(false);
            break;
        case kHistHeightId:
            ShowDiagram(true);
            break;
        case kLogInfoId:
            ShowLogSummary();
            break;
        case kDeleteEventId:
            // The question opens from the main loop, after the button has
            // finished with the pen.
            PostMessage(kDeleteEventMessage, this);
            break;
        case kBackBackId:
            GoBack();
            break;
        default:
            break;
    }
}

void MapPointActionDlg::OnPostedMessage(int code) {
    if (code == kDeleteEventMessage) DeleteEvent();
    if (code == kRefreshMessage) {
        if (mode == kModeWarning) {
            SetPoint(viewRect_, pointX_, pointY_);
            ShowWarningEvent();
        } else {
            // Saved because Repick resets it. The row is then chosen again by position, so it
            // shows whatever record now lies there.
            const int row = selectedRow_;
            Repick();
            if (row >= 0) ChooseRow(row);
        }
    }
}

// The result points into records_ and holds only until the next SetPoint. It is null when nothing
// valid is chosen or the chosen record is not a traffic event.
const MapInfoRecord* MapPointActionDlg::ChosenEvent() const {
    if (mode == kModeWarning) {
        auto event = std::find_if(records_.begin(), records_.end(), [](const MapInfoRecord& r) {
            return r.category == kInfoTraffic;
        });
        return event == records_.end() ? nullptr : &*event;
    }
    if (selectedRecord_ < 0 || size_t(selectedRecord_) >= records_.size()) return nullptr;
    const MapInfoRecord& r = records_[size_t(selectedRecord_)];
    return r.category == kInfoTraffic ? &r : nullptr;
}

void MapPointActionDlg::EditEvent() {
    const MapInfoRecord* event = ChosenEvent();
    if (event == nullptr) return;
    const int code = services_.EditTrafficEvent(*event);
    if (code == kEndOk) {
        // Posted rather than done here, so the records are replaced only after this method has
        // finished with its pointer into them.
        PostMessage(kRefreshMessage, this);
    } else if (code == kEndBackToMap) {
        ClosePopup(kEndBackToMap);
    }
}

// Asks only when a route exists and the alert setting is on; answer 0 means yes. With a true
// result the old route points are already gone, so the caller must go on to set the new
// destination.
bool MapPointActionDlg::ConfirmNewDestination() {
    if (services_.HasRoute() &&
        settings_.GetBool(SettingSection::Automate, SettingKey::NewDestAlert) &&
        ShowMessage(kNewDestinationText, kYesText, kNoText, nullptr, kQuestionCaption, 0, true) !=
            0) {
        return false;
    }
    services_.ClearRoutePoints();
    return true;
}

void MapPointActionDlg::RequestCalculation() {
    bool simulate = false;
    // The simulation is offered only while GPS use is off. Answer 0 chooses it; any other answer
    // still requests the calculation, but without simulation.
    if (!settings_.GetBool(SettingSection::Gps, SettingKey::GpsUsed)) {
        simulate = ShowMessage(kSimulateText, kSimulateYes, kSimulateNo, nullptr, kSimulateCaption,
                               0, true) == 0;
    }
    services_.RequestCalculation(simulate);
}

// The destination is the tapped point even when details of a POI are open. The confirmation comes
// first because it clears the old route points; doing so after SetDestination would put the new
// destination at risk.
void MapPointActionDlg::SetAsDestination() {
    if (!ConfirmNewDestination()) return;
    services_.RememberPlace(kHistoryPoint, point_.x, point_.y, point_.name);
    services_.SetDestination(point_);
    if (autoCalculate) RequestCalculation();
    SetEndCode(kEndOk);
    Close();
}

void MapPointActionDlg::AddAsVia(bool exact) {
    // Changes the dialog's own point, so the flag is set anew on each call and does not depend on
    // an earlier one.
    point_.SetExact(exact);
    // A refused via point (an empty place, a ninth one) is told to the user
    // by the navigator; the dialog ends as after going back, with nothing
    // remembered and nothing calculated, so that its opener does not act as
    // if the point had been added.
    if (services_.AddViaPoint(point_) != 1) {
        SetEndCode(kEndBack);
        Close();
        return;
    }
    services_.RememberPlace(kHistoryPoint, point_.x, point_.y, point_.name);
    // The via point is kept even when no start is set; only the calculation, and with it the
    // simulation question, is left out.
    if (autoCalculate && services_.StartIsSet()) RequestCalculation();
    SetEndCode(kEndOk);
    Close();
}

void MapPointActionDlg::ShowAddMenu() {
    FavouritesList* favourites = services_.Favourites();
    UserPoiServices pois = services_.UserPois();
    MapPointServices::PickedRoad road;
    // The road is looked up only when events can be edited, and road is used later only if this
    // lookup succeeded.
    const bool onRoad = services_.EditsTrafficEvents() && services_.RoadAt(pointX_, pointY_, road);
    enum Choice { kFavourite, kUserPoi, kTrafficEvent };
    // Runs parallel to the menu's items, which vary with what is available. Without favourites,
    // row 0 means the user POI and not the favourite, so the row must be translated through this
    // list.
    std::vector<Choice> choices;
    int code = kEndBack, row = -1;
    {
        // The inner block destroys the menu before the chosen action opens a dialog of its own;
        // only the code and the row are carried out of it.
        ChoiceListDlg menu;
        if (favourites) {
            menu.AddItem(SkinText(kAddFavouriteText), kAddFavouriteIcon);
            choices.push_back(kFavourite);
        }
        if (pois.pois && pois.categories) {
            menu.AddItem(SkinText(kAddUserPoiText), kAddUserPoiIcon);
            choices.push_back(kUserPoi);
        }
        if (onRoad) {
            menu.AddItem(SkinText(kTrafficEventText), kTrafficEventIcon);
            choices.push_back(kTrafficEvent);
        }
        if (choices.empty()) return;
        code = menu.DoModal();
        row = menu.GetSelection();
    }
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        ClosePopup(code);
        return;
    }
    if (code == kEndOk && row >= 0 && size_t(row) < choices.size()) {
        int result = kEndBack;
        switch (choices[size_t(row)]) {
            case kFavourite:
                result = AddToFavourites(*favourites);
                break;
            case kUserPoi:
                result = AddAsUserPoi(std::move(pois));
                break;
            case kTrafficEvent:
                result = AddTrafficEvent(road);
                break;
        }
        // A result other than kEndBack means that the action has closed this dialog. It may also
        // have stopped running while the other dialog was open. In both cases the lists must not
        // be rebuilt; a cancelled action or menu goes on to Repick.
        if (result != kEndBack || !IsRunning()) return;
    }
    Repick();
}

// Answers 1 when the dialog stays open; otherwise it has been closed.
int MapPointActionDlg::AddToFavourites(FavouritesList& favourites) {
    if (favourites.GetCount() >= favourites.GetMaxCount()) {
        ShowMessage(kFavouritesFullText, kOkText, -1, nullptr, kFavouritesFullCaption, 0, true);
        return kEndBack;
    }
    SuspendRedraw();
    // A copy, so the name entered for the favourite does not replace the name of the tapped point.
    Location favourite = point_;
    const std::string fallback = favourites.MakeDefaultName();
    std::string name = fallback;
    const int code = services_.EnterText(name);
    ResumeRedraw();
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        ClosePopup(code);
        return code;
    }
    if (code != kEndOk) return kEndBack;
    // The default name is both the suggestion in the text entry and the replacement for a blank
    // answer.
    favourite.name = FavouritesList::IsBlankName(name) ? fallback : name;
    favourites.AddLocation(favourite);
    services_.RememberPlace(kHistoryFavourite, point_.x, point_.y, favourite.name);
    // 1: the point was not used for the route.
    SetEndCode(kEndBack);
    Close();
    // The return value differs from the end code on purpose: it only tells ShowAddMenu that the
    // dialog is closed, while the opener receives kEndBack.
    return kEndOk;
}

int MapPointActionDlg::AddAsUserPoi(UserPoiServices pois) {
    int code = kEndBack;
    {
        // The inner block destroys the editor before this dialog is closed; its code alone decides
        // what follows.
        AddUserPoiDlg editor(std::move(pois));
        editor.SetNewPoi(point_);
        code = editor.DoModal();
    }
    if (code == kEndOk || code == kEndBackToMap || code == kEndWindowClosed) {
        SetEndCode(code);
        Close();
        return code;
    }
    return kEndBack;
}

int MapPointActionDlg::AddTrafficEvent(const MapPointServices::PickedRoad& road) {
    // The editor ends with 3 once the event is stored: back to the map,
    // where the new event shows.
    const int code = services_.AddTrafficEvent(road);
    // Only these two codes close the dialog. Any other, kEndOk included, counts as going back and
    // lets ShowAddMenu refresh the list.
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        SetEndCode(code);
        Close();
        return code;
    }
    return kEndBack;
}

void MapPointActionDlg::EditUserPoi() {
    if (selectedRecord_ < 0 || size_t(selectedRecord_) >= records_.size()) return;
    const MapInfoRecord& r = records_[size_t(selectedRecord_)];
    UserPoiServices pois = services_.UserPois();
    if (r.category != kInfoUserPoi || pois.pois == nullptr) return;
    // Null when the store no longer has the POI; the details then stay as they are.
    std::unique_ptr<UserPoiInfo> poi = pois.pois->GetPoiInfo(r.id);
    if (poi == nullptr) return;
    int code = kEndBack;
    {
        AddUserPoiDlg editor(std::move(pois));
        // The POI is held outside this block, so it outlives the editor that was given it.
        editor.SetEditedPoi(*poi);
        code = editor.DoModal();
    }
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        SetEndCode(code);
        Close();
        return;
    }
    if (code != kEndOk) return;
    // The edited POI is a new record: show the details of what now lies in
    // its row.
    const int row = selectedRow_;
    // Ends the use of r, which refers to a record that this call replaces.
    Repick();
    ChooseRow(row);
}

void MapPointActionDlg::DeleteUserPoi() {
    if (selectedRecord_ < 0 || size_t(selectedRecord_) >= records_.size()) return;
    const MapInfoRecord& r = records_[size_t(selectedRecord_)];
    if (r.category != kInfoUserPoi) return;
    if (ShowMessage(kDeletePoiText, kYesText, kNoText, nullptr, -1, 0, true) != 0) return;
    // The list is searched again only after a successful deletion, so a failed one leaves the
    // details open. The id is read before Repick replaces the record.
    if (services_.DeleteUserPoi(r.id)) Repick();
}

void MapPointActionDlg::DeleteEvent() {
    if (ShowMessage(kDeleteEventText, kYesText, kNoText, nullptr, -1, 0, true) != 0) return;
    if (mode == kModeWarning) {
        // Uses the key given with the point, so the event can be deleted even when the search
        // found no record for it.
        services_.DeleteUserTrafficEvent(eventKey_[0], eventKey_[1]);
        ClosePopup(kEndEventDeleted);
        return;
    }
    if (selectedRecord_ < 0 || size_t(selectedRecord_) >= records_.size()) return;
    const MapInfoRecord& r = records_[size_t(selectedRecord_)];
    if (r.category != kInfoTraffic) return;
    // The 64-bit id holds both key halves, low one first in the call: 0x0000000500000007 gives 7
    // and 5. The cast to unsigned keeps sign bits out of the shift.
    services_.DeleteUserTrafficEvent(uint32_t(uint64_t(r.id)), uint32_t(uint64_t(r.id) >> 32));
    Repick();
}

void MapPointActionDlg::OnKey(uint32_t key) {
    constexpr uint32_t kBackSpaceKey = 8, kEscapeKey = 27;
    if (key == kBackSpaceKey || key == kEscapeKey) GoBack();
}

// Goes back one level at a time: from a diagram or the summary to the log point, from details to
// the info list, and from there out of the dialog. The log view is tested first because it hides
// the detail list, which would otherwise look like the outermost level.
void MapPointActionDlg::GoBack() {
    if (diagramShown_) {
        LeaveLogView();
        return;
    }
    // Warning mode has no list to return to, so going back closes the dialog at once.
    if (!detailList_->IsVisible() || mode == kModeWarning) {
        ClosePopup(kEndBack);
        return;
    }
    ResetButtons();
    selectedRow_ = -1;
}

// Used by the exits that play the closing animation. Setting a destination, adding a via point and
// storing a favourite set the end code and close without it.
void MapPointActionDlg::ClosePopup(int code) {
    SetEndCode(code);
    Close();
    AnimatePopupClose();
}
