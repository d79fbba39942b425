/*
 * Reads the fields of five kinds of NMEA sentence into typed values, one field a call, by small
 * state machines. NmeaParser::DispatchHeader picks the parser by the sentence name and calls its
 * Reset; ParseField then hands over the fields in order, and state_ chooses the step. Doubts and
 * failures go back as messages and a status, which NmeaParser looks at after each field. Its
 * commit reads the results through Get or the GSV accessors. Hemisphere and unit steps depend on
 * the value read just before them, so the order of fields matters. GSV alone carries results
 * across sentences, while its sequence is open.
 */
#include "gps/NmeaFieldParsers.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "base/NumberText.h"

// Splits degrees from minutes by scaling with 0.01 and truncating: 5213.5 gives 52 whole degrees
// and 13.5 minutes, and 13.5 / 60 + 52 is 52.225. The result has no sign until ApplyHemisphere has
// read the next field.
bool NmeaFieldParser::ParseNmeaCoordinate(std::string_view field, float& target) {
    float value = kGpsUnknownFloat;
    if (!ParseFloatField(field, value)) return false;
    if (field.empty()) {
        target = kGpsUnknownFloat;
        return true;
    }
    // Single precision on purpose: the positions have always been computed
    // this way, and the committed millionths must agree to the unit.
    const float wholeDegrees = static_cast<float>(static_cast<int32_t>(value * 0.01f));
    const float minutes = value - 100.0f * wholeDegrees;
    const float fromMinutes = minutes * (1.0f / 60.0f);
    target = fromMinutes + wholeDegrees;
    return true;
}

// Works on the coordinate that the step before stored: 52.225 with 'S' becomes -52.225.
bool NmeaFieldParser::ApplyHemisphere(std::string_view field, Axis axis, float& coordinate,
                                      bool failLetter) {
    // Without a value the letter is not looked at, so an empty coordinate followed by an empty
    // letter passes.
    if (coordinate == kGpsUnknownFloat) return true;
    // The length check has to come before field[0], which an empty field does not have.
    if (!CheckFieldLength(field, 1)) return false;
    const char positive = axis == Axis::Latitude ? 'N' : 'E';
    const char negative = axis == Axis::Latitude ? 'S' : 'W';
    float sign = 1.0f;
    if (field[0] == negative) {
        sign = -1.0f;
    } else if (field[0] != positive) {
        AddMessage("Nieprawidlowa strona swiata: " + std::string(field) +
                   " spodziewana: " + (axis == Axis::Latitude ? "NS" : "WE"));
        if (!failLetter) return true;
        SetStatus(ParseStatus::BadField);
        return false;
    }
    coordinate = coordinate * sign;
    return true;
}

// Takes the six digits apart as one number: 123519 gives 123519 / 10000 = 12, 3519 / 100 = 35 and
// 123519 % 100 = 19. The targets are written together at the end, so a field that fails leaves all
// three as they were.
bool NmeaFieldParser::ParseNmeaTime(std::string_view field, int32_t& a, int32_t& b, int32_t& c) {
    if (field.empty()) {
        AddMessage("Pusty czas");
        return false;
    }
    // The part before the first '.'; fractions of a second are ignored.
    const std::string_view whole = field.substr(0, field.find('.'));
    int32_t value = 0;
    if (!CheckFieldLength(whole, 6) || !ParseIntField(whole, value)) return false;
    a = value / 10000;
    b = value % 10000 / 100;
    c = value % 100;
    return true;
}

// GGA: time, latitude, N/S, longitude, E/W, quality, satellites, horizontal
// dilution, altitude, unit, geoid separation, unit, then fields we skip.
void GgaFieldParser::Parse(std::string_view field) {
    Values& v = values_;
    switch (state_) {
        case 0:
            state_ = 1;
            ParseNmeaTime(field, v.hour, v.minute, v.second);
            break;
        case 1:
            state_ = 2;
            ParseNmeaCoordinate(field, v.latitude);
            break;
        case 2:
            state_ = 3;
            ApplyHemisphere(field, Axis::Latitude, v.latitude);
            break;
        case 3:
            state_ = 4;
            ParseNmeaCoordinate(field, v.longitude);
            break;
        case 4:
            state_ = 5;
            ApplyHemisphere(field, Axis::Longitude, v.longitude);
            break;
        case 5:
            state_ = 6;
            ParseIntField(field, v.fixQuality);
            break;
        case 6:
            state_ = 7;
            ParseIntField(field, v.satellitesInUse);
            break;
        case 7:
            state_ = 8;
            ParseFloatField(field, v.horizontalDilution);
            break;
        case 8:
            state_ = 9;
            ParseFloatField(field, v.altitude);
            break;
        case 9:
            state_ = 10;
            // The unit matters only beside a known altitude; when both fields are empty the
            // sentence goes on.
            if (v.altitude == kGpsUnknownFloat || !CheckFieldLength(field, 1)) break;
            if (field[0] != 'M') {
                AddMessage("Nieprawidlowa jednostka wysokosci: " + std::string(field) +
                           ", spodziewane M");
                // Feet are common enough to convert; any other unit leaves
                // the altitude unknown rather than wrong.
                if (field[0] == 'F') {
                    // 1000 feet become 304.8 metres; the product is formed in double and narrowed
                    // once.
                    const float metres =
                        static_cast<float>(static_cast<double>(v.altitude) * 0.3048);
                    v.altitude = metres;
                } else {
                    v.altitude = kGpsUnknownFloat;
                }
            }
            break;
        case 10:
            state_ = 11;
            ParseFloatField(field, v.geoidSeparation);
            break;
        case 11:
            state_ = 12;
            if (v.geoidSeparation != kGpsUnknownFloat) ExpectChar(field, 'M');
            break;
        case 12:
            // The first field after the geoid unit ends the sentence, since everything CommitGga
            // uses has been read by then.
            SetDone();
            break;
        default:
            break;
    }
}

void GgaFieldParser::Reset() {
    NmeaFieldParser::Reset();
    state_ = 0;
    // Fresh values are unknown throughout, so a sentence that ends early cannot show what the one
    // before it held.
    values_ = Values();
}

// RMC: time, status, latitude, N/S, longitude, E/W, knots, course, date,
// magnetic variation, E/W. The states are numbered as they always were, so
// that "chunk ix" in old logs still names the same field.
void RmcFieldParser::Parse(std::string_view field) {
    Values& v = values_;
    switch (state_) {
        case 0:
            state_ = 1;
            ParseNmeaTime(field, v.hour, v.minute, v.second);
            break;
        case 1:
            // The latitude step is state 6 and leads back to 2, so the steps run 0, 1, 6, 2, 3, 4,
            // 5, 7, 8, 9, 10.
            state_ = 6;
            if (ExpectOneOf(field, "AV")) v.status = field[0];
            break;
        case 6:
            state_ = 2;
            ParseNmeaCoordinate(field, v.latitude);
            break;
        case 2:
            state_ = 3;
            ApplyHemisphere(field, Axis::Latitude, v.latitude);
            break;
        case 3:
            state_ = 4;
            ParseNmeaCoordinate(field, v.longitude);
            break;
        case 4:
            state_ = 5;
            ApplyHemisphere(field, Axis::Longitude, v.longitude);
            break;
        case 5:
            state_ = 7;
            ParseFloatField(field, v.speedKnots);
            break;
        case 7:
            state_ = 8;
            ParseFloatField(field, v.course);
            break;
        case 8:
            state_ = 9;
            // Two-digit years above 80 are reduced by 80 (81 is 2001); the
            // commit adds 2000.
            if (ParseNmeaTime(field, v.day, v.month, v.year) && v.year > 80) v.year -= 80;
            break;
        case 9:
            state_ = 10;
            ParseFloatField(field, v.magneticVariation);
            break;
        case 10:
            state_ = 11;
            if (v.magneticVariation != kGpsUnknownFloat) {
                // This letter can be the last field, with the checksum still attached, so that is
                // cut off first. CommitRmc does not use the variation, and a foreign letter here
                // must not cost the sentence its position.
                ApplyHemisphere(FieldBeforeChecksum(field), Axis::Longitude, v.magneticVariation,
                                false);
            }
            break;
        default:
            break;
    }
}

void RmcFieldParser::Reset() {
    NmeaFieldParser::Reset();
    state_ = 0;
    values_ = Values();
}

// VTG: true course, unit, magnetic course, unit, knots, unit, km/h, unit.
void VtgFieldParser::Parse(std::string_view field) {
    Values& v = values_;
    // Value states 0, 2, 4, 6 and unit states 1, 3, 5, 7.
    float* const values[4] = {&v.trueCourse, &v.magneticCourse, &v.speedKnots, &v.speedKmh};
    // Fields after the eighth stop here; state 8 would index values[4], one past the end.
    if (state_ < 0 || state_ > 7) return;
    // Half the state picks the value and an odd state means its unit: state 5 is the unit of value
    // 2, the speed in knots.
    const int which = state_ / 2;
    const bool unit = state_ % 2 == 1;
    // Moves on only now, because which and unit must describe the current field.
    ++state_;
    if (!unit) {
        ParseFloatField(field, *values[which]);
        return;
    }
    // The unit of an unknown value is not checked, and its entry in units stays 0.
    if (*values[which] == kGpsUnknownFloat) return;
    const std::string_view letter = which == 3 ? FieldBeforeChecksum(field) : field;
    if (CheckFieldLength(letter, 1)) v.units[which] = letter[0];
}

void VtgFieldParser::Reset() {
    NmeaFieldParser::Reset();
    state_ = 0;
    values_ = Values();
}

// GSA: mode, fix type, 12 PRN fields, position, horizontal and vertical
// dilution, and from NMEA 4.10 on the system id.
void GsaFieldParser::Parse(std::string_view field) {
    constexpr int kPrnFields = 12;
    Values& v = values_;
    switch (state_) {
        case 0:
            state_ = 1;
            if (ExpectOneOf(field, "AM")) v.automatic = field[0] == 'A';
            break;
        case 1:
            state_ = 2;
            ParseIntField(field, v.fixType);
            break;
        case 2:
        case 3:
            // State 2 takes the first PRN field and state 3 the next eleven, so the thirteenth
            // field to arrive here is the position dilution. Empty PRN fields are counted but add
            // no satellite; without counting them the dilutions would be read from the wrong
            // fields.
            if (state_ == 3 && v.prnFieldsSeen >= kPrnFields) {
                state_ = 4;
                ParseFloatField(field, v.positionDilution);
                break;
            }
            state_ = 3;
            ++v.prnFieldsSeen;
            // Some receivers send fewer PRN fields and put the checksum
            // right after them.
            if (!field.empty() && field[0] == '*') {
                // A sentence ending here keeps the PRNs read so far and leaves the three dilutions
                // unknown.
                SetDone();
            } else if (!field.empty()) {
                int32_t prn = 0;
                if (ParseIntField(field, prn)) v.usedPrns.push_back(prn);
            }
            break;
        case 4:
            state_ = 5;
            ParseFloatField(field, v.horizontalDilution);
            break;
        case 5:
            state_ = 6;
            // Without a system id after it this is the last field, so the checksum may be
            // attached.
            ParseFloatField(FieldBeforeChecksum(field), v.verticalDilution);
            break;
        case 6: {
            // One hexadecimal digit; anything else leaves the system to the
            // talker, as before receivers sent it.
            state_ = 7;
            const std::string_view id = FieldBeforeChecksum(field);
            if (id.size() == 1 && id[0] >= '1' && id[0] <= '9') v.systemId = id[0] - '0';
            break;
        }
        default:
            break;
    }
}

void GsaFieldParser::Reset() {
    NmeaFieldParser::Reset();
    state_ = 0;
    values_ = Values();
}

// The state stays at 3 among the PRN fields, so their count carries the index on: 4 after the
// first, 15 after the twelfth, then 16 after the position dilution.
int GsaFieldParser::GetFieldIndex() const {
    if (state_ < 3) return state_;
    if (state_ == 3) return values_.prnFieldsSeen + 3;
    return state_ + 12;
}

// A fresh sequence counts as closed, since both numbers are unknown. Reading "1 of 3" opens it and
// "3 of 3" closes it, and NmeaParser commits the satellites only when it is closed.
bool GsvFieldParser::SequenceClosed() const {
    return number_ == kGpsUnknown || total_ == kGpsUnknown || number_ == total_;
}

// Clears the status and messages too, so Parse sets BadField after calling this; in the other
// order the failure would be lost.
void GsvFieldParser::Restart() {
    SentenceParser::Reset();
    state_ = 0;
    total_ = kGpsUnknown;
    number_ = kGpsUnknown;
    inView_ = kGpsUnknown;
    signal_ = kGpsUnknown;
    reading_ = Satellite();
    satellites_.clear();
}

// NmeaParser calls this at the header of each GSV sentence. Clearing everything here would drop
// the satellites of part 1 when part 2 arrives.
void GsvFieldParser::Reset() {
    if (SequenceClosed()) {
        Restart();
        return;
    }
    SentenceParser::Reset();
    state_ = 0;
}

// GSV: total, number, satellites in view, then up to four groups of PRN,
// elevation, azimuth and SNR.
void GsvFieldParser::Parse(std::string_view field) {
    switch (state_) {
        case 0: {
            state_ = 5;
            int32_t value = kGpsUnknown;
            if (!ParseIntField(field, value)) break;
            // A closed sequence takes the total as new. In an open one a different total means
            // that parts of two sequences have met.
            if (SequenceClosed()) {
                total_ = value;
            } else if (value != total_) {
                Restart();
                SetStatus(ParseStatus::BadField);
            }
            break;
        }
        case 5: {
            state_ = 6;
            int32_t value = kGpsUnknown;
            if (!ParseIntField(field, value)) break;
            // While number_ is unknown the first number is taken as it comes. After "1 of 3" only
            // 2 fits, and a 3 restarts the sequence.
            if (SequenceClosed() || (number_ != kGpsUnknown && value == number_ + 1)) {
                number_ = value;
            } else {
                Restart();
                SetStatus(ParseStatus::BadField);
                break;
            }
            // Parts 1 and 2 of 3 become Partial, while part 3 keeps the status None. A status that
            // is already set is not overwritten.
            if (Status() == ParseStatus::None && number_ != kGpsUnknown && total_ != kGpsUnknown &&
                number_ != total_) {
                SetStatus(ParseStatus::Partial);
            }
            break;
        }
        case 6:
            state_ = 7;
            ParseIntField(field, inView_);
            break;
        case 7:
        case 4:
            // Where a PRN could start, one hexadecimal digit with the
            // checksum is the signal of the sequence: nothing follows it.
            if (const std::string_view signal = FieldBeforeChecksum(field);
                signal.size() == 1 && signal.size() < field.size() &&
                std::isxdigit(static_cast<unsigned char>(signal[0]))) {
                // "1*6A" gives signal 1 and "B*6A" gives 11, whereas a bare "1" goes on as a PRN.
                signal_ =
                    static_cast<int32_t>(std::strtol(std::string(signal).c_str(), nullptr, 16));
                SetDone();
                break;
            }
            state_ = 1;
            ParseIntField(field, reading_.prn);
            break;
        case 1:
            state_ = 2;
            ParseIntField(field, reading_.elevation);
            break;
        case 2:
            state_ = 3;
            ParseIntField(field, reading_.azimuth);
            break;
        case 3:
            state_ = 4;
            // The SNR may be the last field and carry the checksum. A satellite joins the list
            // only here, so a group cut off earlier is not listed.
            if (!ParseIntField(FieldBeforeChecksum(field), reading_.snr)) break;
            satellites_.push_back(reading_);
            reading_ = Satellite();
            break;
        default:
            break;
    }
}
