#pragma once
// A container with a nine-piece border drawn from skin images and an inner
// content panel that receives every child added after it. Inset (the
// default), the content sits inside the borders on both axes; otherwise it
// spans the full height between the left and right borders. Until images
// are given every piece shows one shared transparent 1 x 1 placeholder, so
// the borders are 1 pixel. The base of list boxes, list rows and framed
// panels. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "ui/NinePieces.h"
#include "ui/UiElement.h"

class Panel;

class Frame : public UiElement {
public:
    Frame(std::string text, int id, std::string name);
    ~Frame() override;

    // The content's size, plus the borders when inset.
    UiSize GetSize() const override;
    // The frame and its content apply the node (so children find their
    // nodes); a FRAME node's field 7 (unless -1) gives the pieces (skin
    // images id .. id + 8). The content is then placed inside the borders.
    void ApplyLayout(const LayoutNode* node) override;
    // Lays the pieces out (not for a height below 1, nor a width below 1
    // unless auto-size) and places the content.
    void OnResize(UiSize size) override;
    // The content is the first child; every later one moves into it.
    void OnChildAdded(UiElement* child) override;
    void Paint(Bitmap& target, const UiRect& clip) override;
    void OnAutoSizeChanged(bool on) override;

    // Each piece takes over the handle of its index (the rest of a short
    // list keep theirs); borders recomputed, relayout.
    void SetImages(NinePieceImages& pieces);
    void SetImageList(std::vector<BitmapHandle>& pieces);
    void SetInset(bool inset) { inset_ = inset; }
    bool GetInset() const { return inset_; }
    Panel* Content() const { return content_; }
    const FrameBorders& Borders() const { return borders_; }
    const NinePieceRects& PieceRects() const { return rects_; }
    const NinePieceImages& Pieces() const { return pieces_; }
    // A handle on the shared 1 x 1 transparent piece that stands in for an
    // image not given yet.
    static BitmapHandle PlaceholderPiece();

private:
    void ComputeBorders();

    NinePieceImages pieces_;
    NinePieceRects rects_{};
    FrameBorders borders_;
    Panel* content_ = nullptr;
    bool inset_ = true;
};
