// A private sentence of four integers separated by '^': longitude and
// latitude in millionths of a degree, speed in km/h and course in degrees,
// cut from the stream at '*'. An empty part keeps the value it had; a
// negative course means unknown. A sentence that fails keeps all four values
// as they were.
//
// Threads: no lock; one thread at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "gps/SentenceParser.h"
#include "mapscreen/GpsFix.h"

class CaretSentenceParser : public SentenceParser {
public:
    void Parse(std::string_view text) override;
    std::string_view GetTerminator() const override { return "*"; }
    int GetMaxLength() const override { return 100; }
    // The four values unknown.
    void ClearData() override;
    int Accept(SentenceVisitor& visitor) override;

    int32_t Longitude() const { return longitude_; }
    int32_t Latitude() const { return latitude_; }
    int32_t SpeedKmh() const { return speedKmh_; }
    int32_t CourseDeg() const { return courseDeg_; }

private:
    int32_t longitude_ = kGpsUnknown;
    int32_t latitude_ = kGpsUnknown;
    int32_t speedKmh_ = kGpsUnknown;
    int32_t courseDeg_ = kGpsUnknown;
};
