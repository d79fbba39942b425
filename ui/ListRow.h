#pragma once
// One row of a list box: a frame (inset off, so the content spans the row's
// height) drawn with the normal nine pieces or, while selected, with the
// selected nine pieces; it tells its listeners 1 when the pen goes down on
// it (remembering where, in its parent's coordinates) and carries a small
// state counter for check marks and cycling choices. It has no content of
// its own: concrete rows add their labels and icons and show the texts of
// an entry in SetData. A locked row ignores SetSelected; a disabled row
// ignores the pen. Pen-up and pen-move answer 0, so they pass on to the
// list. UI thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/Frame.h"

// The texts a row is filled from, in the order its list was handed them.
using ListEntry = std::vector<std::string>;
// Text i of an entry; empty past its end, so that a short entry reads as
// one with empty texts.
inline const std::string& EntryText(const ListEntry& entry, size_t i) {
    static const std::string kEmpty;
    return i < entry.size() ? entry[i] : kEmpty;
}
// (width, height) pairs that the rows of one list share for their column
// geometry; the list owns and empties them.
using ColumnMetrics = std::vector<std::pair<int32_t, int32_t>>;

class ListRow : public Frame {
public:
    static constexpr int kPenDown = 1;
    // The skin's fonts for texts on the light row pictures of the dialogs'
    // lists: dark and without the shadow that the light captions of the
    // dark bars and buttons carry, which on a light row leaves the letters
    // white and only their shadow readable, a doubled outline.
    static constexpr int32_t kLightRowFont = 2000;
    static constexpr int32_t kLightRowLargeFont = 2013;

    // Empty name; not selected, tap point (0, 0), every selected piece the
    // frame's placeholder.
    ListRow(std::string text, int id, bool locked);
    ~ListRow() override;

    int OnPointerUp(int, int, int) override { return 0; }
    // Enabled: stores (x, y) as the tap point, sends 1, answers 1; disabled:
    // answers 0 and keeps the old tap point.
    int OnPointerDown(int button, int x, int y) override;
    int OnPointerMove(int, int, int) override { return 0; }
    int OnPointerEnter(int) override { return 0; }
    int OnPointerLeave(int) override { return 0; }
    void Paint(Bitmap& target, const UiRect& clip) override;
    // Concrete rows place their children here.
    void OnLayout() override {}
    // Events of the row's own children are ignored unless a row handles them.
    void OnControlEvent(UiElement*, int) override {}

    // The state operations; rows with a fixed number of states override all
    // four. NextState answers state + 1 and changes nothing; AdvanceState and
    // RetreatState step the state and answer the one before the step.
    virtual void SetState(int32_t state);
    virtual void SetIcon(int32_t) {}
    virtual int32_t NextState() { return state_ + 1; }
    virtual int32_t AdvanceState() { return state_++; }
    virtual int32_t RetreatState() { return state_--; }
    // How the row shows the texts of its entry.
    virtual void SetData(const ListEntry& entry) = 0;

    // Ignored while locked; else stored and repainted.
    void SetSelected(bool selected);
    // Each selected piece takes over the handle of its index (one already
    // held is left alone); repainted.
    void SetSelectedImages(NinePieceImages& pieces);

    int32_t State() const { return state_; }
    bool IsSelected() const { return selected_; }
    bool IsLocked() const { return locked_; }
    bool IsToggled() const { return toggled_; }
    void SetToggled(bool toggled) { toggled_ = toggled; }
    UiPoint TapPoint() const { return tap_; }
    ColumnMetrics* Metrics() const { return metrics_; }
    void SetMetrics(ColumnMetrics* metrics) { metrics_ = metrics; }
    const NinePieceImages& SelectedPieces() const { return selectedPieces_; }
    // Where concrete rows start their content: the top border while the
    // inset is off, else 0.
    int32_t ContentTop() const { return GetInset() ? 0 : Borders().top; }

protected:
    int32_t state_ = 0;

private:
    ColumnMetrics* metrics_ = nullptr;
    bool selected_ = false;
    bool toggled_ = false;
    bool locked_;
    UiPoint tap_{0, 0};
    NinePieceImages selectedPieces_;
};
