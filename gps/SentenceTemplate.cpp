/*
 * Searches a block of received bytes for a template, one byte at a time. Find walks the positions
 * and asks the virtual MatchAt whether a byte fits, while MayRepeat and MayLeaveOut loosen single
 * positions. The NMEA template passes its letter wildcards to the talker and sentence type checks,
 * which store letters as they go, so positions must be tried in order.
 */
#include "gps/SentenceTemplate.h"

bool SentenceTemplate::MatchAt(int, uint8_t) { return false; }

bool SentenceTemplate::MayLeaveOut(int) const { return false; }

bool SentenceTemplate::MayRepeat(int) const { return false; }

bool SentenceTemplate::Find(const uint8_t* bytes, size_t count) {
    if (text_.empty()) Init();
    const int n = static_cast<int>(text_.size());
    if (n == 0) return false;
    // The match state is local, so a template split over two calls is not found.
    bool matching = false;
    int i = 0;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t b = bytes[k];
        if (matching) {
            if (MayRepeat(i) && MatchAt(i, b)) continue;
            ++i;
            bool fits = MatchAt(i, b);
            // In "*47\n$" the LF does not fit position 3, the CR; as that may be left out, the LF
            // is tried at position 4 and fits.
            if (!fits && i < n - 1 && MayLeaveOut(i)) fits = MatchAt(++i, b);
            if (fits) {
                if (i == n - 1) return true;
                continue;
            }
            matching = false;
        }
        // The byte that broke a match may open the next one: in "*4*47" the second '*' starts
        // again at position 0.
        if (MatchAt(0, b)) {
            matching = true;
            i = 0;
            if (n == 1) return true;
        }
    }
    return false;
}

bool RecogniseSentenceType(int index, uint8_t byte, std::string& captured) {
    const char c = static_cast<char>(byte);
    switch (index) {
        case 0:
            captured.push_back(c);
            return c == 'G' || c == 'R' || c == 'V';
        case 1: {
            const char first = captured.empty() ? '\0' : captured[0];
            captured.push_back(c);
            if (first == 'G') return c == 'G' || c == 'S';
            if (first == 'R') return c == 'M';
            if (first == 'V') return c == 'T';
            return false;
        }
        case 2:
            // Index 2 appends nothing, so captured still holds just the two letters compared here.
            if (captured == "GG") return c == 'A';
            if (captured == "GS") return c == 'A' || c == 'V';
            if (captured == "RM") return c == 'C';
            if (captured == "VT") return c == 'G';
            return false;
        default:
            return false;
    }
}

bool RecogniseTalker(int index, uint8_t byte, std::string& talker) {
    const char c = static_cast<char>(byte);
    if (index == 0) talker.clear();
    talker.push_back(c);
    // Whatever talker the parser reads counts: a receiver of a system not
    // listed here (NavIC's "IN") is still found on its port.
    const bool capital = c >= 'A' && c <= 'Z';
    if (index == 0) return capital && c != 'P';
    return index == 1 && capital;
}

void NmeaStartTemplate::Init() { text_ = "*^^\r\n$^^^^^,"; }

bool NmeaStartTemplate::MayLeaveOut(int position) const { return position == 3; }

// The CR: some receivers' lines, as logs capture them, end CR CR LF.
bool NmeaStartTemplate::MayRepeat(int position) const { return position == 3; }

bool NmeaStartTemplate::MatchAt(int position, uint8_t byte) {
    // Find tries position 0 on each byte outside a match, so letters of a broken match are gone
    // before new ones are stored.
    if (position == 0) captured_.clear();
    if (position < 0 || position >= static_cast<int>(text_.size())) return false;
    const char t = text_[position];
    if (t != '^') return static_cast<char>(byte) == t;
    if (position == 1 || position == 2) {
        return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') ||
               (byte >= 'a' && byte <= 'f');
    }
    // In "*47\r\n$GPGGA," positions 6 and 7 hold GP, and 8 to 10 hold GGA.
    if (position == 6 || position == 7) return RecogniseTalker(position - 6, byte, talker_);
    if (position >= 8 && position <= 10)
        return RecogniseSentenceType(position - 8, byte, captured_);
    return false;
}
