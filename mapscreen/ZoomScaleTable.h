// The fine ladder of scales a held zoom button walks: the map's scale steps
// (metres, largest first) with evenly spaced values between neighbours,
// and the current value snapped onto it. Fewer than two steps build no
// in-between values: the table then holds the one step, or nothing, and
// SetScale on an empty table changes nothing. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ZoomScaleTable {
public:
    static constexpr int32_t kCapacity = 500;
    static constexpr int32_t kMinScale = 40;

    // Asks for `fineSteps` table entries spread over the levels.
    explicit ZoomScaleTable(int32_t fineSteps = 100) : count_(fineSteps) {}

    // Levels are added largest first; Build then fills the table.
    void AddLevel(int32_t metres) { levels_.push_back(metres); }
    void Build();

    // The entry at i clamped into the table; nothing on an empty table.
    void SetIndex(int32_t i);
    // Snaps to the smallest entry >= s (the first entry above the table, 40
    // at the last index below it); nothing without levels.
    void SetScale(int32_t s);
    // The index of the smallest level >= the value; the last level's index
    // when none is (a value above the first level included); -1 without
    // levels.
    int32_t FindLevel() const;

    int32_t Value() const { return value_; }
    int32_t FineIndex() const { return fineIndex_; }
    int32_t LevelIndex() const { return levelIndex_; }
    // The number of entries once built (the requested fine steps before).
    int32_t Count() const { return count_; }
    int32_t At(int32_t i) const { return table_[static_cast<size_t>(i)]; }
    bool Active() const { return active_; }
    void SetActive(bool on) { active_ = on; }

private:
    std::vector<int32_t> levels_;
    std::vector<int32_t> table_;
    int32_t count_;
    int32_t value_ = 0;
    int32_t levelIndex_ = 0;
    int32_t fineIndex_ = 0;
    bool active_ = false;
};
