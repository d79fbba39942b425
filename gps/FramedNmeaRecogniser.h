// Recognises the framed NMEA stream while the port search listens to a port:
// the bytes 7E FF 03 90 00 that open a frame, then "$GP" and a sentence type
// the parser knows, then ','.
//
// Threads: one thread at a time per instance.
#pragma once

#include <cstdint>

#include "gps/SentenceTemplate.h"

class FramedNmeaRecogniser : public NmeaStartTemplate {
public:
    void Init() override;
    bool MatchAt(int position, uint8_t byte) override;
    // Every byte of the frame's start is there.
    bool MayLeaveOut(int position) const override;
};
