#include "gps/FramedNmeaParser.h"

namespace {

constexpr std::string_view kFrameHeader("\xFF\x03\x90\x00", 4);
// The two bytes after the sentence.
constexpr size_t kFrameTrailer = 2;

}  // namespace

void FramedNmeaParser::Parse(std::string_view frame) {
    // The messages tell about this frame only; without this they would pile
    // up over a stream of damaged frames and be reported again each time.
    Reset();
    holdsNmea_ = false;
    if (frame.size() < 5 || frame.substr(0, kFrameHeader.size()) != kFrameHeader) {
        std::string shown(frame);
        for (char& c : shown) {
            if (c == '\0') c = '0';
        }
        AddMessage("not good header : " + shown);
        SetStatus(ParseStatus::BadField);
        return;
    }
    // A frame too short to hold both ends holds an empty sentence.
    const size_t inner = frame.size() - kFrameHeader.size();
    sentence_.assign(
        frame.substr(kFrameHeader.size(), inner > kFrameTrailer ? inner - kFrameTrailer : 0));
    if (sentence_.compare(0, 3, "$GP") != 0) {
        SetStatus(ParseStatus::Unknown);
        return;
    }
    holdsNmea_ = true;
    inner_.Parse(sentence_);
    SetStatus(inner_.Status());
    ReplaceMessages(inner_.Messages());
}

void FramedNmeaParser::ClearData() {
    inner_.ClearData();
    sentence_.clear();
}

int FramedNmeaParser::Accept(SentenceVisitor& visitor) {
    visitor.Visit(*this);
    return 1;
}
