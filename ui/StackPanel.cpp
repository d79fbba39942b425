#include "ui/StackPanel.h"

#include <algorithm>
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
    int x = 0;
    int y = 0;
    int across = 0;
    for (UiElement* child : Children()) {
        if (orientation_ == kRow) {
            child->SetPos(x, 0);
            x += child->Width() + spacing_;
            across = std::max(across, child->Height());
        } else {
            child->SetPos(0, y);
            y += child->Height() + spacing_;
            across = std::max(across, child->Width());
        }
    }
    if (orientation_ == kRow) {
        SetSize(x, across);
    } else {
        SetSize(across, y);
    }
}

void StackPanel::ApplyLayout(const LayoutNode* node) {
    UiElement::ApplyLayout(node);
    if (!node || node->kind != LayoutNode::kToolbar) return;
    const auto* bar = dynamic_cast<const LayoutToolbarNode*>(node);
    if (!bar) return;
    orientation_ = bar->orientation == -1 ? kColumn : bar->orientation;
    spacing_ = bar->spacing == -1 ? 0 : bar->spacing;
    Relayout(false);
}
