// Writes a label file ("labels.mdf"): the header with one range, the label
// entries front-coded against the entry before them, then the group lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LabelFileWriter {
public:
    explicit LabelFileWriter(uint32_t fileKey) : fileKey_(fileKey) {}

    // A label of 1 to 255 bytes without a zero byte; its index.
    int AddLabel(std::string_view text);
    // A group of up to 255 labels (indices from AddLabel); its index.
    int AddGroup(std::vector<int> labels);

    // The file. Each label shares with the one added before it their common
    // prefix (when the entry's one-byte distance reaches it), taken from the
    // nearest entry in reach that stores part of that prefix itself, so that
    // readers need not walk back through a run of entries sharing it.
    std::vector<uint8_t> Build();

    // Offsets in the file built last.
    uint32_t LabelOffset(int index) const { return labelOffsets_.at(static_cast<size_t>(index)); }
    uint32_t GroupOffset(int index) const { return groupOffsets_.at(static_cast<size_t>(index)); }
    // The end of the single-label area (where the groups start).
    uint32_t SingleLabelEnd() const { return singleLabelEnd_; }

private:
    uint32_t fileKey_;
    std::vector<std::string> labels_;
    std::vector<std::vector<int>> groups_;
    std::vector<uint32_t> labelOffsets_;
    std::vector<uint32_t> groupOffsets_;
    uint32_t singleLabelEnd_ = 0;
};
