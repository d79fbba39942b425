// The sky plot of the GPS satellite dialog: three white rings (a dot at
// the centre, 45 % and 82 % of the control's height across) and one label
// per slot with its satellite's short name ("5", "R5", "E11"), placed by
// the satellite's azimuth taken relative to the receiver's course and by
// its elevation (90 degrees at the centre, 0 on the outer ring), each with
// the marker image 160 beneath it. A label shows in the text colour of skin
// font 2021 while its satellite is used in the fix, else in that of 2022.
// Satellites whose position is not known are hidden.
//
// Registers with the source when made and leaves it when destroyed. Ignores
// the pointer. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/BitmapHandle.h"
#include "mapscreen/GpsListeners.h"
#include "mapscreen/SatelliteSource.h"
#include "ui/UiElement.h"

class Label;

class SatellitePositionView : public UiElement, public GpsSatelliteListener {
public:
    static constexpr int32_t kMarkerImage = 160;
    static constexpr int32_t kUsedFontId = 2021;
    static constexpr int32_t kUnusedFontId = 2022;

    SatellitePositionView(std::string name, SatelliteSource& source);
    ~SatellitePositionView() override;

    void OnGpsSatellites(GpsReceiver& receiver, int satellitesInView) override;
    // Places every label from the table and repaints.
    void ReadSatellites();
    // Hides every label and repaints.
    void HideAll();

    void Paint(Bitmap& target, const UiRect& clip) override;
    int OnPointerUp(int, int, int) override { return 0; }
    int OnPointerDown(int, int, int) override { return 0; }
    int OnPointerMove(int, int, int) override { return 0; }

    Label* SlotLabel(int32_t slot) const { return labels_[slot]; }
    // The diameter of the outer ring: 82 % of the height.
    int32_t PlotDiameter() const { return height_ * 82 / 100; }

private:
    SatelliteSource& source_;
    Label* labels_[SatelliteSource::kSlots] = {};
    BitmapHandle marker_;
};
