/*
 * Splits a sentence into four integers and commits them together once all have parsed. Parse does
 * not clear old values first; ClearData does that.
 */
#include "gps/CaretSentenceParser.h"

#include <string>
#include <vector>

#include "base/NumberText.h"

void CaretSentenceParser::Parse(std::string_view text) {
    Reset();
    if (text.empty()) {
        SetStatus(ParseStatus::Empty);
        return;
    }
    const std::vector<std::string> parts = SplitString(text, "^");
    if (parts.size() != 4) {
        AddMessage("Nieprawidlowy format (brakuje '^')?");
        SetStatus(ParseStatus::BadField);
        return;
    }
    // Into copies first, so that a failure in a later part does not leave
    // the earlier ones changed.
    int32_t values[4] = {longitude_, latitude_, speedKmh_, courseDeg_};
    // The copies start from the current fields, which is how an empty part keeps its value:
    // 21000000^52000000^^-1 leaves the speed alone and makes the course kGpsUnknown.
    for (int i = 0; i < 4; ++i) {
        if (!ParseIntField(parts[i], values[i])) return;
    }
    longitude_ = values[0];
    latitude_ = values[1];
    speedKmh_ = values[2];
    courseDeg_ = values[3] < 0 ? kGpsUnknown : values[3];
    SetStatus(ParseStatus::Complete);
}

void CaretSentenceParser::ClearData() {
    longitude_ = kGpsUnknown;
    latitude_ = kGpsUnknown;
    speedKmh_ = kGpsUnknown;
    courseDeg_ = kGpsUnknown;
}

int CaretSentenceParser::Accept(SentenceVisitor& visitor) {
    visitor.Visit(*this);
    return 1;
}
