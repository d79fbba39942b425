#include "gps/NmeaParser.h"

#include <cmath>

#include "platform/clock.h"

namespace {

// A value outside the 32-bit range (possible only in a damaged sentence)
// would make the conversion undefined; it is committed as unknown instead.
bool FitsInt32(double value) {
    return std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0;
}

// Truncates toward zero; unknown stays unknown.
int32_t TruncateOrUnknown(double value, double unknown) {
    if (value == unknown || !FitsInt32(value)) return kGpsUnknown;
    return static_cast<int32_t>(value);
}

int32_t ToInt(float value) { return TruncateOrUnknown(value, kGpsUnknownFloat); }

int32_t ToMillionths(float degrees) {
    if (degrees == kGpsUnknownFloat) return kGpsUnknown;
    return TruncateOrUnknown(static_cast<double>(degrees) * 1000000.0, kGpsUnknownFloat);
}

int32_t KnotsToKmh(float knots) {
    if (knots == kGpsUnknownFloat) return kGpsUnknown;
    return TruncateOrUnknown(static_cast<double>(knots) * 1.852, kGpsUnknownFloat);
}

int32_t NowTick() { return static_cast<int32_t>(GetTickCountMs()); }

}  // namespace

uint8_t NmeaChecksum(std::string_view span) {
    uint8_t sum = 0;
    for (char c : span) sum ^= static_cast<uint8_t>(c);
    return sum;
}

std::string FormatChecksum(uint8_t checksum) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[checksum >> 4], kDigits[checksum & 15]};
}

NmeaParser::NmeaParser() = default;

void NmeaParser::ClearData() {
    used_.clear();
    satellites_.clear();
    fix_ = GpsFix();
}

void NmeaParser::Reset() {
    DelimitedSentenceParser::Reset();
    current_ = nullptr;
    kind_ = ResultKind::None;
    type_ = SentenceType::None;
}

int NmeaParser::GetFieldIndex() const { return current_ ? current_->GetFieldIndex() : -1; }

int NmeaParser::Accept(SentenceVisitor& visitor) {
    visitor.Visit(*this);
    return 1;
}

bool NmeaParser::CheckStart() {
    if (Sentence().empty() || Sentence()[0] == '$') return true;
    AddMessage("Brak $ na poczatku sentencji");
    return false;
}

bool NmeaParser::CheckChecksum() {
    const std::string& s = Sentence();
    const size_t star = s.find('*');
    if (star == std::string::npos) return true;
    if (s.size() != star + 3) {
        AddMessage("Pozycja gwiazdki w nieprawidlowym miejscu dla sentencji " + s);
        return false;
    }
    const std::string computed =
        FormatChecksum(NmeaChecksum(std::string_view(s).substr(1, star - 1)));
    const std::string given = s.substr(star + 1, 2);
    // Compared as text: lower-case digits do not match.
    if (computed == given) return true;
    AddMessage("Niezgodnosc sumy kontrolnej: obl: " + computed + " != dana: " + given +
               " dla sentencji:\n" + s);
    return false;
}

bool NmeaParser::DispatchHeader(std::string_view field) {
    struct Header {
        std::string_view name;
        SentenceType type;
        ResultKind kind;
        NmeaFieldParser* parser;
    };
    const Header headers[] = {
        {"$GPGGA", SentenceType::Gga, ResultKind::Fix, &gga_},
        {"$GPRMC", SentenceType::Rmc, ResultKind::Fix, &rmc_},
        {"$GPVTG", SentenceType::Vtg, ResultKind::Fix, &vtg_},
        {"$GPGSA", SentenceType::Gsa, ResultKind::FixAndSatellitesUsed, &gsa_},
        {"$GPGSV", SentenceType::Gsv, ResultKind::SatellitesInView, &gsv_},
    };
    for (const Header& h : headers) {
        if (field != h.name) continue;
        type_ = h.type;
        kind_ = h.kind;
        current_ = h.parser;
        current_->Reset();
        return true;
    }
    return false;
}

void NmeaParser::ParseField(std::string_view field) {
    current_->Parse(field);
    SetStatus(current_->Status());
    if (Status() != ParseStatus::BadField) {
        // Warnings that do not fail the sentence ("Pusty czas", a foreign
        // unit) are shown with it as well.
        if (!current_->Messages().empty()) ReplaceMessages(current_->Messages());
        if (current_->Done()) SetDone();
        return;
    }
    ReplaceMessages(current_->Messages());
    AddMessage("chunk ix: " + std::to_string(current_->GetFieldIndex()));
    AddMessage("dla sentencji: " + Sentence());
}

void NmeaParser::Commit() {
    switch (type_) {
        case SentenceType::Gga: {
            const GgaFieldParser::Values& v = gga_.Get();
            fix_.longitude = ToMillionths(v.longitude);
            fix_.latitude = ToMillionths(v.latitude);
            fix_.altitudeM = ToInt(v.altitude);
            fix_.satellitesInUse = v.satellitesInUse;
            fix_.fixQuality = v.fixQuality == kGpsUnknown ? 0 : v.fixQuality;
            fix_.hour = v.hour;
            fix_.minute = v.minute;
            fix_.second = v.second;
            fix_.tickMs = NowTick();
            break;
        }
        case SentenceType::Rmc: {
            const RmcFieldParser::Values& v = rmc_.Get();
            fix_.hour = v.hour;
            fix_.minute = v.minute;
            fix_.second = v.second;
            // A void sentence carries the receiver's guesses: its time is
            // real, its position, motion and date are not.
            if (v.status == 'V') break;
            fix_.longitude = ToMillionths(v.longitude);
            fix_.latitude = ToMillionths(v.latitude);
            fix_.speedKmh = KnotsToKmh(v.speedKnots);
            fix_.courseDeg = ToInt(v.course);
            fix_.year = v.year == kGpsUnknown ? kGpsUnknown : v.year + 2000;
            fix_.month = v.month;
            fix_.day = v.day;
            fix_.tickMs = NowTick();
            break;
        }
        case SentenceType::Vtg: {
            const VtgFieldParser::Values& v = vtg_.Get();
            fix_.courseDeg = ToInt(v.trueCourse);
            fix_.speedKmh = ToInt(v.speedKmh);
            break;
        }
        case SentenceType::Gsa: {
            const GsaFieldParser::Values& v = gsa_.Get();
            fix_.dilution = ToInt(v.positionDilution);
            used_ = v.usedPrns;
            break;
        }
        case SentenceType::Gsv:
            if (!gsv_.SequenceClosed()) break;
            satellites_.clear();
            for (const GsvFieldParser::Satellite& s : gsv_.Satellites()) {
                satellites_.push_back({s.prn, s.snr, 0, s.elevation, s.azimuth});
            }
            break;
        case SentenceType::None:
            break;
    }
}
