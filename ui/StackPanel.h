#pragma once
// A tool bar: lays its children out in a row (left to right) or a column (top
// to bottom), hidden ones included, with a spacing after each, and sizes
// itself to the total. It listens to its children. UI thread only.

#include <string>

#include "ui/UiElement.h"

class StackPanel : public UiElement {
public:
    static constexpr int kRow = 1;
    static constexpr int kColumn = 2;

    // Any orientation other than kRow stacks in a column.
    StackPanel(std::string text, int id, int orientation, std::string name);

    void SetOrientation(int orientation);
    void SetSpacing(int spacing);
    int Orientation() const { return orientation_; }
    int Spacing() const { return spacing_; }

    void OnVisibleChanged(bool visible) override;
    void OnChildAdded(UiElement* child) override;
    void OnChildRemoved(UiElement* child) override;
    void OnLayout() override;
    // Places the panel; a TOOLBAR node also sets the orientation (-1 a
    // column) and the spacing (-1 none).
    void ApplyLayout(const LayoutNode* node) override;

private:
    int orientation_;
    int spacing_ = 0;
};
