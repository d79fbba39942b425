#pragma once
// A container that places its children in a grid of equal cells, each row
// optionally shifted sideways by a percentage of a cell width, and finds a
// cell by its element's text (the on-screen keyboard's key grid). The cells
// handle the pen; the grid itself answers not handled. UI thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/UiElement.h"

class GridPanel : public UiElement {
public:
    GridPanel(std::string text, int id, std::string name);

    // Passed on to every cell.
    void CancelPress() override;
    // Places the cells: cell c of row r at (cell width x row offset / 100 +
    // c x cell width, r x cell height).
    void OnResize(UiSize size) override;

    // Ignored unless both are positive.
    void SetCellSize(int32_t width, int32_t height);
    // Ignored unless both are positive: every cell empty (their elements
    // stay children), offsets 0, filling from cell 0 again.
    void SetGrid(int32_t columns, int32_t rows);
    // Percent of a cell width, from the next resize; rows out of range are
    // ignored.
    void SetRowOffset(int32_t row, int32_t percent);
    // Into the next cell (nothing when the grid is full); a null element
    // only moves on. An element already in that cell leaves the grid (not
    // deleted: the caller owns it again).
    void AppendCell(UiElement* element);
    // The same for the cell (nothing out of range); filling goes on after it.
    void SetCell(UiElement* element, int32_t column, int32_t row);
    // Takes the element out of the grid, the children and the text map; the
    // caller owns it again.
    void RemoveCell(UiElement* element);
    // The element registered under the text; null when none.
    UiElement* FindCell(const std::string& text) const;
    // Row order, empty cells as null.
    const std::vector<UiElement*>& GetCells() const { return cells_; }

private:
    void PutCell(UiElement* element, int32_t index);

    int32_t cellWidth_ = 1;
    int32_t cellHeight_ = 1;
    int32_t columns_ = 1;
    int32_t rows_ = 1;
    std::vector<UiElement*> cells_ = {nullptr};
    std::vector<int32_t> rowOffsets_ = {0};
    int32_t next_ = 0;
    std::map<std::string, UiElement*> byText_;
};
