#pragma once
// The picture picker's grid (layout kind IMAGELISTBOX): one ThumbnailCell
// per picture of the program's "pics" folder, the first cell standing for
// the skin's own screen background ("NULL"). A touched cell becomes the
// only selected one; the grid scrolls vertically when dragged, glides on
// after a quick drag (at most 250 pixels) and springs back when pulled past
// either end, on a 25 ms timer. Pictures are decoded step by step inside a
// time budget the owner gives (LoadThumbnails, from the owner's timer);
// until its thumbnail is ready a cell shows skin image 122, and after a
// failed decoding skin image 121 for good. Only files whose extension is
// exactly "png", "bmp", "jpg" or "jpeg" are listed (upper-case ones are
// not). UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "graphics/ScaledImage.h"
#include "ui/Frame.h"
#include "ui/NinePieces.h"

class LayoutNode;
class ThumbnailGrid;

class ThumbnailCell : public Frame {
public:
    static constexpr int32_t kLoadingImage = 122;
    static constexpr int32_t kFailedImage = 121;
    // The path of the cell that stands for the skin's own background.
    static constexpr const char* kSkinBackgroundPath = "NULL";

    ThumbnailCell(std::string text, int id);

    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string& GetPath() const { return path_; }
    // Takes the nine pieces of the selected look over and repaints.
    void SetSelectedImages(NinePieceImages& pieces);
    // The cell's size, which is also the box the picture is decoded for.
    void SetCellSize(int32_t width, int32_t height);
    void SetOwner(ThumbnailGrid* grid) { grid_ = grid; }

    bool IsSelected() const { return selected_; }
    // Clears the flag without repainting.
    void Deselect() { selected_ = false; }
    bool HasThumbnail() const { return !thumbnail_.IsEmpty(); }
    bool HasFailed() const { return failed_; }
    const BitmapHandle& Thumbnail() const { return thumbnail_; }
    // Skin image 122 until a decoding fails, 121 after.
    const BitmapHandle& Placeholder() const { return placeholder_; }
    const ImageEntry& Request() const { return request_; }

    // An enabled cell that is not selected becomes the grid's only selected
    // cell. Answers 0, so the press goes on to the grid.
    int OnPointerDown(int button, int x, int y) override;
    int OnPointerUp(int, int, int) override { return 0; }
    // The thumbnail (or the placeholder) centred, then the pieces: the
    // selected look with its centre laid over the picture while selected,
    // else the normal frame without its centre.
    void Paint(Bitmap& target, const UiRect& clip) override;

    // One step of getting the thumbnail within budgetMs: 0 when there is one
    // already; the milliseconds used for scaling the skin background or a
    // completely decoded picture into the thumbnail; else one decoding step,
    // answering as LoadScaledImage (0 also for a file that cannot be opened,
    // which is tried again next time), and -1 when the picture cannot be
    // decoded: the cell then shows skin image 121 and is never tried again.
    int LoadStep(uint32_t budgetMs);

private:
    // Fits the source's first frame into the cell minus the selected look's
    // top-left corner, keeping its aspect ratio.
    void ScaleIntoThumbnail(const Bitmap& source);

    NinePieceImages selectedPieces_;
    bool selected_ = false;
    BitmapHandle thumbnail_;
    BitmapHandle placeholder_;
    std::string path_;
    ImageEntry request_;
    bool failed_ = false;
    ThumbnailGrid* grid_ = nullptr;
};

class ThumbnailGrid : public Frame {
public:
    static constexpr int kTimerMs = 25;
    static constexpr int kFirstCellId = 2;
    static constexpr int32_t kFrameImage = 226;          // 226 .. 234
    static constexpr int32_t kCellImage = 235;           // 235 .. 243
    static constexpr int32_t kSelectedCellImage = 728;   // 728 .. 736
    static constexpr float kMaxGlideSpeed = 500.0f;      // pixels per second
    static constexpr float kGlideDeceleration = 500.0f;  // pixels per second squared

    ThumbnailGrid(std::string text, int id, std::string name);
    ~ThumbnailGrid() override;

    // Rebuilds: the cells go, motion stops, the frame takes skin images
    // 226 to 234; with a node, the frame's layout and then Fill.
    void ApplyLayout(const LayoutNode* node) override;
    // Removes and deletes every cell.
    void Clear();
    // Cells for the skin background and every picture of the "pics" folder
    // of the program folder, laid out row by row from an IMAGELISTBOX node's
    // cell width, cell height, columns, horizontal and vertical gap (any
    // other node, or none: 120, 90, 2, 25, 10).
    void Fill(const LayoutNode* node);
    // Steps the cells without thumbnail and not failed, in order, while
    // budget is left; a failed decoding ends the call. Repaints.
    void LoadThumbnails(uint32_t budgetMs);
    void DeselectOthers(const ThumbnailCell* cell);
    // The first selected cell's path; empty when none is selected.
    std::string GetSelectedPath() const;
    // The first selected cell's picture size; (0, 0) when none is selected,
    // for the skin background and for a picture not decoded yet.
    void GetSelectedSize(int32_t& width, int32_t& height) const;

    // Pen down (in the parent's coordinates) inside an enabled, visible grid
    // with cells starts a drag and captures the pen; moves (of the captured
    // pen, relative to the grid) drag every cell, and one that leaves the
    // grid ends the drag; pen up springs back after less than half a cell
    // height, else starts the glide. Pen up on a grid without cells only
    // releases the capture and answers 0. Otherwise each answers 1 when it
    // acted, 0 when not.
    int OnPointerDown(int button, int x, int y) override;
    int OnPointerMove(int button, int x, int y) override;
    int OnPointerUp(int button, int x, int y) override;
    // One motion step of the glide or spring back.
    void OnTimer() override;

    const std::vector<ThumbnailCell*>& Cells() const { return cells_; }
    UiPoint TopBound() const { return topBound_; }
    UiPoint BottomBound() const { return bottomBound_; }
    bool IsDragging() const { return dragging_; }
    // Pixels the glide or spring back still has to go.
    int32_t Remaining() const { return remaining_; }

private:
    void MoveCells(int32_t dx, int32_t dy);
    // After a drag: spring back or glide, by how far the pen went.
    void EndDrag(int32_t lastMove);
    void SpringBack();
    void StartGlide(int32_t lastMove);
    // Seconds since the last tick (0.015 below 10 ms, 1 above a second);
    // the last tick becomes now.
    float TimeFactor();

    bool dragging_ = false;
    UiPoint current_{0, 0};
    UiPoint previous_{0, 0};
    UiPoint start_{0, 0};
    uint32_t lastTickMs_ = 0;
    float speed_ = 0.0f;
    float deceleration_ = 0.0f;
    UiPoint direction_{0, 0};
    int32_t remaining_ = 0;
    UiPoint firstCellStart_{0, 0};
    std::vector<ThumbnailCell*> cells_;
    int32_t columns_ = 2;
    int32_t horizontalGap_ = 25;
    int32_t verticalGap_ = 10;
    int32_t cellWidth_ = 120;
    int32_t cellHeight_ = 90;
    UiPoint topBound_{0, 0};
    UiPoint bottomBound_{0, 0};
};
