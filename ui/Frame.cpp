/*
 * Derives border widths from nine images and lays out nine rectangles that painting and the
 * content panel share; the one at index 4 is the content's place when inset. ComputeBorders has to
 * follow a change of images and come before the next layout, since OnResize reads borders_ and
 * Paint reads the rectangles OnResize left. Until real images arrive, the pieces hold counted
 * references to one shared placeholder bitmap.
 */
#include "ui/Frame.h"

#include <utility>

#include "graphics/Bitmap.h"
#include "ui/LayoutNode.h"
#include "ui/Panel.h"

namespace {

// The shared 1 x 1 transparent piece: made on first use, deleted with the
// last handle that shows it.
class Placeholder : public BitmapLender {
public:
    BitmapHandle Get() {
        if (!bitmap_) {
            bitmap_ = new Bitmap(1, 1);
            if (bitmap_->Pixels()) bitmap_->Pixels()[0] = 0;
        }
        // Counts the reference the returned handle carries. Once the last one is released the
        // bitmap is gone, and the next Get makes a fresh one.
        ++count_;
        return BitmapHandle(bitmap_, BitmapKey{0, "placeholder", ""}, this);
    }
    void AddRef(const BitmapKey&, Bitmap*) override { ++count_; }
    void Release(const BitmapKey&, Bitmap*) override {
        if (--count_ == 0) {
            delete bitmap_;
            bitmap_ = nullptr;
        }
    }

private:
    Bitmap* bitmap_ = nullptr;
    int count_ = 0;
};

Placeholder& SharedPlaceholder() {
    static Placeholder* placeholder = new Placeholder;  // outlives every frame
    return *placeholder;
}

}  // namespace

BitmapHandle Frame::PlaceholderPiece() { return SharedPlaceholder().Get(); }

Frame::Frame(std::string text, int id, std::string name)
    : UiElement(std::move(text), id, std::move(name)) {
    for (BitmapHandle& piece : pieces_) piece = PlaceholderPiece();
    // content_ has to be set before AddChild, so that OnChildAdded can tell it from a later child,
    // and before ComputeBorders, which moves it.
    content_ = new Panel("", 1, "");
    content_->SetVisible(true);
    AddChild(content_);
    ComputeBorders();
}

Frame::~Frame() {
    for (BitmapHandle& piece : pieces_) piece.Release();
}

void Frame::ComputeBorders() {
    borders_ = BordersOf(pieces_);
    if (inset_) {
        content_->SetPos(borders_.left, borders_.top);
    } else {
        content_->SetPos(0, 0);
    }
}

UiSize Frame::GetSize() const {
    // An auto-size content answers no natural size of its own; the size it
    // took round its children is what the borders go round, the right and
    // bottom ones included.
    UiSize s = content_->IsAutoSize() ? UiSize{content_->Width(), content_->Height()}
                                      : content_->GetSize();
    // With borders of 4 left, 6 right and 5 at top and bottom, a 50 x 20 content makes a 60 x 30
    // frame.
    if (inset_) {
        s.width += borders_.left + borders_.right;
        s.height += borders_.top + borders_.bottom;
    }
    return s;
}

void Frame::ApplyLayout(const LayoutNode* node) {
    if (!node) return;
    UiElement::ApplyLayout(node);
    content_->ApplyLayout(node);
    const auto* frame = dynamic_cast<const LayoutFrameNode*>(node);
    if (frame && node->kind == LayoutNode::kFrame && frame->value != -1) {
        LoadNinePieces(pieces_, frame->value);
        ComputeBorders();
    }
    if (inset_) {
        // The content has just applied the frame's own node, so its rectangle is set again here
        // from the frame's size.
        content_->SetRect({borders_.left, borders_.top, width_ - borders_.left - borders_.right,
                           height_ - borders_.top - borders_.bottom});
    } else {
        content_->SetRect({content_->X(), content_->Y(), width_, height_});
    }
    content_->SetAlignment(0);
    content_->Relayout(false);
    // The borders may have changed after the base class applied the node, so the pieces are laid
    // out again for the current size.
    OnResize({width_, height_});
}

void Frame::OnResize(UiSize size) {
    if (size.height < 1 || (size.width < 1 && !autoSize_)) return;
    rects_ = LayOutPieces(borders_, size.width, size.height);
    if (inset_) {
        // When the middle rectangle has a negative side, the content keeps its former place.
        if (rects_[4].width >= 0 && rects_[4].height >= 0) content_->SetRect(rects_[4]);
    } else {
        content_->SetRect(
            {borders_.left, 0, size.width - borders_.right - borders_.left, size.height});
    }
    if (visible_) InvalidateSelf();
}

void Frame::OnChildAdded(UiElement* child) {
    if (child == content_) {
        content_->SetRect(rects_[4]);
        return;
    }
    content_->AddChild(child);
}

void Frame::Paint(Bitmap& target, const UiRect& clip) {
    PaintNinePieces(target, pieces_, rects_, GetAbsolutePos(), {width_, height_}, clip);
}

void Frame::OnAutoSizeChanged(bool on) { content_->SetAutoSize(on); }

void Frame::SetImages(NinePieceImages& pieces) {
    for (size_t i = 0; i < 9; ++i) {
        // Given the frame's own array, Release would empty the handle before the move could take
        // it.
        if (&pieces[i] == &pieces_[i]) continue;
        pieces_[i].Release();
        pieces_[i] = std::move(pieces[i]);
    }
    ComputeBorders();
    Relayout(false);
}

void Frame::SetImageList(std::vector<BitmapHandle>& pieces) {
    for (size_t i = 0; i < 9 && i < pieces.size(); ++i) {
        pieces_[i].Release();
        pieces_[i] = std::move(pieces[i]);
    }
    ComputeBorders();
    Relayout(false);
}
