/*
 * Builds a scrolling grid of picture cells, fills them with thumbnails in small time slices and
 * moves them with the pen. ApplyLayout clears the old cells and Fill makes the new ones; after
 * that the owner calls LoadThumbnails repeatedly, which lets cells decode a file, then scale the
 * result into the thumbnail that Paint draws. A press selects a cell and goes on to the grid,
 * which starts a drag. EndDrag then either puts the cells back at once or starts a glide that
 * OnTimer carries on. Both work from the cell positions and the two bounds that Fill records.
 */
#include "ui/ThumbnailGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/Path.h"
#include "base/Stream.h"
#include "graphics/Bitmap.h"
#include "platform/clock.h"
#include "ui/Button.h"
#include "ui/LayoutNode.h"
#include "ui/Panel.h"
#include "ui/SkinManager.h"

namespace {

uint32_t NowMs() { return platform::CurrentClock().TickMs(); }

// Exact, so "PNG" is not a picture here.
bool IsPictureName(const std::string& name) {
    // The text after the last dot decides, so "a.b.jpg" counts as "jpg". A name without a dot is
    // compared whole, so a file called just "png" passes too.
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    return extension == "png" || extension == "bmp" || extension == "jpg" || extension == "jpeg";
}

// Non-owning views of the pieces, without the centre.
NinePieceImages WithoutCentre(const NinePieceImages& pieces) {
    // Index 4 is the middle of the nine and stays empty, so the normal frame does not cover the
    // picture. The view borrows the bitmaps and must not outlive the pieces it was made from.
    NinePieceImages view;
    for (size_t i = 0; i < view.size(); ++i) {
        if (i != 4) view[i] = BitmapHandle(pieces[i].Get(), false);
    }
    return view;
}

}  // namespace

// --- ThumbnailCell ----------------------------------------------------------

ThumbnailCell::ThumbnailCell(std::string text, int id) : Frame(std::move(text), id, "") {
    for (BitmapHandle& piece : selectedPieces_) piece = PlaceholderPiece();
    Button::SkinImage(placeholder_, kLoadingImage);
}

void ThumbnailCell::SetSelectedImages(NinePieceImages& pieces) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        // When the caller passes the cell's own pieces back, releasing first would drop the image
        // about to be moved, so such a piece is skipped.
        if (&pieces[i] == &selectedPieces_[i]) continue;
        selectedPieces_[i].Release();
        selectedPieces_[i] = std::move(pieces[i]);
    }
    OnResize({width_, height_});
    InvalidateSelf();
}

void ThumbnailCell::SetCellSize(int32_t width, int32_t height) {
    SetSize(width, height);
    // The decoder aims at the full cell. ScaleIntoThumbnail later shrinks the result by the
    // selected look's corner piece.
    request_.targetWidth = width;
    request_.targetHeight = height;
}

int ThumbnailCell::OnPointerDown(int, int, int) {
    // A second press on the selected cell changes nothing, so a selection cannot be switched off
    // by touching it again.
    if (enabled_ && !selected_) {
        selected_ = true;
        if (grid_ != nullptr) grid_->DeselectOthers(this);
    }
    return 0;
}

void ThumbnailCell::Paint(Bitmap& target, const UiRect& clip) {
    // The clip already ends at the grid's inside, so scrolled cells stop there.
    const UiRect& area = clip;
    const UiPoint at = GetAbsolutePos();
    const Bitmap* picture = thumbnail_.IsEmpty() ? placeholder_.Get() : thumbnail_.Get();
    if (picture != nullptr) {
        // Half the spare room goes to either side: a 100 pixel wide picture in a 120 pixel cell
        // starts at 10. A picture larger than the cell gets a negative offset and is cut by the
        // clip.
        const int32_t dx = (width_ - picture->width) >> 1;
        const int32_t dy = (height_ - picture->FrameHeight()) >> 1;
        BlendFrameZero(target, picture, {at.x + dx, at.y + dy}, area);
    }
    if (selected_) {
        // The selected pieces are laid out afresh at each paint from the cell's current size; the
        // normal ones use the rectangles the frame keeps.
        const NinePieceRects rects = LayOutPieces(BordersOf(selectedPieces_), width_, height_);
        PaintNinePieces(target, selectedPieces_, rects, at, {width_, height_}, area);
    } else {
        PaintNinePieces(target, WithoutCentre(Pieces()), PieceRects(), at, {width_, height_}, area);
    }
}

void ThumbnailCell::ScaleIntoThumbnail(const Bitmap& source) {
    // The corner's size comes off the box once per direction: a 120 by 90 cell with an 8 by 8
    // corner leaves 112 by 82. Without a corner image the whole cell is used.
    const Bitmap* corner = selectedPieces_[0].Get();
    const int32_t boxWidth = width_ - (corner ? corner->width : 0);
    const int32_t boxHeight = height_ - (corner ? corner->FrameHeight() : 0);
    const auto* pixels = static_cast<const uint32_t*>(source.pixels.data);
    const int32_t sourceHeight = source.FrameHeight();
    ImageSize size;
    FitSize(size, source.width, sourceHeight, boxWidth, boxHeight, false);
    if (pixels == nullptr || size.width < 1 || size.height < 1) return;
    // The picture is scaled into a local handle and moved over at the end, so the early returns
    // leave thumbnail_ as it was and HasThumbnail keeps its answer.
    BitmapHandle thumbnail(new Bitmap(size.width, size.height, 1), true);
    uint32_t* out = thumbnail.Get()->Pixels();
    if (out == nullptr) return;
    // Bilinear needs two pixels each way.
    if (source.width >= 2 && sourceHeight >= 2) {
        ScaleBilinear(source.width, sourceHeight, pixels, size.width, size.height, out);
    } else {
        ScaleNearest(source.width, sourceHeight, 0, pixels, size.width, size.height, 0, out);
    }
    thumbnail_ = std::move(thumbnail);
}

int ThumbnailCell::LoadStep(uint32_t budgetMs) {
    const uint32_t startMs = NowMs();
    // Tests the thumbnail but not failed_; it is LoadThumbnails that keeps failed cells from being
    // stepped again.
    if (HasThumbnail()) return 0;
    if (path_ == kSkinBackgroundPath) {
        BitmapHandle background;
        Button::SkinImage(background, SkinManager::kSkinBackgroundId);
        if (background.Get() != nullptr) ScaleIntoThumbnail(*background.Get());
        return static_cast<int>(NowMs() - startMs);
    }
    const Bitmap* decoded = request_.result.Get();
    // Scaling is a step of its own, taken on the call after the one that decoded the last row. It
    // does not watch the budget; the time it took is answered so that the caller can charge it.
    if (decoded != nullptr && request_.rowsDone >= decoded->FrameHeight()) {
        ScaleIntoThumbnail(*decoded);
        request_.result.Release();
        return static_cast<int>(NowMs() - startMs);
    }
    const int used = LoadScaledImage(path_, request_, budgetMs);
    // A file that did not open is opened afresh next time (the decoder
    // would otherwise keep answering from the closed stream).
    if (used == 0 && request_.stream != nullptr && !request_.stream->IsOpen()) {
        request_.stream.reset();
    }
    if (used != -1) return used;
    // The partly decoded picture is dropped, and the placeholder changes from the loading to the
    // failed image, which Paint shows because the thumbnail is still empty.
    request_.result.Release();
    failed_ = true;
    placeholder_.Release();
    Button::SkinImage(placeholder_, kFailedImage);
    return -1;
}

// --- ThumbnailGrid ----------------------------------------------------------

ThumbnailGrid::ThumbnailGrid(std::string text, int id, std::string name)
    : Frame(std::move(text), id, std::move(name)) {}

ThumbnailGrid::~ThumbnailGrid() = default;

void ThumbnailGrid::ApplyLayout(const LayoutNode* node) {
    // Cells go first, since Fill only appends: without this, new cells would repeat the ids and
    // positions of the old ones.
    Clear();
    KillTimer(this);
    NinePieceImages pieces;
    LoadNinePieces(pieces, kFrameImage);
    SetImages(pieces);
    if (node == nullptr) return;
    // The frame's layout has to come before Fill, which measures the rows against height_ to find
    // the bottom bound.
    Frame::ApplyLayout(node);
    Fill(node);
}

void ThumbnailGrid::Clear() {
    for (ThumbnailCell* cell : cells_) {
        // Taken out of the parent before the delete, so that no child list is left with a dangling
        // pointer.
        Content()->RemoveChild(cell);
        delete cell;
    }
    cells_.clear();
}

void ThumbnailGrid::Fill(const LayoutNode* node) {
    const LayoutImageListNode defaults;
    // The cast gives null for a null node as well as for another node kind, and both then take the
    // default values.
    const auto* values = dynamic_cast<const LayoutImageListNode*>(node);
    const int32_t* v = (values != nullptr ? values : &defaults)->values;
    cellWidth_ = v[0];
    cellHeight_ = v[1];
    columns_ = v[2];
    horizontalGap_ = v[3];
    verticalGap_ = v[4];

    // The skin background is put in ahead of the folder's files, so it gets the first id and the
    // grid has a cell even when the folder holds no pictures.
    std::vector<std::string> paths{ThumbnailCell::kSkinBackgroundPath};
    const std::string folder = JoinPath(GetProgramDir(false), "pics");
    std::vector<FolderEntry> entries;
    ListFolder(folder, "*", entries);
    for (const FolderEntry& entry : entries) {
        if (IsPictureName(entry.name)) paths.push_back(JoinPath(folder, entry.name));
    }

    // With the default values the first row's cells stand at x 25 and 170 (25 + 120 + 25), and the
    // second row starts at y 110 (10 + 90 + 10). A column count below 2 gives a single column.
    UiPoint at{horizontalGap_, verticalGap_};
    int32_t column = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        auto* cell = new ThumbnailCell("", kFirstCellId + static_cast<int>(i));
        cell->SetPath(paths[i]);
        NinePieceImages normal;
        LoadNinePieces(normal, kCellImage);
        cell->SetImages(normal);
        // Loaded inside the loop because SetSelectedImages moves the pieces out, leaving nothing
        // for the next cell.
        NinePieceImages selected;
        LoadNinePieces(selected, kSelectedCellImage);
        cell->SetSelectedImages(selected);
        cell->SetVisible(true);
        cell->SetEnabled(true);
        cell->SetCellSize(cellWidth_, cellHeight_);
        cell->SetAlignment(0);
        cell->Relayout(false);
        cell->SetPos(at.x, at.y);
        cell->AddListener(this);
        AddChild(cell);
        cells_.push_back(cell);
        cell->SetOwner(this);
        if (column + 1 < columns_) {
            at.x += cellWidth_ + horizontalGap_;
            ++column;
        } else {
            at = {horizontalGap_, at.y + cellHeight_ + verticalGap_};
            column = 0;
        }
    }

    if (cells_.empty()) return;
    // The bounds are resting places: the first cell's own, and that of the last cell that fits
    // whole before scrolling. In a grid 320 high with rows at 10, 110, 210 and 310, the row at 210
    // ends at 300 and fits, the next ends at 400, so the bottom bound is 210. Scrolling stops when
    // the last cell has come up to it.
    topBound_ = {cells_.front()->X(), cells_.front()->Y()};
    bottomBound_ = topBound_;
    for (const ThumbnailCell* cell : cells_) {
        if (cell->Y() + cellHeight_ > height_) break;
        bottomBound_ = {cell->X(), cell->Y()};
    }
}

void ThumbnailGrid::LoadThumbnails(uint32_t budgetMs) {
    for (ThumbnailCell* cell : cells_) {
        if (cell->HasFailed() || cell->HasThumbnail()) continue;
        // Unsigned, so a failure (-1) ends the call.
        const auto used = static_cast<uint32_t>(cell->LoadStep(budgetMs));
        // A cell gets at most one step per call, and its time comes off the budget for those after
        // it: with 50 ms, a step of 20 leaves 30, and a next step of 30 ends the call.
        if (used >= budgetMs) break;
        budgetMs -= used;
    }
    InvalidateSelf();
}

void ThumbnailGrid::DeselectOthers(const ThumbnailCell* cell) {
    for (ThumbnailCell* other : cells_) {
        if (other != cell) other->Deselect();
    }
}

std::string ThumbnailGrid::GetSelectedPath() const {
    for (const ThumbnailCell* cell : cells_) {
        if (cell->IsSelected()) return cell->GetPath();
    }
    // Empty means no selection; the skin background answers "NULL" instead, so callers must tell
    // the two apart.
    return {};
}

void ThumbnailGrid::GetSelectedSize(int32_t& width, int32_t& height) const {
    width = 0;
    height = 0;
    for (const ThumbnailCell* cell : cells_) {
        if (!cell->IsSelected()) continue;
        if (cell->GetPath() != ThumbnailCell::kSkinBackgroundPath) {
            width = cell->Request().sourceWidth;
            height = cell->Request().sourceHeight;
        }
        return;
    }
}

// --- Dragging ---------------------------------------------------------------

void ThumbnailGrid::MoveCells(int32_t dx, int32_t dy) {
    for (ThumbnailCell* cell : cells_) cell->SetPos(cell->X() + dx, cell->Y() + dy);
}

int ThumbnailGrid::OnPointerDown(int, int x, int y) {
    if (!enabled_ || !visible_ || !UiRect::Contains(Rect(), {x, y}) || dragging_ ||
        cells_.empty()) {
        return 0;
    }
    SetCapture(this);
    dragging_ = true;
    // The vertical gap comes off the pen's y, so the first move carries the
    // cells that much further.
    current_ = previous_ = start_ = {x, y - verticalGap_};
    lastTickMs_ = NowMs();
    speed_ = 0.0f;
    deceleration_ = 0.0f;
    direction_ = {0, 0};
    // Where the first cell stood at pen-down, so that SpringBack can undo a short drag.
    firstCellStart_ = {cells_.front()->X(), cells_.front()->Y()};
    // Stops a glide still under way, which would otherwise move the cells against the pen.
    KillTimer(this);
    InvalidateSelf();
    return 1;
}

int ThumbnailGrid::OnPointerMove(int, int, int y) {
    if (!dragging_) return 0;
    // The captured pen comes relative to the grid; the drag is kept in the
    // parent's coordinates, like the pen-down.
    const int32_t penY = y + y_;
    // The move is clamped to the grid's edge but current_ keeps the true position, so the test
    // below notices the pen has left. With the grid from 40 to 240, a pen going from 230 to 260
    // moves the cells by 10 and ends the drag.
    const int32_t dy = std::clamp(penY, y_, y_ + height_) - current_.y;
    previous_ = current_;
    current_.y = penY;
    MoveCells(0, dy);
    if (UiRect::Contains(Rect(), current_)) {
        // Time stamp of the latest move; StartGlide divides by the time since then, so holding the
        // pen still before lifting it slows the glide.
        lastTickMs_ = NowMs();
    } else {
        ReleaseCapture();
        dragging_ = false;
        EndDrag(dy);
    }
    InvalidateSelf();
    return 1;
}

int ThumbnailGrid::OnPointerUp(int, int, int) {
    ReleaseCapture();
    dragging_ = false;
    // Nothing to spring back or glide.
    if (cells_.empty()) return 0;
    EndDrag(current_.y - previous_.y);
    return 1;
}

void ThumbnailGrid::EndDrag(int32_t lastMove) {
    // With cells 90 high, a distance of 44 springs back and 45 glides. Needs at least one cell, as
    // both branches read the front and back of cells_.
    if (std::abs(current_.y - start_.y) < cellHeight_ / 2) {
        SpringBack();
        UpdateNow();
    } else {
        StartGlide(lastMove);
        SetTimer(kTimerMs, this);
    }
}

void ThumbnailGrid::SpringBack() {
    const ThumbnailCell* first = cells_.front();
    MoveCells(firstCellStart_.x - first->X(), firstCellStart_.y - first->Y());
    const ThumbnailCell* last = cells_.back();
    // The drag may have begun while the cells were still past an end, so the restored place is
    // checked against the bounds as well.
    if (first->Y() > topBound_.y) {
        MoveCells(0, topBound_.y - first->Y());
    } else if (last->Y() < bottomBound_.y) {
        MoveCells(0, bottomBound_.y - last->Y());
    }
}

float ThumbnailGrid::TimeFactor() {
    const uint32_t now = NowMs();
    const uint32_t elapsed = now - lastTickMs_;  // unsigned: the tick wrap is harmless
    lastTickMs_ = now;
    // The floor also keeps the division in StartGlide from meeting zero. Each call restarts the
    // measurement, so it must be called once per step.
    if (elapsed < 10) return 0.015f;
    if (elapsed > 1000) return 1.0f;
    return static_cast<float>(elapsed) * 0.001f;
}

void ThumbnailGrid::StartGlide(int32_t lastMove) {
    // Speed for returning from past an end: two grid heights per second without slowing down, 600
    // pixels per second for a grid 300 high.
    speed_ = static_cast<float>(height_) * 2.0f;
    deceleration_ = 0.0f;
    const float seconds = TimeFactor();
    const int32_t first = cells_.front()->Y();
    const int32_t last = cells_.back()->Y();
    if (first > topBound_.y) {
        direction_ = {0, -1};
        remaining_ = first - topBound_.y;
    } else if (last < bottomBound_.y) {
        direction_ = {0, 1};
        remaining_ = bottomBound_.y - last;
    } else {
        // A last move of 10 pixels 20 ms ago gives 500 pixels per second, the top speed; the same
        // move 500 ms ago gives 20.
        speed_ = std::min(static_cast<float>(std::abs(lastMove)) / seconds, kMaxGlideSpeed);
        deceleration_ = kGlideDeceleration;
        // The distance to a stop: 250 pixels from the top speed.
        const float atStop = speed_ * 0.002f;
        // Half the deceleration times the stopping time squared: 200 pixels per second stops in
        // 0.4 s, after about 40 pixels. The 0.002 and 500 here repeat kGlideDeceleration and must
        // change along with it.
        remaining_ = static_cast<int32_t>(0.5f * 500.0f * atStop * atStop);
        if (lastMove < 1) {
            direction_ = {0, -1};
            // Cut short so that the last cell stops on its bound: from 250 with the bound at 210,
            // at most 40 pixels remain. The other direction does the same with the first cell.
            if (last - remaining_ < bottomBound_.y) remaining_ = last - bottomBound_.y;
        } else {
            direction_ = {0, 1};
            if (first + remaining_ > topBound_.y) remaining_ = topBound_.y - first;
        }
    }
}

void ThumbnailGrid::OnTimer() {
    const float seconds = TimeFactor();
    // Speed drops before the step is taken: from 500, a 25 ms tick leaves 487.5 and moves 12
    // pixels. In a return from past an end the deceleration is 0 and remaining_ alone sets the
    // stop.
    speed_ -= deceleration_ * seconds;
    const auto step = static_cast<int32_t>(speed_ * seconds);
    if (step < 1) KillTimer(this);
    // A glide that has run out of speed stops; it never runs backwards.
    const int32_t distance = std::max(0, std::min(step, remaining_));
    MoveCells(direction_.x * distance, direction_.y * distance);
    remaining_ -= distance;
    if (remaining_ < 1) KillTimer(this);
    InvalidateSelf();
}
