#include "gps/NmeaParser.h"

#include <algorithm>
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

// hhmmss as one number; -1 when any part is unknown.
int32_t SecondOfDay(int32_t hour, int32_t minute, int32_t second) {
    if (hour == kGpsUnknown || minute == kGpsUnknown || second == kGpsUnknown) return -1;
    return hour * 10000 + minute * 100 + second;
}

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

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
    sky_.clear();
    fix_ = GpsFix();
    gsaRun_ = false;
    ggaSecond_ = -1;
    qualityFromRmc_ = false;
}

void NmeaParser::Reset() {
    DelimitedSentenceParser::Reset();
    current_ = nullptr;
    kind_ = ResultKind::None;
    type_ = SentenceType::None;
    talker_[0] = talker_[1] = 0;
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
        {"GGA", SentenceType::Gga, ResultKind::Fix, &gga_},
        {"RMC", SentenceType::Rmc, ResultKind::Fix, &rmc_},
        {"VTG", SentenceType::Vtg, ResultKind::Fix, &vtg_},
        {"GSA", SentenceType::Gsa, ResultKind::FixAndSatellitesUsed, &gsa_},
        {"GSV", SentenceType::Gsv, ResultKind::SatellitesInView, &gsv_},
    };
    // "$", a talker of two capital letters, the sentence name. A 'P' opens
    // a maker's own sentence ("$PGRMC" is no RMC).
    if (field.size() != 6 || field[0] != '$' || !IsUpperLetter(field[1]) ||
        !IsUpperLetter(field[2]) || field[1] == 'P') {
        return false;
    }
    for (const Header& h : headers) {
        if (field.substr(3) != h.name) continue;
        type_ = h.type;
        kind_ = h.kind;
        talker_[0] = field[1];
        talker_[1] = field[2];
        current_ = h.parser;
        current_->Reset();
        if (type_ != SentenceType::Gsa) gsaRun_ = false;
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

void NmeaParser::CommitGga() {
    const GgaFieldParser::Values& v = gga_.Get();
    fix_.longitude = ToMillionths(v.longitude);
    fix_.latitude = ToMillionths(v.latitude);
    fix_.altitudeM = ToInt(v.altitude);
    fix_.satellitesInUse = v.satellitesInUse;
    const bool position = fix_.longitude != kGpsUnknown && fix_.latitude != kGpsUnknown;
    if (position) {
        ggaSecond_ = SecondOfDay(v.hour, v.minute, v.second);
        qualityFromRmc_ = false;
    }
    // A GGA without a position says nothing against the fix that an RMC
    // gave: some receivers leave GGA empty while RMC reports the fix.
    // Otherwise it is no fix whatever its quality field says: a receiver
    // losing the fix may still write its last quality beside empty
    // coordinates, and the last position would pass for a current one.
    if (position)
        fix_.fixQuality = v.fixQuality == kGpsUnknown ? 0 : v.fixQuality;
    else if (!qualityFromRmc_)
        fix_.fixQuality = 0;
    fix_.hour = v.hour;
    fix_.minute = v.minute;
    fix_.second = v.second;
    fix_.tickMs = NowTick();
}

void NmeaParser::CommitRmc() {
    const RmcFieldParser::Values& v = rmc_.Get();
    fix_.hour = v.hour;
    fix_.minute = v.minute;
    fix_.second = v.second;
    // A void sentence carries the receiver's guesses: its time is real, its
    // position, motion and date are not. The fix ends unless a GGA with a
    // position came for the same second (GGA then speaks for the epoch).
    if (v.status == 'V') {
        const int32_t second = SecondOfDay(v.hour, v.minute, v.second);
        if (fix_.fixQuality > 0 && (qualityFromRmc_ || second < 0 || second != ggaSecond_))
            fix_.fixQuality = 0;
        qualityFromRmc_ = false;
        return;
    }
    fix_.longitude = ToMillionths(v.longitude);
    fix_.latitude = ToMillionths(v.latitude);
    fix_.speedKmh = KnotsToKmh(v.speedKnots);
    fix_.courseDeg = ToInt(v.course);
    fix_.year = v.year == kGpsUnknown ? kGpsUnknown : v.year + 2000;
    fix_.month = v.month;
    fix_.day = v.day;
    fix_.tickMs = NowTick();
    // Status A is a fix. Its quality is GGA's when a GGA with a position
    // came for the same second; otherwise, unless a quality of a fix is
    // already known (GGA may come after RMC within the second), plain GPS.
    const int32_t second = SecondOfDay(v.hour, v.minute, v.second);
    if (v.status == 'A' && (second < 0 || second != ggaSecond_) && fix_.fixQuality <= 0) {
        fix_.fixQuality = 1;
        qualityFromRmc_ = true;
    }
}

void NmeaParser::CommitSatellitesInView() {
    if (!gsv_.SequenceClosed()) return;
    const int32_t signal = gsv_.Signal();
    const auto find = [&] {
        return std::find_if(sky_.begin(), sky_.end(), [&](const SkyPart& p) {
            return p.talker[0] == talker_[0] && p.talker[1] == talker_[1] && p.signal == signal;
        });
    };
    auto part = find();
    // A talker heard again starts a new round: whatever was not heard in
    // the round before has gone quiet and leaves the list.
    if (part != sky_.end() && part->seen) {
        std::erase_if(sky_, [](const SkyPart& p) { return !p.seen; });
        for (SkyPart& p : sky_) p.seen = false;
        part = find();
    }
    if (part == sky_.end())
        part = sky_.insert(sky_.end(), SkyPart{{talker_[0], talker_[1]}, signal, false, {}});
    part->seen = true;
    part->satellites.clear();
    const std::string_view talker(talker_, 2);
    for (const GsvFieldParser::Satellite& s : gsv_.Satellites()) {
        SatelliteInView v{s.prn, s.snr, 0, s.elevation, s.azimuth};
        if (s.prn != kGpsUnknown) {
            const SatelliteKey key = ClassifySatellite(talker, kGpsUnknown, s.prn);
            v.prn = key.number;
            v.system = key.system;
        }
        part->satellites.push_back(v);
    }
    satellites_.clear();
    for (const SkyPart& p : sky_)
        satellites_.insert(satellites_.end(), p.satellites.begin(), p.satellites.end());
}

void NmeaParser::Commit() {
    switch (type_) {
        case SentenceType::Gga:
            CommitGga();
            break;
        case SentenceType::Rmc:
            CommitRmc();
            break;
        case SentenceType::Vtg: {
            const VtgFieldParser::Values& v = vtg_.Get();
            fix_.courseDeg = ToInt(v.trueCourse);
            fix_.speedKmh = ToInt(v.speedKmh);
            break;
        }
        case SentenceType::Gsa: {
            // A receiver that combines systems sends one GSA per system, one
            // after another; their dilution is the same.
            const GsaFieldParser::Values& v = gsa_.Get();
            fix_.dilution = ToInt(v.positionDilution);
            // A run that grows past what any sky holds is no run of systems.
            constexpr size_t kMostUsed = 96;
            if (!gsaRun_ || used_.size() >= kMostUsed) used_.clear();
            for (int32_t prn : v.usedPrns)
                used_.push_back(ClassifySatellite(std::string_view(talker_, 2), v.systemId, prn));
            gsaRun_ = true;
            break;
        }
        case SentenceType::Gsv:
            CommitSatellitesInView();
            break;
        case SentenceType::None:
            break;
    }
}
