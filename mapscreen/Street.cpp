/*
 * Shows a road as parts from left to right: road-number shields, a distance marker and the name
 * text. The setters store values and update the labels or ask for a repaint. Paint works out the
 * horizontal places, since each part begins where the one before it ended, and carries that edge
 * along in end. The shields go first into shields_, a bitmap that OnLayout fits to the control,
 * and are blended from there onto the target.
 */
#include "mapscreen/Street.h"

#include <algorithm>

#include "graphics/Bitmap.h"
#include "graphics/FontDesc.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LayoutNode.h"
#include "ui/NinePieces.h"
#include "ui/SkinManager.h"

namespace {

constexpr int32_t kLeftMiddle = UiElement::kAlignLeft | UiElement::kAlignMiddle;

}  // namespace

Street::Street() : LabelButton("", kStreetId, "Street"), piquet_(new Label("", "")) {
    piquet_->SetTextAlignment(kLeftMiddle);
    piquet_->SetVisible(true);
    AddChild(piquet_);
    renderer_.SetTarget(shields_);
    // A long name is shortened to whole letters, never cut at the edge.
    TextLabel()->SetEllipsis(true);
}

// Rebuilds the whole text from the stored parts, so the three setters that call it may come in any
// order. Town "Ulm" and street "Ring" give "Ulm, Ring"; with no street the town stands without the
// comma.
void Street::Compose() {
    std::string text;
    if (!townName_.empty() && showTown_) {
        text = townName_;
        if (!streetName_.empty()) text += ", ";
    }
    text += streetName_;
    SetText(text);
}

void Street::SetStreetName(const std::string& name) {
    streetName_ = name;
    Compose();
}

void Street::SetTownName(const std::string& name) {
    townName_ = name;
    Compose();
}

void Street::SetShowTown(bool show) {
    showTown_ = show;
    Compose();
}

void Street::SetRoadNumbers(const std::string& numbers) {
    // An unchanged value returns early, so a caller may repeat it at every update without causing
    // a repaint.
    if (numbers == roadNumbers_) return;
    roadNumbers_ = numbers;
    InvalidateSelf();
}

void Street::SetRoadId(uint32_t low, uint32_t high) {
    if (low == roadIdLow_ && high == roadIdHigh_) return;
    roadIdLow_ = low;
    roadIdHigh_ = high;
    InvalidateSelf();
}

void Street::SetPiquet(int km) {
    piquetKm_ = km;
    // Any value below 1 means no distance; Paint hides the marker by the same test.
    if (km < 1) {
        piquet_->SetText("");
        return;
    }
    piquet_->SetText(std::to_string(km) + "km");
    // The width stays that of the text, while the height becomes the control's, so that the
    // left-middle alignment centres the distance vertically.
    piquet_->SetSize(piquet_->GetSize().width, height_);
}

void Street::SetPiquetVisible(bool visible) {
    // The wish is stored apart from the label's own visibility, because Paint decides the latter
    // from this flag and the distance together.
    piquetEnabled_ = visible;
    piquet_->SetVisible(visible);
}

void Street::SetLayoutFont(int32_t fontId) {
    piquet_->SetFontId(fontId);
    shieldFontSize_ = FontDesc::LoadFromSkin(fontId).size;
}

std::string Street::GetLabelText() const { return TextLabel()->Text(); }

UiSize Street::MeasureTextPadded(const LabelButton& control) {
    const UiSize text = control.TextLabel()->GetSize();
    return {text.width + 8, text.height + 8};
}

void Street::ApplyLayout(const LayoutNode* node) {
    LabelButton::ApplyLayout(node);
    const auto* frame = dynamic_cast<const LayoutFrameButtonNode*>(node);
    // -1 means the layout line names no font; the font set before then stays.
    if (frame != nullptr && node->kind == LayoutNode::kFrameButton && frame->values[5] != -1)
        SetLayoutFont(frame->values[5]);
    // A LABEL line's font sizes the shields too: without it they are drawn
    // at no size at all.
    if (node != nullptr && node->kind == LayoutNode::kLabel && node->extra != -1)
        SetLayoutFont(node->extra);
    SetTextAlignment(kLeftMiddle);
}

void Street::OnLayout() {
    LabelButton::OnLayout();
    LabelButton::OnResize({width_, height_});
    // With an empty size the earlier bitmap is kept, so Paint must cope with one that does not
    // match the control.
    if (width_ > 0 && height_ > 0) {
        shields_.Resize(width_, height_);
        renderer_.SetTarget(shields_);
    }
}

void Street::RefreshIcons() {
    const SkinManager* skin = SkinManager::Current();
    // Paint calls this each time, so the images are fetched again only when the skin, its index or
    // its size folder differs from the last load. Without a skin the pointer comparison decides
    // alone, which also keeps a null skin from being dereferenced.
    if (skin == iconSkin_ && (skin == nullptr || (skin->CurrentSkinIndex() == iconSkinIndex_ &&
                                                  skin->SizeFolder() == iconSizeFolder_))) {
        return;
    }
    piquetIcon_.Release();
    streetIcon_.Release();
    Button::SkinImage(piquetIcon_, kPiquetIcon);
    Button::SkinImage(streetIcon_, kStreetIcon);
    iconSkin_ = skin;
    iconSkinIndex_ = skin != nullptr ? skin->CurrentSkinIndex() : -1;
    iconSizeFolder_ = skin != nullptr ? skin->SizeFolder() : std::string();
}

void Street::Paint(Bitmap& target, const UiRect& clip) {
    LabelButton::Paint(target, clip);
    const UiPoint origin = GetAbsolutePos();
    const FrameBorders borders = BordersOf(NormalImages());
    // The right edge of what is placed so far, relative to the control; it starts inside the left
    // border.
    int32_t end = borders.left;
    if (shields_.Pixels() != nullptr) {
        // Cleared even when there are no numbers to draw, or the shields of the previous road
        // would be blended again.
        std::fill(shields_.Pixels(), shields_.Pixels() + size_t(shields_.width) * shields_.height,
                  0u);
        if (styles_ != nullptr && !roadNumbers_.empty()) {
            // Only the low six bits of the high id word reach the renderer: 0x45 is passed as 5.
            end = renderer_.Draw(borders.left, roadNumbers_, int32_t(roadIdHigh_ & 0x3F),
                                 shieldFontSize_, *styles_);
        }
        Bitmap view(shields_.width, shields_.height, shields_.pixels, 0, kBitmapOrdinary, false);
        const int32_t rows = std::min(height_, shields_.height);
        // When the sizes differ, the last rows of the bitmap are taken: 40 rows in a control 30
        // high start at row 10.
        UiRect from{0, shields_.height - rows, shields_.width, rows};
        UiPoint to{origin.x, origin.y};
        target.Blit(kBlitBlend, &view, from, to);
    }

    // The marker label and the text label are placed while painting; they are
    // touched only when their place or visibility changes, because every
    // change asks for another paint and the screen would repaint forever.
    RefreshIcons();
    const BitmapHandle& piquetIcon = piquetIcon_;
    const BitmapHandle& streetIcon = streetIcon_;
    const bool showPiquet = piquetKm_ >= 1 && piquetEnabled_;
    if (showPiquet) {
        // With end at 50, an icon 16 wide and a label 30 wide, the icon stands at 55, the label at
        // 73, and end moves to 103.
        const int32_t p = end + 5;
        int32_t iconWidth = 0;
        if (drawIcons_ && piquetIcon.Get() != nullptr) {
            const Bitmap* icon = piquetIcon.Get();
            iconWidth = icon->width;
            BlendFrameZero(target, icon,
                           {origin.x + p, origin.y + (height_ - icon->FrameHeight()) / 2}, clip);
        }
        if (piquet_->X() != p + iconWidth + 2 || piquet_->Y() != 0)
            piquet_->SetPos(p + iconWidth + 2, 0);
        end = p + iconWidth + piquet_->Width() + 2;
    }
    if (piquet_->IsVisible() != showPiquet) piquet_->SetVisible(showPiquet);
    if (!streetName_.empty() || (!townName_.empty() && showTown_) || !text_.empty()) {
        int32_t q = end + 5;
        if (drawIcons_ && streetIcon.Get() != nullptr) {
            const Bitmap* icon = streetIcon.Get();
            BlendFrameZero(target, icon,
                           {origin.x + q, origin.y + (height_ - icon->FrameHeight()) / 2}, clip);
            // The gap of 5 before the icon and 2 after it: end 103 and an icon 16 wide put the
            // text at 126, against 108 without an icon.
            q = end + icon->width + 7;
        }
        // The text gets what is left up to the right border: a control 200 wide with a border of 4
        // and q at 126 leaves 70.
        const UiRect text{q, 0, width_ - borders.right - q, height_};
        const UiRect now = TextLabel()->Rect();
        if (now.x != text.x || now.y != text.y || now.width != text.width ||
            now.height != text.height)
            SetTextRect(text);
    }
}
