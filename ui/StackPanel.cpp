/*
 * Stacks the children along one axis, in the order Children() gives them, and takes the panel's
 * own size from the result: the running total along the axis, the largest child across it. The
 * setters, child changes and a toolbar node just change state and ask for a relayout; the placing
 * itself is all in OnLayout.
 */
#include "ui/StackPanel.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "ui/LayoutNode.h"

StackPanel::StackPanel(std::string text, int id, int orientation, std::string name)
    : UiElement(std::move(text), id, std::move(name)), orientation_(orientation) {
    SetAutoSize(false);
}

void StackPanel::SetOrientation(int orientation) {
    orientation_ = orientation;
    Relayout(false);
}

void StackPanel::SetSpacing(int spacing) {
    spacing_ = spacing;
    Relayout(false);
}

void StackPanel::OnVisibleChanged(bool) { InvalidateSelf(); }

void StackPanel::OnChildAdded(UiElement* child) {
    child->AddListener(this);
    Relayout(false);
}

void StackPanel::OnChildRemoved(UiElement* child) {
    child->RemoveListener(this);
    Relayout(false);
}

void StackPanel::OnLayout() {
    // Sums in 64 bits, kept far from overflow: a layout may give any
    // spacing, and the positions and sizes are added up again by others.
    static constexpr int64_t kLimit = int64_t(1) << 24;
    const auto clamp = [](int64_t v) { return int(std::clamp(v, -kLimit, kLimit)); };
    int64_t x = 0;
    int64_t y = 0;
    int across = 0;
    for (UiElement* child : Children()) {
        if (orientation_ == kRow) {
            child->SetPos(clamp(x), 0);
            // The spacing follows the last child too: widths 30 and 50 with spacing 4 put the
            // children at 0 and 34 and make the row 88 wide.
            x += int64_t(child->Width()) + spacing_;
            across = std::max(across, child->Height());
        } else {
            child->SetPos(0, clamp(y));
            y += int64_t(child->Height()) + spacing_;
            across = std::max(across, child->Width());
        }
    }
    if (orientation_ == kRow) {
        SetSize(clamp(x), across);
    } else {
        SetSize(across, clamp(y));
    }
}

void StackPanel::ApplyLayout(const LayoutNode* node) {
    UiElement::ApplyLayout(node);
    if (!node || node->kind != LayoutNode::kToolbar) return;
    const auto* bar = dynamic_cast<const LayoutToolbarNode*>(node);
    if (!bar) return;
    // Set directly rather than through the setters, so that both changes share one relayout.
    orientation_ = bar->orientation == -1 ? kColumn : bar->orientation;
    spacing_ = bar->spacing == -1 ? 0 : bar->spacing;
    Relayout(false);
}
