/*
 * Turns key presses into an angle kept as separate numbers and writes the field's text afresh from
 * them after each change. AcceptChar must run before InsertChar for the same character, because it
 * is more than a test: it moves part_ on for a separator and counts a fraction digit, and
 * InsertChar builds on both. Backspace takes one step back on the same state, and Rebuild makes
 * the text for both. Neither reads the old text; only Validate parses it.
 */
#include "ui/CoordinateFilter.h"

#include <cmath>
#include <limits>

#include "base/NumberText.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"

namespace {

// The UTF-8 bytes of the character that arrives from the keyboard as code point kDegreeSign.
constexpr const char kDegreeText[] = "\xC2\xB0";
// The fraction is kept as an integer in these units of the last part.
constexpr int32_t kMillionths = 1000000;
constexpr int32_t kThousandths = 1000;
// Minutes and seconds: a separator needs a value inside (-60, 60), a digit
// a value times ten inside -59..59.
constexpr double kSeparatorLimit = 60.0;
constexpr double kDigitLimit = 59.0;

bool IsSeparator(uint32_t c) {
    return c == '"' || c == '\'' || c == '.' || c == CoordinateFilter::kDegreeSign;
}

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

int32_t FractionScale(int notation) { return notation == 2 ? kThousandths : kMillionths; }

int32_t MaxFractionDigits(int notation) { return notation == 2 ? 2 : 6; }

// The value of the count-th fraction digit in the fraction's units; at
// least 1, so a notation changed in the middle of an entry divides by no 0.
int32_t DigitUnit(int32_t scale, int32_t count) {
    // For a scale of 1000000, count 1 gives 100000 and count 2 gives 10000. Count 0 gives the
    // scale itself, which Backspace uses to clear the whole fraction.
    for (int32_t i = 0; i < count && scale > 1; ++i) scale /= 10;
    return scale;
}

// The value with six decimals, cut before the point (whole) or after the
// point and the typed fraction digits.
std::string CutDecimal(double value, bool whole, int32_t digits) {
    const std::string text = DoubleToString(value);
    const size_t point = text.find('.');
    if (point == std::string::npos) return text;
    // Cuts and never rounds. 12.5 becomes "12.500000" and then "12" when whole, "12." with no
    // fraction digits, so that a point just typed shows, and "12.5" with one.
    return text.substr(0, whole ? point : point + 1 + static_cast<size_t>(digits));
}

std::string WholeText(double value) { return IntToString(static_cast<int32_t>(value)); }

}  // namespace

CoordinateFilter::CoordinateFilter(SettingsStore* settings) : settings_(settings) {}

void CoordinateFilter::SetRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

int CoordinateFilter::Notation() const {
    if (settings_ == nullptr) return 0;
    const int32_t notation = settings_->GetInt(SettingSection::LastAddress, SettingKey::AddrFormat);
    return notation == 1 || notation == 2 ? notation : 0;
}

void CoordinateFilter::PartLimits(double& low, double& high, double minuteLimit) const {
    if (part_ > 0) {
        low = -minuteLimit;
        high = minuteLimit;
    } else if (minimum_ <= kNoRange) {
        low = -std::numeric_limits<double>::infinity();
        high = std::numeric_limits<double>::infinity();
    } else {
        low = minimum_;
        high = maximum_;
    }
}

bool CoordinateFilter::AcceptChar(uint32_t character, const std::string&) {
    const int notation = Notation();
    double low = 0.0;
    double high = 0.0;
    if (IsSeparator(character)) {
        // Past this test part_ is at most the notation, hence at most 2, which keeps the index
        // into parts_ in bounds.
        if (InFraction(notation)) return false;
        PartLimits(low, high, kSeparatorLimit);
        // The parts hold magnitudes and sign_ holds the sign apart, so in a range such as -90..90
        // it is the upper limit that stops an entry.
        const double value = parts_[part_];
        if (value <= low || value >= high) return false;
        ++part_;
        fractionDigits_ = 0;
        return true;
    }
    if (character == '+' || character == '-') {
        return parts_[0] != 0.0 || parts_[1] != 0.0 || parts_[2] != 0.0 || fraction_ != 0;
    }
    if (!IsDigit(character)) return false;
    if (InFraction(notation)) {
        if (fractionDigits_ >= MaxFractionDigits(notation)) return false;
        ++fractionDigits_;
        return true;
    }
    PartLimits(low, high, kDigitLimit);
    const double v = parts_[part_] * 10.0;
    // The test looks at the value before the new digit is added, so only 0 may land on a limit.
    // With -180..180, after 18 the value is 180: 0 is taken, 5 is refused. After 17 it is 170, and
    // every digit fits. For minutes, 5 gives 50 and passes, 6 gives 60 and fails.
    return character == '0' ? low <= v && v <= high : low < v && v < high;
}

bool CoordinateFilter::InsertChar(std::string& text, uint32_t character) {
    const int notation = Notation();
    if (character == '+' || character == '-') {
        sign_ = -sign_;
    } else if (IsDigit(character)) {
        const int32_t digit = static_cast<int32_t>(character - '0');
        if (InFraction(notation)) {
            // AcceptChar has already counted this digit, so the first one has count 1: a 5 adds
            // 500000 millionths, which is 0.5.
            fraction_ += digit * DigitUnit(FractionScale(notation), fractionDigits_);
        } else {
            double& value = parts_[part_];
            value = value * 10.0 + digit;
            // Moves on without a separator once the part is full: minutes 3 then 0 make 30 and end
            // the part, while degrees 12 wait, since a third digit may follow.
            if (value >= (part_ == 0 ? 100.0 : 10.0)) {
                ++part_;
                fractionDigits_ = 0;
            }
        }
    }
    Rebuild(text, notation);
    return true;
}

bool CoordinateFilter::ReplacesInitialText(uint32_t) { return true; }

std::string CoordinateFilter::SeparatorKeyText() const {
    if (part_ >= Notation()) return ".";
    return part_ == 0 ? kDegreeText : "'";
}

bool CoordinateFilter::Backspace(std::string& text) {
    const int notation = Notation();
    if (!InFraction(notation)) {
        double& value = parts_[part_];
        value = std::floor(std::trunc(value) / 10.0);
        // A part that falls to zero is left at once. With 12°30' typed and the seconds still
        // empty, the first key steps back to the minutes, the second leaves 3, and the third
        // returns to the degrees.
        if (value <= 0.0 && part_ > 0) --part_;
    } else if (fractionDigits_ == 0) {
        // No digit follows the point, so the key takes back the separator itself. In the fraction
        // part_ is at least 1 and cannot fall below 0.
        fraction_ = 0;
        --part_;
    } else {
        --fractionDigits_;
        const int32_t unit = DigitUnit(FractionScale(notation), fractionDigits_);
        // Integer division drops the lower digits: 250000 with two digits typed leaves count 1,
        // unit 100000 and so 200000.
        fraction_ = unit * (fraction_ / unit);
    }
    if (part_ == 0 && parts_[0] == 0.0) sign_ = 1;
    Rebuild(text, notation);
    return true;
}

bool CoordinateFilter::Validate(const std::string& text) {
    if (minimum_ <= kNoRange) return true;
    const double value = ParseDegMinSec(text);
    return minimum_ <= value && value <= maximum_;
}

// The house-number box: the field's text is no place on earth.
void CoordinateFilter::ShowError() { ShowFilterRefusal(HouseNumberFilter::kRefusalText, -1); }

void CoordinateFilter::Rebuild(std::string& text, int notation) const {
    // The fraction belongs to the last part of the notation: 250 thousandths on 15 seconds give
    // 15.25.
    const double f =
        fraction_ == 0 ? 0.0 : static_cast<double>(fraction_) / FractionScale(notation);
    text.clear();
    if (sign_ < 0) text += '-';
    if (notation == 0) {
        text += CutDecimal(parts_[0] + f, part_ == 0, fractionDigits_);
        text += kDegreeText;
        return;
    }
    text += WholeText(parts_[0]);
    text += kDegreeText;
    // Parts not yet reached are left out, so the field shows 12° and not 12°0'.
    if (part_ < 1) return;
    if (notation == 1) {
        text += CutDecimal(parts_[1] + f, part_ == 1, fractionDigits_);
        text += '\'';
        return;
    }
    text += WholeText(parts_[1]);
    text += '\'';
    if (part_ < 2) return;
    text += CutDecimal(parts_[2] + f, part_ == 2, fractionDigits_);
    text += '"';
}
