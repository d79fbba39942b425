// The pop-up over the map for one tapped point: it lists what lies there
// (towns, roads, tourist routes, traffic events, POIs, user POIs, the
// nearest point of the shown GPS log, other map objects, and the point's
// coordinates last), shows the details of a chosen entry, and acts on the
// point: make it the destination or a via point (exact or not), add it as
// a favourite, a user POI or a traffic event on the road there, edit or
// delete a user POI, delete a user traffic event, call a POI's telephone.
// A GPS-log point adds the track-log views: hide the log, the speed and
// altitude diagrams and the log's summary. The opener sets `mode` and
// `autoCalculate`, gives the point and runs it modally; it ends with 0
// after a route action or a new user POI, 1 on going back, after a via
// point the navigator refused, after adding a favourite and after hiding
// the log, 3 to close everything back to the map and 6 after the warning's
// event was deleted (mode 6). EditEvent runs the traffic event editor when
// the services have one. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Location.h"
#include "dialogs/MapPointServices.h"
#include "dialogs/UserPoiServices.h"
#include "mapdata/MapPicker.h"
#include "mapdata/Rect.h"
#include "ui/Dialog.h"
#include "ui/ListBox.h"

class DiagramView;
class FavouritesList;
class Frame;
class Label;
class SettingsStore;

// The object list: rows showing a picture by the kind column.
class InfoListBox : public ListBox {
public:
    InfoListBox(std::string text, int id, std::string name)
        : ListBox(std::move(text), id, std::move(name)) {}
    ListRow* CreateRow(const std::string& name, int id) override;
};

// The detail list: rows with a picture, and a telephone or web action, by
// the kind column.
class DetailListBox : public ListBox {
public:
    DetailListBox(std::string text, int id, std::string name)
        : ListBox(std::move(text), id, std::move(name)) {}
    ListRow* CreateRow(const std::string& name, int id) override;
};

class MapPointActionDlg : public Dialog {
public:
    // Modes: a tap on the map, a traffic-warning marker.
    static constexpr int kModeMap = 0;
    static constexpr int kModeWarning = 6;
    // End code after the warning's event was deleted.
    static constexpr int kEndEventDeleted = 6;

    static constexpr int kInfoListId = 1;
    static constexpr int kDetailListId = 2;
    static constexpr int kBackBackId = 7;
    static constexpr int kEndId = 31;
    static constexpr int kViaId = 32;
    static constexpr int kViaNearId = 33;
    static constexpr int kDeleteId = 38;
    static constexpr int kEditId = 39;
    static constexpr int kLogOffId = 40;
    static constexpr int kHistVelId = 41;
    static constexpr int kHistHeightId = 42;
    static constexpr int kLogInfoId = 43;
    static constexpr int kAddEventId = 44;
    static constexpr int kDeleteEventId = 45;
    static constexpr int kEditEventId = 46;
    static constexpr int kVelocityDiagramId = 50;
    static constexpr int kHeightDiagramId = 51;
    static constexpr int32_t kFrameImage = 296;  // 296 .. 304
    // Messages posted to itself.
    static constexpr int kDeleteEventMessage = 1;
    static constexpr int kRefreshMessage = 2;

    // Both borrowed and must outlive the dialog.
    MapPointActionDlg(MapPointServices& services, SettingsStore& settings);

    // The point (degrees) and the visible map rectangle: picks what lies
    // there and names the point by the map's description of it.
    void SetPoint(const RectD& view, double x, double y);
    // SetPoint with a box of 0.00001 degree around the point, remembering
    // the traffic event the point stands for.
    void SetPointWithBox(double x, double y, uint32_t eventLo, uint32_t eventHi);

    int OnCreate() override;
    void BindLayout() override;
    void OnLayout() override;
    UiRect GetAnimationRect(int kind) override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnPostedMessage(int code) override;
    // The Back keys (Escape, BackSpace) go back as the Map button does.
    void OnKey(uint32_t key) override;

    int mode = kModeMap;
    bool autoCalculate = false;

    const Location& Point() const { return point_; }
    const RectD& ViewRect() const { return viewRect_; }
    const std::vector<MapInfoRecord>& Records() const { return records_; }
    int SelectedRow() const { return selectedRow_; }
    InfoListBox* InfoList() const { return infoList_; }
    DetailListBox* DetailList() const { return detailList_; }
    // The track-log views; null outside mode 0.
    DiagramView* VelocityDiagram() const { return velocityDiagram_; }
    DiagramView* HeightDiagram() const { return heightDiagram_; }
    Label* LogSummaryLabel() const { return logText_; }
    Label* LogTitleLabel() const { return logTitle_; }
    // Whether a summary or a diagram stands in for the detail list.
    bool DiagramShown() const { return diagramShown_; }

    // The info list's row of a record: main text, category, extra text.
    // Needs the skin's texts for traffic events and category 9. A POI
    // without a name of its own shows its kind's name (poiKind).
    static ListEntry InfoRow(const MapInfoRecord& record, const std::string& poiKind = {});
    // "X: E <lon>\r\nY: N <lat>" in the degree style; only values above
    // zero are east and north.
    static std::string CoordinateText(double x, double y, int style);
    // A diagram sample's time label "hh:mm:ss" from hour << 16 | minute << 8
    // | second.
    static std::string PackedTimeLabel(int32_t packed);

private:
    void FillInfoList();
    void ChooseRow(int row);
    void ShowDetails(const MapInfoRecord& record);
    void ShowDetailList();
    void AddPoiRows(const MapInfoRecord& record);
    // The name of a POI record's kind; empty when the catalogue has none.
    std::string PoiKindName(const MapInfoRecord& record) const;
    void AddEventRows(const MapInfoRecord& record);
    void ShowLogPoint(const MapInfoRecord& record);
    void ShowLogButtons(bool visible);
    void ShowDiagram(bool altitudes);
    void ShowLogSummary();
    // Shows the summary or a diagram in place of the detail list.
    void EnterLogView();
    void LeaveLogView();
    void HideLog();
    void ShowClepsydra(bool visible);
    void ShowWarningEvent();
    void ResetButtons();
    void Repick();

    void SetAsDestination();
    void AddAsVia(bool exact);
    bool ConfirmNewDestination();
    void RequestCalculation();
    void DeleteUserPoi();
    void EditUserPoi();
    // The add menu: a favourite, a user POI, a traffic event on the road at
    // the point.
    void ShowAddMenu();
    int AddTrafficEvent(const MapPointServices::PickedRoad& road);
    int AddToFavourites(FavouritesList& favourites);
    int AddAsUserPoi(UserPoiServices pois);
    void DeleteEvent();
    // The warning's event in the warning mode, else the chosen row's.
    const MapInfoRecord* ChosenEvent() const;
    void EditEvent();
    void GoBack();
    void ClosePopup(int code);

    MapPointServices& services_;
    SettingsStore& settings_;
    double pointX_ = 0.0;
    double pointY_ = 0.0;
    RectD viewRect_{0.0, 0.0, -1.0, -1.0};
    std::vector<MapInfoRecord> records_;
    Location point_ = Location::MakePoint(true);
    uint32_t eventKey_[2] = {0, 0};
    int selectedRecord_ = -1;
    int selectedRow_ = -1;

    Frame* frame_ = nullptr;
    InfoListBox* infoList_ = nullptr;
    DetailListBox* detailList_ = nullptr;
    UiElement* toolBar_ = nullptr;
    UiElement* backBack_ = nullptr;
    UiElement* clepsydra_ = nullptr;
    UiElement* end_ = nullptr;
    UiElement* via_ = nullptr;
    UiElement* viaNear_ = nullptr;
    UiElement* addEvent_ = nullptr;
    UiElement* deleteEvent_ = nullptr;
    UiElement* editEvent_ = nullptr;
    UiElement* edit_ = nullptr;
    UiElement* delete_ = nullptr;
    UiElement* logOff_ = nullptr;
    UiElement* histVel_ = nullptr;
    UiElement* histHeight_ = nullptr;
    UiElement* logInfo_ = nullptr;
    Label* logText_ = nullptr;
    Label* logTitle_ = nullptr;
    DiagramView* velocityDiagram_ = nullptr;
    DiagramView* heightDiagram_ = nullptr;
    bool diagramShown_ = false;
};
