/*
 * Keeps a row-major array of cells (index = row x columns + column) in step with the child list
 * and a map from text to element. PutCell and RemoveCell are where an element enters or leaves all
 * three. Positions follow from the index alone when an element is put in; row offsets are added by
 * OnResize.
 */
#include "ui/GridPanel.h"

#include <algorithm>
#include <utility>

GridPanel::GridPanel(std::string text, int id, std::string name)
    : UiElement(std::move(text), id, std::move(name)) {}

void GridPanel::CancelPress() {
    for (UiElement* cell : cells_) {
        if (cell) cell->CancelPress();
    }
}

void GridPanel::OnResize(UiSize) {
    for (int32_t r = 0; r < rows_; ++r) {
        // Whole pixels, rounded toward zero: cells 45 wide with an offset of 50 shift by 22, so
        // column 2 starts at 112.
        const int32_t shift = cellWidth_ * rowOffsets_[size_t(r)] / 100;
        for (int32_t c = 0; c < columns_; ++c) {
            UiElement* cell = cells_[size_t(r * columns_ + c)];
            if (cell) cell->SetPos(shift + c * cellWidth_, r * cellHeight_);
        }
    }
}

void GridPanel::SetCellSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    cellWidth_ = width;
    cellHeight_ = height;
}

void GridPanel::SetGrid(int32_t columns, int32_t rows) {
    if (columns <= 0 || rows <= 0) return;
    columns_ = columns;
    rows_ = rows;
    cells_.assign(size_t(columns) * size_t(rows), nullptr);
    rowOffsets_.assign(size_t(rows), 0);
    next_ = 0;
}

void GridPanel::SetRowOffset(int32_t row, int32_t percent) {
    if (row >= 0 && row < rows_) rowOffsets_[size_t(row)] = percent;
}

void GridPanel::PutCell(UiElement* element, int32_t index) {
    UiElement*& cell = cells_[size_t(index)];
    // RemoveCell also nulls this slot through the array, so the new element is stored only
    // afterwards.
    if (cell && cell != element) RemoveCell(cell);
    cell = element;
    if (!element) return;
    element->SetPos((index % columns_) * cellWidth_, (index / columns_) * cellHeight_);
    AddChild(element);
    // Registered under the text it has now; a later change of text is not followed, and of two
    // equal texts the last one put in is found.
    byText_[element->Text()] = element;
}

void GridPanel::AppendCell(UiElement* element) {
    if (next_ >= int32_t(cells_.size())) return;
    PutCell(element, next_++);
}

void GridPanel::SetCell(UiElement* element, int32_t column, int32_t row) {
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_) return;
    const int32_t index = row * columns_ + column;
    PutCell(element, index);
    // Filling may also jump back: column 2 of row 1 in a ten-column grid is cell 12, so the next
    // append goes to 13.
    next_ = index + 1;
}

void GridPanel::RemoveCell(UiElement* element) {
    if (!element) return;
    RemoveChild(element);
    // Searched by element, not by text, since the text may have changed since it was registered.
    for (auto it = byText_.begin(); it != byText_.end();) {
        it = it->second == element ? byText_.erase(it) : std::next(it);
    }
    // A cell never points at an element it no longer holds: the caller may
    // delete it, and the next resize or cancel would reach it.
    std::replace(cells_.begin(), cells_.end(), element, static_cast<UiElement*>(nullptr));
}

UiElement* GridPanel::FindCell(const std::string& text) const {
    const auto it = byText_.find(text);
    return it == byText_.end() ? nullptr : it->second;
}
