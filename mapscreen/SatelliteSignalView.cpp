/*
 * Copies the satellite table into per-slot arrays, condenses them into rows and draws the rows as
 * bars over a grid. Each report refreshes the arrays, but only TakeRows carries them into rows_
 * and the labels, and Paint takes its bars from rows_. Bars and names therefore change together,
 * even when a paint falls between two takes.
 */
#include "mapscreen/SatelliteSignalView.h"

#include <cstdio>
#include <cstdlib>

#include "graphics/Drawer2D.h"
#include "graphics/FontDesc.h"
#include "mapscreen/BitmapTarget.h"
#include "platform/clock.h"
#include "ui/Label.h"
#include "ui/SkinManager.h"

namespace {

constexpr uint32_t kGridColour = 0xFFFFFFFFu;

std::string TwoDigits(int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The opaque pixel of a skin font's text colour.
uint32_t FontColour(int32_t fontId) {
    return uint32_t(FontDesc::LoadFromSkin(fontId).textColour) | 0xFF000000u;
}

}  // namespace

SatelliteSignalView::SatelliteSignalView(std::string name, SatelliteSource& source)
    : UiElement(std::move(name)),
      source_(source),
      lastRepaintMs_(platform::CurrentClock().TickMs()) {
    for (int32_t k = 0; k < kRows; ++k) {
        // The numbers 01 to 12 stay only until the first TakeRows, which writes satellite names or
        // empty text over them.
        auto* label = new Label(TwoDigits(k + 1), "");
        label->SetFontId(kLabelFontId);
        label->SetVisible(true);
        label->SetAutoSize(true);
        labels_[k] = label;
        AddChild(label);
    }
    SetAlignment(0);
    source_.AddSatelliteListener(this);
}

SatelliteSignalView::~SatelliteSignalView() { source_.RemoveSatelliteListener(this); }

void SatelliteSignalView::OnGpsSatellites(GpsReceiver&, int) { ReadSatellites(); }

void SatelliteSignalView::ReadSatellites() {
    for (int32_t i = 0; i < SatelliteSource::kSlots; ++i) {
        GpsSatellite s;
        const bool valid = source_.GetSatellite(s, i) && IsSatelliteValid(s);
        // A slot without a valid satellite is overwritten too, so nothing of its former holder
        // survives.
        snr_[i] = valid ? s.snr : 0;
        used_[i] = valid ? s.usedInFix : 0;
        valid_[i] = valid ? 1 : 0;
        names_[i] = valid ? SatelliteLabel(s, 2) : std::string();
    }
    const uint32_t now = platform::CurrentClock().TickMs();
    // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFF00 to 0x2EA it is
    // 1002, enough to repaint. The absolute value lets a clock that jumped back by more than the
    // interval repaint as well, instead of holding the view still.
    if (std::abs(int32_t(now - lastRepaintMs_)) >= kRepaintMs) {
        TakeRows();
        InvalidateSelf();
        lastRepaintMs_ = now;
    }
}

void SatelliteSignalView::Reset() {
    for (int32_t i = 0; i < SatelliteSource::kSlots; ++i) {
        snr_[i] = 0;
        used_[i] = 0;
        valid_[i] = 0;
        names_[i].clear();
    }
    TakeRows();
}

void SatelliteSignalView::TakeRows() {
    rows_.clear();
    // Stops once kRows rows are filled, so when more satellites qualify, those in the higher slots
    // are left out.
    for (int32_t i = 0; i < SatelliteSource::kSlots && int32_t(rows_.size()) < kRows; ++i) {
        if (valid_[i] && snr_[i] >= kMinimumSnr)
            rows_.push_back({i, names_[i], snr_[i], used_[i] != 0});
    }
    for (int32_t k = 0; k < kRows; ++k) {
        // Labels past the last row get empty text; otherwise a shrinking list would leave old
        // names standing.
        const std::string text = k < int32_t(rows_.size()) ? rows_[size_t(k)].name : "";
        if (labels_[k]->Text() != text) labels_[k]->SetText(text);
    }
}

void SatelliteSignalView::OnResize(UiSize size) {
    // Row tops in 1/256 pixels, truncated.
    const int32_t step = (size.height << 8) / kRows;
    // Multiplying before the shift keeps the fraction: a height of 100 gives step 2133 and puts
    // label 11 at 91, where whole steps of 8 would put it at 88.
    for (int32_t k = 0; k < kRows; ++k) labels_[k]->SetRect({0, (k * step) >> 8, 20, 20});
}

void SatelliteSignalView::Paint(Bitmap& target, const UiRect& clip) {
    BitmapTarget area(target, clip);
    if (area.IsEmpty()) return;
    Drawer2D drawer;
    drawer.AttachSurface(area.Target());
    const UiPoint at = GetAbsolutePos();
    const int32_t x = at.x - area.Origin().x;
    const int32_t y = at.y - area.Origin().y;
    const int32_t W = width_;
    const int32_t H = height_;

    for (int32_t k = 0; k < 6; ++k) {
        const int32_t gx = x + W / 4 + k * (W / 6);
        drawer.FillRect(gx, y, gx, y + H - 1, &kGridColour);
    }

    const SkinManager* skin = SkinManager::Current();
    const int32_t barHeight = skin != nullptr && skin->IsLargeScreen() ? 16 : 8;
    const uint32_t used = FontColour(kUsedFontId);
    const uint32_t unused = FontColour(kUnusedFontId);
    // The same step as in OnResize, which keeps bar r level with label r.
    const int32_t step = (H << 8) / kRows;
    const int32_t left = x + W / 4;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const int32_t top = y + 4 + ((int32_t(r) * step) >> 8);
        // Both edges are inclusive, hence the -1: a ratio of 30 from left 60 fills 60 to 89.
        drawer.FillRect(left, top, left + rows_[r].snr - 1, top + barHeight - 1,
                        rows_[r].used ? &used : &unused);
    }
}
