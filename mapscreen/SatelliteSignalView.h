// The signal bars of the GPS satellite dialog: one row per satellite whose
// position is known and whose signal-to-noise ratio is above 5, at most 12
// rows taken by slot number, each a bar as long in pixels as the ratio in
// the text colour of skin font 2021 (used in the fix) or 2022 (not used),
// with the satellite's short name (two digits for GPS, "R05" for a GLONASS
// slot, ...) in a label of skin font 2029 at the row's left, over
// six white grid lines. The receiver reports several times a second; the
// view reads every report but repaints at most about once a second, and the
// rows it paints are the ones of its last repaint.
//
// Registers with the source when made and leaves it when destroyed. Ignores
// the pointer. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapscreen/GpsListeners.h"
#include "mapscreen/SatelliteSource.h"
#include "ui/UiElement.h"

class Label;

class SatelliteSignalView : public UiElement, public GpsSatelliteListener {
public:
    static constexpr int32_t kRows = 12;
    static constexpr int32_t kMinimumSnr = 6;
    // Reports closer together than this to the last repaint repaint nothing.
    static constexpr int32_t kRepaintMs = 1001;
    static constexpr int32_t kUsedFontId = 2021;
    static constexpr int32_t kUnusedFontId = 2022;
    static constexpr int32_t kLabelFontId = 2029;

    SatelliteSignalView(std::string name, SatelliteSource& source);
    ~SatelliteSignalView() override;

    void OnGpsSatellites(GpsReceiver& receiver, int satellitesInView) override;
    // Reads the whole table; repaints when the last repaint lies at least
    // kRepaintMs away on the current clock.
    void ReadSatellites();
    // Forgets every slot (the rows empty at the next repaint).
    void Reset();

    // Label k at the top of row k.
    void OnResize(UiSize size) override;
    void Paint(Bitmap& target, const UiRect& clip) override;
    int OnPointerUp(int, int, int) override { return 0; }
    int OnPointerDown(int, int, int) override { return 0; }
    int OnPointerMove(int, int, int) override { return 0; }

    Label* RowLabel(int32_t k) const { return labels_[k]; }

private:
    struct Row {
        int32_t slot;
        std::string name;
        int32_t snr;
        bool used;
    };

    // The rows of the current slot values into rows_ and the labels.
    void TakeRows();

    SatelliteSource& source_;
    int32_t snr_[SatelliteSource::kSlots] = {};
    uint8_t used_[SatelliteSource::kSlots] = {};
    uint8_t valid_[SatelliteSource::kSlots] = {};
    std::string names_[SatelliteSource::kSlots];
    Label* labels_[kRows] = {};
    std::vector<Row> rows_;
    uint32_t lastRepaintMs_;
};
