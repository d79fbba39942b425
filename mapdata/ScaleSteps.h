#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One rung of the scale ladder: a length in metres and its scale-bar caption.
struct ScaleStep {
    int32_t metres;
    std::string label;
};

// The fixed ladder of map scales shared by the scale-bar caption and the zoom
// buttons, from 40 m up to 1000 km. The opened map set limits how far up the
// zoom may go through SetMaxLength.
class ScaleSteps {
public:
    ScaleSteps();

    // The step at index, null outside the ladder.
    const ScaleStep* At(int32_t index) const;
    // Index of the step nearest to metres (the lower one on ties) among the
    // usable steps when limited, else among all; -1 when nothing is searched.
    int32_t FindNearest(int32_t metres, bool limited) const;
    // Makes the steps up to the one nearest to metres usable (all when none).
    void SetMaxLength(int32_t metres);

    int32_t Count() const { return static_cast<int32_t>(steps_.size()); }
    int32_t UsableCount() const { return usableCount_; }

private:
    std::vector<ScaleStep> steps_;
    // Only the first step until the map set tells its largest scale.
    int32_t usableCount_ = 1;
};
