/*
 * Shows a full page of guidance: the next manoeuvre's arrow and distance, the via point, the
 * destination, the street and the speed. OnCreate builds the widgets and then registers the page
 * with its source, which calls OnGuidanceFix after each GPS fix; that method copies the current
 * values into the widgets. Both time fields switch between arrival clock and remaining time
 * through a stored setting. The page closes on the back button, on a certain end code of the
 * traffic list, or shortly after the route is removed.
 */
#include "mapscreen/ManouverDlg.h"

#include <cstring>
#include <string>

#include "base/SettingsStore.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "mapscreen/RowStreet.h"
#include "mapscreen/Street.h"
#include "mapscreen/SubDialogFactory.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"

namespace {

constexpr const char* kSpeedUnit = "km/h";

// An owned copy of the whole image (every frame), so that the page keeps
// its arrow after the model that lent it has gone with the route.
BitmapHandle CopyOf(const Bitmap& source) {
    auto copy =
        std::make_unique<Bitmap>(source.width, source.height, source.frameCount, source.kind);
    const auto* from = static_cast<const uint32_t*>(source.pixels.data);
    // If either image has no pixels the result is an empty handle, and the unique_ptr frees the
    // unused copy.
    if (copy->pixels.data == nullptr || from == nullptr) return BitmapHandle();
    // Counts four bytes per pixel and no padding between rows: 100 by 50 pixels copies 20000
    // bytes.
    std::memcpy(copy->pixels.data, from,
                size_t(source.width) * size_t(source.height) * sizeof(uint32_t));
    copy->colourKey = source.colourKey;
    copy->currentFrame = source.currentFrame;
    return BitmapHandle(copy.release(), true);
}

std::string WithUnit(const std::string& value, const std::string& unit) {
    return value + " " + unit;
}

}  // namespace

ManouverDlg::ManouverDlg(SettingsStore* settings, ManeuverPageSource* source,
                         SubDialogFactory* screens)
    : Dialog("ManouverDlg", true), settings_(settings), source_(source), screens_(screens) {}

// Covers a page destroyed without OnClose; listening_ keeps the listener from being removed twice.
ManouverDlg::~ManouverDlg() {
    if (listening_ && source_) source_->RemovePageListener(this);
}

int ManouverDlg::OnCreate() {
    auto* back = new LabelButton("", kBackId, "Back");
    back->AddListener(this);
    street_ = new Street();
    street_->SetId(-1);
    // The open map set's road-number styles, unless the page's source has
    // its own.
    const PartStyleTable* styles = source_ ? source_->RoadNumberStyles() : nullptr;
    street_->SetStyleTable(styles ? styles : RowRoadSignStyles());
    toTurnVal_ = new Label("", "ToTurnVal");
    auto* toDestination = new Label("", "ToDestination");
    auto* toVia = new Label("", "ToVia");
    speed_ = new Label(kSpeedUnit, "Speed");
    // This field and the via field share one id, so pressing either switches both.
    toDestinationVal_ = new ImageButton("", kTimeFieldId, "ToDestinationVal");
    toDestinationVal_->AddListener(this);
    toViaVal_ = new ImageButton("", kTimeFieldId, "ToViaVal");
    toViaVal_->AddListener(this);
    toViaDist_ = new Label("", "ToViaDist");
    toDestinationDist_ = new Label("", "ToDestinationDist");
    maneuver_ = new ImageButton("", -1, "Manouver");
    maneuver_->SetAutoSize(true);
    speedVal_ = new Label("", "SpeedVal");
    auto* panel = new ImageButton("", -1, "Panel2");
    panel->SetEnabled(false);
    auto* traffic = new LabelButton("", kTrafficEventsId, "TrafficEvents");
    traffic->AddListener(this);
    // Painting order: the panel at the back, the buttons on top.
    UiElement* const children[] = {
        panel,     toDestination, toVia,     toDestinationDist_, toDestinationVal_, toViaDist_,
        toViaVal_, street_,       maneuver_, toTurnVal_,         speedVal_,         speed_,
        back,      traffic};
    for (UiElement* e : children) {
        e->SetVisible(true);
        AddChild(e);
    }
    // Registration comes last, because OnGuidanceFix uses the widgets without checking that they
    // exist.
    if (source_) {
        source_->AddPageListener(this);
        listening_ = true;
    }
    return 0;
}

int ManouverDlg::OnClose() {
    if (listening_ && source_) source_->RemovePageListener(this);
    listening_ = false;
    return 1;
}

// Runs from the timer that OnRouteRemoved starts.
void ManouverDlg::OnTimer() {
    SetEndCode(kEndOk);
    Close();
}

void ManouverDlg::OnLayout() {
    // The layout may name the unit label without a text of its own.
    if (speed_ && speed_->Text().empty()) speed_->SetText(kSpeedUnit);
}

void ManouverDlg::OnControlEvent(UiElement* sender, int) {
    if (!sender) return;
    switch (sender->Id()) {
        case kBackId:
            SetEndCode(kEndOk);
            Close();
            break;
        case kTrafficEventsId:
            // Only this end code closes the page along with the list; after other codes the page
            // stays open.
            if (RunSubDialog(screens_, SubDialog::TrafficEventList) == kEndTrafficBackToMap) {
                SetEndCode(kEndOk);
                Close();
            }
            break;
        case kTimeFieldId:
            // 0 means arrival clock, other values mean remaining time. The choice is only stored
            // here; the fields change at the next guided fix.
            timeChoice_ = timeChoice_ == 0 ? 1 : 0;
            if (settings_) {
                settings_->SetInt(SettingSection::Navigation, SettingKey::ShowArivalTime,
                                  timeChoice_);
            }
            break;
        default:
            break;
    }
}

// Nothing on the page changes unless a route is being guided and the model supplies its texts;
// otherwise the last values stay.
void ManouverDlg::OnGuidanceFix() {
    if (settings_) {
        // Read again at each fix, so a change made elsewhere in the program is picked up too.
        timeChoice_ = settings_->GetInt(SettingSection::Navigation, SettingKey::ShowArivalTime);
    }
    if (!source_) return;
    const int32_t state = source_->NaviState();
    if (state != ManeuverPageSource::kStateSimulation &&
        state != ManeuverPageSource::kStateGuidance) {
        return;
    }
    ManeuverPageTexts t;
    if (!source_->Texts(t)) return;

    const ManeuverPageRoad road = source_->CurrentRoad();
    street_->SetStreetName(road.streetName);
    street_->SetTownName(road.areaName);
    street_->SetRoadNumbers(road.roadNumbers);
    street_->SetRoadId(road.roadIdLow, road.roadIdHigh);
    street_->SetPiquet(road.kilometrePost);

    BitmapHandle arrow;
    source_->ManeuverImage(arrow);
    // Copies the image only when the source lends a different bitmap than last time. The
    // remembered pointer serves only for this comparison and is not read through, since the bitmap
    // behind it may already be gone.
    if (arrow.Get() != arrowSource_) {
        arrowSource_ = arrow.Get();
        BitmapHandle copy = arrow.IsEmpty() ? BitmapHandle() : CopyOf(*arrow.Get());
        maneuver_->SetIcon(copy);
    }

    toTurnVal_->SetText(WithUnit(t.maneuverDistance, t.maneuverUnit));
    toViaDist_->SetText(WithUnit(t.viaDistance, t.viaUnit));
    toDestinationDist_->SetText(WithUnit(t.destinationDistance, t.destinationUnit));
    // With remaining time, value and unit are joined, so "12" and "min" give "12 min"; arrival
    // clocks have no unit and are set as they are.
    if (timeChoice_ != 0) {
        toViaVal_->SetText(WithUnit(t.viaTime, t.viaTimeUnit));
        toDestinationVal_->SetText(WithUnit(t.destinationTime, t.destinationTimeUnit));
    } else {
        toViaVal_->SetText(t.viaArrival);
        toDestinationVal_->SetText(t.destinationArrival);
    }
    speedVal_->SetText(std::to_string(source_->SpeedKmh()));
    InvalidateSelf();
}

// Closing waits for the timer because OnClose removes the page from the source's listeners, which
// should not happen while the source is still in the middle of calling them.
void ManouverDlg::OnRouteRemoved() { SetTimer(1, this); }
