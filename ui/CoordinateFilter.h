#pragma once
// The entry filter of a latitude or longitude typed on the on-screen
// keyboard. The filter keeps what was typed as numbers (degrees, minutes,
// seconds, the decimal fraction of the last part, the sign) and rewrites
// the field's whole text after every key, in the notation of the setting
// AddrFormat (section LastAddress), read at every call: 0 decimal degrees
// (12.5°), 1 degrees and decimal minutes (12°30.5'), 2 degrees, minutes and
// decimal seconds (12°30'15.25"); any other value counts as 0.
//
// The parts are typed one after the other: a separator key (the degree
// sign, "'", '"' or ".") or a part that cannot take another digit (degrees
// at 100 or more, minutes or seconds at 10 or more) moves on to the next;
// after the last whole part comes its fraction, with at most six digits
// (notations 0 and 1) or two (notation 2). A digit is refused when it would
// take the degrees out of the range, or the minutes or seconds above 59; a
// separator when its part already stands at a limit (so at 90 of -90..90 no
// minutes follow). "+" and "-" flip the sign once something non-zero is
// typed; a negative value shows a leading "-", so -0°30' keeps its sign.
// A refused text shows UI text 263 with an OK button. UI thread only.

#include <cstdint>
#include <string>

#include "ui/InputFilter.h"

class SettingsStore;

class CoordinateFilter : public InputFilter {
public:
    // No range (every value valid), all parts 0, positive. settings: where
    // AddrFormat is read; null reads notation 0. Not owned.
    explicit CoordinateFilter(SettingsStore* settings);

    // The range of the whole value, in degrees; a minimum at or below
    // kNoRange switches the range off. -90..90 for a latitude, -180..180 for
    // a longitude.
    void SetRange(double minimum, double maximum);

    bool AcceptChar(uint32_t character, const std::string& text) override;
    // True without a range; otherwise the text read as an angle
    // (ParseDegMinSec) must lie within the range.
    bool Validate(const std::string& text) override;
    void ShowError() override;
    // Takes the accepted character into the parts and rebuilds the text;
    // always true.
    bool InsertChar(std::string& text, uint32_t character) override;
    // Always true.
    bool ReplacesInitialText(uint32_t key) override;
    // Removes the last typed digit (or steps back over a separator) and
    // rebuilds the text; always true. Back at zero degrees the sign turns
    // positive.
    bool Backspace(std::string& text) override;
    bool IsCoordinateEntry() const override { return true; }
    // The degree sign or the minute mark that ends the whole part being
    // typed, the point once the notation's last whole part is typed.
    std::string SeparatorKeyText() const override;

    static constexpr double kNoRange = -1000.0;
    static constexpr uint32_t kDegreeSign = 176;

    // The notation the next call will use.
    int Notation() const;
    // The part being typed: 0 degrees, 1 minutes, 2 seconds; one more than
    // the notation's last whole part is that part's fraction.
    int32_t PartIndex() const { return part_; }
    int32_t Sign() const { return sign_; }

private:
    bool InFraction(int notation) const { return part_ > notation; }
    // The limits of the whole part being typed; the degrees' come from the
    // range, and are open without one.
    void PartLimits(double& low, double& high, double minuteLimit) const;
    void Rebuild(std::string& text, int notation) const;

    SettingsStore* settings_;
    double minimum_ = kNoRange;
    double maximum_ = kNoRange;
    double parts_[3] = {0.0, 0.0, 0.0};  // degrees, minutes, seconds
    int32_t part_ = 0;
    int32_t fractionDigits_ = 0;
    int32_t fraction_ = 0;  // millionths (notations 0, 1) or thousandths (2)
    int32_t sign_ = 1;
};
