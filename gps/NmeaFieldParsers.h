// The field parsers of the NMEA sentences the receiver understands: each
// takes the fields after the header one at a time, checks them and keeps the
// values until the next sentence of its kind. NmeaParser owns one of each and
// commits their values; nothing else needs them.
//
// Each Parse (field) moves the state on first and then checks the field, so
// GetFieldIndex (the state) names the field after the one that failed. A
// field in a state without a step is ignored. Values not given are
// kGpsUnknown or kGpsUnknownFloat.
//
// Threads: as the owning NmeaParser.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gps/SentenceParser.h"
#include "mapscreen/GpsFix.h"

// The checks shared by the field parsers.
class NmeaFieldParser : public SentenceParser {
public:
    int GetFieldIndex() const override { return state_; }

protected:
    enum class Axis { Latitude, Longitude };

    // ddmm.mmmm or dddmm.mmmm into degrees, in single precision; an empty
    // field leaves target unknown. False on a malformed number.
    bool ParseNmeaCoordinate(std::string_view field, float& target);
    // Signs a known value by its hemisphere letter. Another letter adds a
    // message; for a position it also fails the field, since keeping the
    // value positive would commit a wrong position (failLetter false: the
    // magnetic variation, which nothing commits).
    bool ApplyHemisphere(std::string_view field, Axis axis, float& coordinate,
                         bool failLetter = true);
    // hhmmss (or ddmmyy) with any fraction ignored into a, b and c. An empty
    // field adds "Pusty czas" and answers false without a failed status.
    bool ParseNmeaTime(std::string_view field, int32_t& a, int32_t& b, int32_t& c);

    int state_ = 0;
};

class GgaFieldParser : public NmeaFieldParser {
public:
    struct Values {
        int32_t hour = kGpsUnknown;
        int32_t minute = kGpsUnknown;
        int32_t second = kGpsUnknown;
        float latitude = kGpsUnknownFloat;
        float longitude = kGpsUnknownFloat;
        int32_t fixQuality = kGpsUnknown;
        int32_t satellitesInUse = kGpsUnknown;
        float horizontalDilution = kGpsUnknownFloat;
        // Metres; altitudes given in feet are converted.
        float altitude = kGpsUnknownFloat;
        float geoidSeparation = kGpsUnknownFloat;
    };

    void Parse(std::string_view field) override;
    void Reset() override;
    const Values& Get() const { return values_; }

private:
    Values values_;
};

class RmcFieldParser : public NmeaFieldParser {
public:
    struct Values {
        int32_t hour = kGpsUnknown;
        int32_t minute = kGpsUnknown;
        int32_t second = kGpsUnknown;
        // 'A' valid, 'V' void; a space until read.
        char status = ' ';
        float latitude = kGpsUnknownFloat;
        float longitude = kGpsUnknownFloat;
        float speedKnots = kGpsUnknownFloat;
        float course = kGpsUnknownFloat;
        int32_t day = kGpsUnknown;
        int32_t month = kGpsUnknown;
        // Two digits, years above 80 already reduced by 80.
        int32_t year = kGpsUnknown;
        float magneticVariation = kGpsUnknownFloat;
    };

    void Parse(std::string_view field) override;
    void Reset() override;
    const Values& Get() const { return values_; }

private:
    Values values_;
};

class VtgFieldParser : public NmeaFieldParser {
public:
    struct Values {
        float trueCourse = kGpsUnknownFloat;
        float magneticCourse = kGpsUnknownFloat;
        float speedKnots = kGpsUnknownFloat;
        float speedKmh = kGpsUnknownFloat;
        // The unit letters of the four values, 0 until read.
        char units[4] = {0, 0, 0, 0};
    };

    void Parse(std::string_view field) override;
    void Reset() override;
    const Values& Get() const { return values_; }

private:
    Values values_;
};

class GsaFieldParser : public NmeaFieldParser {
public:
    struct Values {
        bool automatic = false;
        int32_t fixType = 0;
        std::vector<int32_t> usedPrns;
        float positionDilution = kGpsUnknownFloat;
        float horizontalDilution = kGpsUnknownFloat;
        float verticalDilution = kGpsUnknownFloat;
        // The system id that NMEA 4.10 adds after the dilutions.
        int32_t systemId = kGpsUnknown;
        int prnFieldsSeen = 0;
    };

    void Parse(std::string_view field) override;
    void Reset() override;
    // The state below 3, the PRN fields seen plus 3 among the PRNs, the
    // state plus 12 after them.
    int GetFieldIndex() const override;
    const Values& Get() const { return values_; }

private:
    Values values_;
};

// Satellites in view come in a sequence of up to a few sentences ("1 of 3",
// "2 of 3", "3 of 3"). An open sequence is carried across sentences, also
// across sentences of other kinds in between; a part out of order restarts
// it and fails. Only the last part is complete; the earlier ones are Partial.
// Newer receivers end each part with the signal the sequence is about (one
// hexadecimal digit just before the checksum, in place of a next PRN).
class GsvFieldParser : public NmeaFieldParser {
public:
    struct Satellite {
        int32_t prn = kGpsUnknown;
        int32_t elevation = kGpsUnknown;
        int32_t azimuth = kGpsUnknown;
        int32_t snr = kGpsUnknown;
    };

    void Parse(std::string_view field) override;
    // Clears messages, status and state; the sequence only when it is closed.
    void Reset() override;

    // Closed: the message number or the total is unknown, or they are equal.
    bool SequenceClosed() const;
    int32_t Total() const { return total_; }
    int32_t Number() const { return number_; }
    int32_t InView() const { return inView_; }
    // The signal named at the end of the last part; kGpsUnknown without one.
    int32_t Signal() const { return signal_; }
    // The satellites read so far in this sequence, in order.
    const std::vector<Satellite>& Satellites() const { return satellites_; }

private:
    void Restart();

    int32_t total_ = kGpsUnknown;
    int32_t number_ = kGpsUnknown;
    int32_t inView_ = kGpsUnknown;
    int32_t signal_ = kGpsUnknown;
    Satellite reading_;
    std::vector<Satellite> satellites_;
};
