/*
 * Lays a packed label out from left to right, one part per pass: the reader yields the part, the
 * style table its look and the font engine the width and ascent of its name, from which the box is
 * sized, filled and written over. Only the pixels need a surface; the layout runs without one.
 */
#include "graphics/CompositeLabelRenderer.h"

#include <algorithm>
#include <string>

#include "graphics/FillStyle.h"
#include "graphics/FontEngine.h"
#include "graphics/RowPointers.h"
#include "graphics/SearchText.h"
#include "graphics/Surface.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/PartStyleTable.h"

namespace {

constexpr int kMaxBoxes = 3;
constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

CompositeLabelRenderer::CompositeLabelRenderer() : CompositeLabelRenderer(FontEngine::Instance()) {}

CompositeLabelRenderer::CompositeLabelRenderer(FontEngine& fonts) : fonts_(fonts) {}

CompositeLabelRenderer::~CompositeLabelRenderer() {
    // Detached first, so that the drawer no longer refers to target_ once its row pointers are
    // released.
    drawer_.AttachSurface(nullptr);
    ReleaseRowPointers(target_);
}

bool CompositeLabelRenderer::SetTarget(Surface& surface) {
    surface_ = &surface;
    target_.width = surface.width;
    target_.height = surface.height;
    target_.stride = surface.width * 4;
    target_.bitsPerPixel = 32;
    target_.pixels = surface.Pixels();
    BuildRowPointers(target_);
    drawer_.AttachSurface(&target_);
    return true;
}

int32_t CompositeLabelRenderer::Draw(int32_t x, std::string_view text, int32_t group, int32_t size,
                                     const PartStyleTable& table) {
    if (!IsCompositeLabel(text)) return x;
    LabelPartReader reader(text);
    if (!reader.Next()) return x + 4;
    const int32_t height = surface_ ? surface_->height : 0;
    x += 2;
    LabelPart part;
    for (int boxes = 0; boxes < kMaxBoxes; ++boxes) {
        reader.Current(part);
        const PartStyle* style = table.Get(part.code + group * 100);
        // Group 2 and code 7 ask for record 207; one of kind kNone gives way to record 0, whose
        // own kind is not tested.
        if (style->kind == PartStyle::kNone) style = table.Get(0);
        const int32_t font = fonts_.GetFont(style->font, size, size, false);
        if (font < 0) return 0;
        fonts_.SelectFont(font);
        const std::string name = CutFirstChars(part.name, style->cutFirstChars);
        int32_t width = 0, ascent = 0;
        fonts_.MeasureText(name, width, ascent);

        // With height 40, ascent 12, width 30 and x 2 the box spans rows 12 to 28 and columns 2 to
        // 36, the text starts at column 4 on baseline 26, and the next box starts at 37.
        const int32_t top = (height - ascent - 4) / 2;
        const int32_t bottom = top + ascent + 4;
        const int32_t right = x + width + 4;
        const int32_t box[10] = {x, top, right, top, right, bottom, x, bottom, x, top};
        std::copy(box, box + 10, box_);
        if (surface_) {
            FillStyle fill;
            fill.fillColour = static_cast<uint32_t>(style->boxColour) | kOpaque;
            fill.border.colour = static_cast<uint32_t>(style->boxBorderColour) | kOpaque;
            drawer_.FillConvexPolygon(box_, 5, fill);
            fonts_.SetTextColour(static_cast<uint32_t>(style->fontColour));
            fonts_.DrawText(name, x + 2, bottom - 2, surface_->Pixels(), surface_->width,
                            surface_->height);
        }
        x += width + 5;
        if (!reader.Next()) break;
    }
    return x + 2;
}
