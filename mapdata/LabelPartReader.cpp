/*
 * Cuts one part per Next out of the reader's own copy of the label; Current, Name and Code show
 * that part until the following Next.
 */
#include "mapdata/LabelPartReader.h"

#include "base/NumberText.h"

bool IsCompositeLabel(std::string_view text) { return !text.empty() && text.front() == '~'; }

LabelPartReader::LabelPartReader(std::string_view label) : text(label) {}

bool LabelPartReader::Next() {
    part.clear();
    code = 0;
    if (position < 0 || static_cast<size_t>(position) >= text.size()) return false;
    const size_t start = static_cast<size_t>(position);
    // In "~1_A4*2_E40" the first star is at 5, so position becomes 6; the last part sets 6 + 11 =
    // 17, past the size.
    const size_t star = text.find('*', start);
    if (star != std::string::npos) {
        part = text.substr(start, star - start);
        position = static_cast<int32_t>(star + 1);
    } else {
        part = text.substr(start);
        // Past the end, whatever was left.
        position = static_cast<int32_t>(start + text.size());
    }
    const size_t underscore = part.find('_');
    if (underscore == std::string::npos) {
        // The position has already moved on, so stop at the first false: another call would read
        // the following part.
        part.clear();
        code = 0;
        return false;
    }
    code = static_cast<int8_t>(ParseInt(std::string_view(part).substr(0, underscore)));
    part.erase(0, underscore + 1);
    return true;
}

void LabelPartReader::Current(LabelPart& out) const {
    out.name = part;
    out.code = code;
}
