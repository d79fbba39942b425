/*
 * Keeps a row's look and pen state: a selection or state change is stored and the row invalidated,
 * and Paint picks between the two piece sets when it next runs.
 */
#include "ui/ListRow.h"

#include <utility>

ListRow::ListRow(std::string text, int id, bool locked)
    : Frame(std::move(text), id, ""), locked_(locked) {
    for (BitmapHandle& piece : selectedPieces_) piece = PlaceholderPiece();
    SetInset(false);
}

ListRow::~ListRow() {
    for (BitmapHandle& piece : selectedPieces_) piece.Release();
}

int ListRow::OnPointerDown(int, int x, int y) {
    if (!enabled_) return 0;
    // Stored before the listeners are told, so one that reads TapPoint while handling the press
    // gets this press.
    tap_ = {x, y};
    NotifyListeners(this, kPenDown);
    return 1;
}

void ListRow::Paint(Bitmap& target, const UiRect& clip) {
    PaintNinePieces(target, selected_ ? selectedPieces_ : Pieces(), PieceRects(), GetAbsolutePos(),
                    {width_, height_}, clip);
}

void ListRow::SetState(int32_t state) {
    state_ = state;
    InvalidateSelf();
}

void ListRow::SetSelected(bool selected) {
    if (locked_) return;
    selected_ = selected;
    InvalidateSelf();
}

void ListRow::SetSelectedImages(NinePieceImages& pieces) {
    for (size_t i = 0; i < 9; ++i) {
        // Passing the row its own pieces would otherwise release the handle and then move it onto
        // itself.
        if (&pieces[i] == &selectedPieces_[i]) continue;
        selectedPieces_[i].Release();
        selectedPieces_[i] = std::move(pieces[i]);
    }
    InvalidateSelf();
}
