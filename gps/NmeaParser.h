// Turns one NMEA 0183 sentence of a GPS receiver into values. Known are
// GGA, RMC, VTG, GSA and GSV from any talker ("$GPGGA" of a GPS receiver,
// "$GNGGA" of one that combines systems, "$GLGSV" for GLONASS, ...); other
// sentences and proprietary ones ("$P...") are Unknown and ignored. A
// sentence must start with '$';
// when it has a '*', exactly two upper-case hexadecimal digits of the XOR
// checksum must follow it (a sentence without '*' is taken unchecked).
//
// Every complete sentence updates its own fields of one GpsFix, which thus
// gathers the latest values of all kinds, including unknown values that a
// sentence left empty; a failed sentence changes nothing. The quality comes
// from GGA; when no GGA with a position came for the second of an RMC with
// status A and the quality is not already a fix, that RMC makes it 1 (and a
// later RMC with status V takes back what an RMC gave). Satellites in view
// add up over the talkers (and signals) that send GSV, and GSA sentences in
// a row add up their used satellites, one GSA per system. Diagnostics are
// Polish texts in Messages(), kept until the next Parse.
//
// Threads: no lock; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gps/NmeaFieldParsers.h"
#include "gps/SatelliteNumbering.h"
#include "gps/SentenceParser.h"
#include "mapscreen/GpsFix.h"

// One satellite of the GSV list. Fields the sentence left empty hold
// kGpsUnknown. The PRN is the number within the system (see
// SatelliteNumbering.h).
struct SatelliteInView {
    int32_t prn = kGpsUnknown;
    int32_t snr = kGpsUnknown;
    // Always 0 from the parser.
    uint8_t used = 0;
    int32_t elevation = kGpsUnknown;
    int32_t azimuth = kGpsUnknown;
    GnssSystem system = GnssSystem::Gps;

    friend bool operator==(const SatelliteInView&, const SatelliteInView&) = default;
};

enum class ResultKind : int32_t {
    None = 0,
    // GGA, RMC, VTG.
    Fix = 1,
    // GSV.
    SatellitesInView = 2,
    // GSA.
    FixAndSatellitesUsed = 3,
};

enum class SentenceType : int32_t { None = 0, Gga = 1, Rmc = 2, Vtg = 3, Gsa = 4, Gsv = 5 };

// XOR of the bytes between the leading '$' and the '*' (the text given is
// that span).
uint8_t NmeaChecksum(std::string_view span);
// Two upper-case hexadecimal digits.
std::string FormatChecksum(uint8_t checksum);

class NmeaParser : public DelimitedSentenceParser {
public:
    NmeaParser();

    std::string_view GetTerminator() const override { return "\r\n"; }
    int GetMaxLength() const override { return 150; }
    // Empties both satellite lists and makes the fix empty (quality -1).
    void ClearData() override;
    void Reset() override;
    // The field index of the current field parser; -1 without one.
    int GetFieldIndex() const override;
    int Accept(SentenceVisitor& visitor) override;

    // Of the last sentence; None after a sentence that was not dispatched.
    ResultKind Kind() const { return kind_; }
    SentenceType Type() const { return type_; }
    const GpsFix& Fix() const { return fix_; }
    // The two letters after '$' of the last dispatched sentence ("GP",
    // "GN", ...); empty after a sentence that was not dispatched.
    std::string_view Talker() const { return std::string_view(talker_, talker_[0] ? 2 : 0); }
    // The satellites of the latest complete GSV sequence of each talker and
    // signal, in the order the talkers first came, each in order of arrival.
    // A talker that sent nothing for a whole round of the others is dropped.
    const std::vector<SatelliteInView>& Satellites() const { return satellites_; }
    // The satellites of the last run of complete GSA sentences, each of the
    // system its sentence's system id, talker or number range tells.
    const std::vector<SatelliteKey>& UsedSatellites() const { return used_; }

protected:
    bool DispatchHeader(std::string_view field) override;
    std::string_view GetSeparator() const override { return ","; }
    bool CheckStart() override;
    void ParseField(std::string_view field) override;
    bool CheckChecksum() override;
    void Commit() override;

private:
    // The satellites of one talker and signal, and whether they came in the
    // current round of GSV sequences.
    struct SkyPart {
        char talker[2];
        int32_t signal;
        bool seen;
        std::vector<SatelliteInView> satellites;
    };
    void CommitGga();
    void CommitRmc();
    void CommitSatellitesInView();

    GgaFieldParser gga_;
    RmcFieldParser rmc_;
    VtgFieldParser vtg_;
    GsaFieldParser gsa_;
    GsvFieldParser gsv_;
    NmeaFieldParser* current_ = nullptr;
    ResultKind kind_ = ResultKind::None;
    SentenceType type_ = SentenceType::None;
    char talker_[2] = {0, 0};
    GpsFix fix_;
    std::vector<SatelliteInView> satellites_;
    std::vector<SkyPart> sky_;
    std::vector<SatelliteKey> used_;
    // The last sentence dispatched was a complete GSA: the next GSA adds to
    // its used list.
    bool gsaRun_ = false;
    // hhmmss of the last GGA that carried a position; -1 for none.
    int32_t ggaSecond_ = -1;
    // The fix quality was given by an RMC with status A.
    bool qualityFromRmc_ = false;
};
