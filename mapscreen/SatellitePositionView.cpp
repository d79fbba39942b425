/*
 * Turns the satellite table into label positions on a round plot and paints rings and markers to
 * go with them. Each report leads to ReadSatellites, which moves, colours, shows or hides the
 * labels; Paint later reads place and visibility back from those labels to set the markers. The
 * labels are thus the only link between the two steps.
 */
#include "mapscreen/SatellitePositionView.h"

#include <cmath>
#include <numbers>

#include "graphics/Bitmap.h"
#include "graphics/Drawer2D.h"
#include "graphics/FontDesc.h"
#include "mapscreen/BitmapTarget.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace {

constexpr uint32_t kRingColour = 0xFFFFFFFFu;

TextStyle FontStyle(int32_t fontId) {
    TextStyle style;
    style.textColour = FontDesc::LoadFromSkin(fontId).textColour;
    return style;
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

SatellitePositionView::SatellitePositionView(std::string name, SatelliteSource& source)
    : UiElement(std::move(name)), source_(source) {
    for (int32_t i = 0; i < SatelliteSource::kSlots; ++i) {
        auto* label = new Label(std::to_string(i), "");
        TextStyle style = label->GetFontDesc();
        style.textColour = int32_t(0xFFFFFFFFu);
        label->SetFontDesc(style);
        label->SetTextAlignment(kAlignLeft | kAlignTop);
        label->SetAutoSize(true);
        labels_[i] = label;
        AddChild(label);
    }
    Button::SkinImage(marker_, kMarkerImage);
    SetAlignment(0);
    Relayout(false);
    // Registered last, when every slot has its label, because a report walks through all of them.
    source_.AddSatelliteListener(this);
}

SatellitePositionView::~SatellitePositionView() { source_.RemoveSatelliteListener(this); }

void SatellitePositionView::OnGpsSatellites(GpsReceiver&, int) { ReadSatellites(); }

void SatellitePositionView::ReadSatellites() {
    const int32_t W = width_;
    const int32_t H = height_;
    const int32_t D = PlotDiameter();
    const int32_t course = source_.Course();
    const TextStyle used = FontStyle(kUsedFontId);
    const TextStyle unused = FontStyle(kUnusedFontId);
    for (int32_t i = 0; i < SatelliteSource::kSlots; ++i) {
        Label* label = labels_[i];
        GpsSatellite s;
        if (!source_.GetSatellite(s, i) || !IsSatelliteValid(s)) {
            if (label->IsVisible()) label->SetVisible(false);
            continue;
        }
        const std::string name = SatelliteLabel(s);
        if (label->Text() != name) label->SetText(name);
        // The cosine lays the sky flat: with D = 164 a satellite at 60 degrees lies about 41
        // pixels from the centre, one at 0 degrees 82.
        const double rho = (D / 2) * std::cos(Radians(s.elevation));
        // On course 90 a satellite at azimuth 90 gets phi 90, the top of the plot, and one at
        // azimuth 180 gets phi 0, the right side.
        const double phi = Radians(course - s.azimuth + 90);
        const UiSize size = label->GetSize();
        // phi is counted from the right, counter-clockwise: the direction of
        // travel lies at the top and the sky turns clockwise with azimuth.
        const int32_t left = int32_t(rho * std::cos(phi)) + (W - D) / 2 + D / 2 - size.width / 2;
        // Screen y grows downward, so the sine is subtracted here where the cosine is added above.
        const int32_t top = (H - D) / 2 + D / 2 - int32_t(rho * std::sin(phi)) - size.height / 2;
        label->SetPos(left, top);
        label->SetFontDesc(s.usedInFix ? used : unused);
        if (!label->IsVisible()) label->SetVisible(true);
    }
    InvalidateSelf();
}

void SatellitePositionView::HideAll() {
    for (Label* label : labels_) label->SetVisible(false);
    InvalidateSelf();
}

void SatellitePositionView::Paint(Bitmap& target, const UiRect& clip) {
    const UiPoint at = GetAbsolutePos();
    {
        BitmapTarget area(target, clip);
        if (!area.IsEmpty()) {
            Drawer2D drawer;
            drawer.AttachSurface(area.Target());
            // The drawer counts from the area's own origin, so that origin is taken off the
            // absolute position.
            const int32_t cx = at.x + width_ / 2 - area.Origin().x;
            const int32_t cy = at.y + height_ / 2 - area.Origin().y;
            // A height of 200 gives radii 1, 45 and 82. The last is half of PlotDiameter, which
            // keeps a satellite on the horizon centred on the outer ring.
            for (int32_t radius : {1, (height_ * 45 / 100) / 2, (height_ * 82 / 100) / 2})
                drawer.DrawCircle(cx, cy, radius, &kRingColour);
        }
    }
    const Bitmap* marker = marker_.Get();
    if (marker == nullptr) return;
    for (const Label* label : labels_) {
        if (!label->IsVisible()) continue;
        UiRect source{0, 0, marker->width, marker->FrameHeight()};
        UiPoint dest{at.x + label->X() + label->Width() / 2 - marker->width / 2,
                     at.y + label->Y() + label->Height()};
        target.Blit(kBlitBlend, marker, source, dest);
    }
}
