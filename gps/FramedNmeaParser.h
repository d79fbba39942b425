// NMEA sentences wrapped in a byte frame, as some receivers send them: the
// bytes FF 03 90 00, the sentence, and two bytes that end the frame; frames
// are cut at "~~". A frame with another header is a bad field; a frame whose
// content is not a "$GP" sentence is Unknown; otherwise the inner NMEA parser
// decides and its results are this parser's results.
//
// Threads: no lock; one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "gps/NmeaParser.h"
#include "gps/SentenceParser.h"

class FramedNmeaParser : public SentenceParser {
public:
    void Parse(std::string_view frame) override;
    std::string_view GetTerminator() const override { return "~~"; }
    int GetMaxLength() const override { return 160; }
    // Forgets the inner parser's results and the sentence.
    void ClearData() override;
    int Accept(SentenceVisitor& visitor) override;

    // True when the last frame held a "$GP" sentence.
    bool HoldsNmea() const { return holdsNmea_; }
    // The sentence taken out of the last frame.
    const std::string& Sentence() const { return sentence_; }
    const NmeaParser& Inner() const { return inner_; }

private:
    bool holdsNmea_ = false;
    std::string sentence_;
    NmeaParser inner_;
};
