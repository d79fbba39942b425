// Road numbers on the compiled map. A road's "ref" (one or more numbers
// separated by ';') becomes a composite label (mapdata/LabelPartReader.h)
// kept beside its name: the road's name attribute then points at the label
// group {name, numbers}. The map draws the group's first label, the name; the
// current-road display draws the numbers as shields and the position
// description lists them after the name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class LabelFileWriter;

// The key of a feature's texts that holds its composite label of numbers;
// no column of a layer has this name, so it is written only in a group.
inline constexpr const char* kRoadNumbersText = "road numbers";

// The composite label of a ref: "D 6007" gives "~1_D 6007", "A 8;E 80" gives
// "~1_A 8*1_E 80". Empty parts are dropped, at most three are kept (no more
// are drawn) and '~', '*' and '_' inside a number become spaces; empty when
// the ref is absent or holds no number.
std::string RoadNumberLabel(const char* ref);

// The label groups {name, numbers} of the roads, gathered as the features
// come and added to the label file before it is built.
class RoadNumberGroups {
public:
    // Takes the group of a feature's texts when it has both its name
    // ("id_nazwy") and numbers.
    void Add(const std::map<std::string, std::string>& texts);
    // Adds every group to the writer, which holds every text as a single
    // label already (`labelIndex` gives their indices).
    void AddTo(LabelFileWriter& labels, const std::map<std::string, int>& labelIndex);
    // The offset, in the file the writer has built, that the feature's
    // `column` points at: its group's for the name of a numbered road, else
    // `offset` is left as it is.
    void Offset(const LabelFileWriter& labels, const std::map<std::string, std::string>& texts,
                const std::string& column, uint32_t& offset) const;

private:
    std::map<std::pair<std::string, std::string>, int> groups_;
};
