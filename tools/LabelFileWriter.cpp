/*
 * Collects labels and groups, then lays them out as one file in Build. Labels are written first,
 * each as a shared prefix length, a distance back and its own remaining bytes; groups follow as
 * lists of label offsets, which must be known by then. The offset getters describe the latest
 * Build.
 */
#include "tools/LabelFileWriter.h"

#include <algorithm>
#include <stdexcept>

#include "base/ByteOrder.h"
#include "mapdata/LabelDatabase.h"

namespace {}  // namespace

int LabelFileWriter::AddLabel(std::string_view text) {
    if (text.empty() || text.size() > 255 || text.find('\0') != std::string_view::npos) {
        throw std::invalid_argument("a label has 1 to 255 bytes and no zero byte");
    }
    labels_.emplace_back(text);
    return static_cast<int>(labels_.size()) - 1;
}

// Indices are checked against the labels added so far, so a group can only name labels that
// already exist. Repeated labels and empty groups are accepted.
int LabelFileWriter::AddGroup(std::vector<int> labels) {
    if (labels.size() > 255) throw std::invalid_argument("a group has at most 255 labels");
    for (int index : labels) {
        if (index < 0 || static_cast<size_t>(index) >= labels_.size()) {
            throw std::invalid_argument("unknown label in a group");
        }
    }
    groups_.push_back(std::move(labels));
    return static_cast<int>(groups_.size()) - 1;
}

std::vector<uint8_t> LabelFileWriter::Build() {
    std::vector<uint8_t> out;
    AppendLe32(out, kLabelFileMagic);
    AppendLe32(out, 1);
    AppendLe32(out, fileKey_);
    const size_t boundAt = out.size();
    AppendLe32(out, 0);                                      // A[0], set below
    AppendLe32(out, static_cast<uint32_t>(labels_.size()));  // B[0]: the number of labels

    // Cleared so that Build can run again after more labels or groups were added.
    labelOffsets_.clear();
    groupOffsets_.clear();
    std::vector<size_t> prefixes;  // P of each entry written
    for (size_t i = 0; i < labels_.size(); ++i) {
        const std::string& text = labels_[i];
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const auto common = [&](size_t j) {
            const std::string& before = labels_[j];
            // At least one byte is left to store, even when a label repeats an earlier one: "abc"
            // after "abc" shares 2 bytes and stores "c".
            const size_t limit = std::min(before.size(), text.size() - 1);
            size_t n = 0;
            while (n < limit && before[n] == text[n]) ++n;
            return n;
        };
        size_t shared = 0;
        size_t source = i;
        // The distance back is stored in one byte; if the previous entry is out of reach, the
        // label is written whole.
        if (i > 0 && offset - labelOffsets_[i - 1] <= 255) {
            shared = common(i - 1);
            source = i - 1;
            // A reader of the prefix steps on through entries that share as
            // much themselves; an entry within reach that stores part of the
            // prefix ends that walk at once.
            for (size_t j = i; shared > 0 && j-- > 0 && offset - labelOffsets_[j] <= 255;) {
                // After "Main Road" and "Main Row" (which shares 7), "Main Rue" shares 6. "Main
                // Row" does not store any of those 6 itself, so the source becomes "Main Road", 15
                // bytes back.
                if (prefixes[j] < shared && common(j) >= shared) {
                    source = j;
                    break;
                }
            }
        }
        out.push_back(static_cast<uint8_t>(shared));
        // The distance byte exists only when something is shared, so a reader must test the first
        // byte before reading on.
        if (shared > 0) out.push_back(static_cast<uint8_t>(offset - labelOffsets_[source]));
        out.push_back(static_cast<uint8_t>(text.size() - shared));
        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(shared), text.end());
        labelOffsets_.push_back(offset);
        prefixes.push_back(shared);
    }
    singleLabelEnd_ = static_cast<uint32_t>(out.size());
    // Fills in the placeholder in the header, now that the end of the labels is known.
    StoreLe32(out.data() + boundAt, singleLabelEnd_);
    for (const std::vector<int>& group : groups_) {
        groupOffsets_.push_back(static_cast<uint32_t>(out.size()));
        out.push_back(static_cast<uint8_t>(group.size()));
        for (int index : group) AppendLe32(out, labelOffsets_[static_cast<size_t>(index)]);
    }
    return out;
}
