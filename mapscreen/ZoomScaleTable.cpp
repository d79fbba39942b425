/*
 * Build spreads values between neighbouring levels into one falling table, and the setters snap
 * the current value onto it. Levels must be added before Build, and Build must run before SetIndex
 * or SetScale has an effect. SetScale also refreshes the level index; SetIndex leaves it as it
 * was.
 */
#include "mapscreen/ZoomScaleTable.h"

#include <algorithm>

void ZoomScaleTable::Build() {
    if (levels_.empty() || count_ == 0) return;
    table_.clear();
    if (levels_.size() >= 2) {
        // Levels 1000, 500 and 200 with 100 steps give 50 entries per gap, stepping by -10 and
        // then -6; with the last level the table has 101.
        const auto per = static_cast<uint32_t>(count_) / static_cast<uint32_t>(levels_.size() - 1);
        for (size_t i = 0; i + 1 < levels_.size() && per > 0; ++i) {
            const double step = double(levels_[i + 1] - levels_[i]) / per;
            double v = levels_[i];
            // One place below the capacity stays free for the last level, pushed after the loops.
            for (uint32_t k = 0; k < per && table_.size() + 1 < size_t(kCapacity); ++k) {
                table_.push_back(static_cast<int32_t>(v));
                v += step;
            }
        }
    }
    table_.push_back(levels_.back());
    count_ = static_cast<int32_t>(table_.size());
}

void ZoomScaleTable::SetIndex(int32_t i) {
    if (table_.empty()) return;
    fineIndex_ = std::clamp(i, 0, static_cast<int32_t>(table_.size()) - 1);
    value_ = table_[static_cast<size_t>(fineIndex_)];
}

void ZoomScaleTable::SetScale(int32_t s) {
    if (levels_.empty() || table_.empty()) return;
    const auto n = static_cast<int32_t>(table_.size());
    if (s >= table_[0]) {
        value_ = table_[0];
        fineIndex_ = 0;
    } else if (s < table_[static_cast<size_t>(n - 1)]) {
        // The value here is the fixed minimum, not the last entry.
        value_ = kMinScale;
        fineIndex_ = n - 1;
    } else {
        // Entries fall from the first to the last: the last one still >= s.
        int32_t i = 0;
        while (i + 1 < n && table_[static_cast<size_t>(i + 1)] >= s) ++i;
        value_ = table_[static_cast<size_t>(i)];
        fineIndex_ = i;
    }
    levelIndex_ = FindLevel();
}

int32_t ZoomScaleTable::FindLevel() const {
    const auto n = static_cast<int32_t>(levels_.size());
    if (n == 0) return -1;
    // Levels fall from the first to the last: the last one still >= value.
    if (value_ > levels_[0]) return n - 1;
    int32_t i = 0;
    while (i + 1 < n && levels_[static_cast<size_t>(i + 1)] >= value_) ++i;
    return i;
}
