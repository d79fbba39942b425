/*
 * Matches bytes by position against a 12-byte template whose '^' places take the sentence type.
 */
#include "gps/FramedNmeaRecogniser.h"

#include <string>

// The explicit length is needed because the zero byte at position 4 would end a plain C string.
void FramedNmeaRecogniser::Init() { text_.assign("\x7E\xFF\x03\x90\x00$GP^^^,", 12); }

bool FramedNmeaRecogniser::MatchAt(int position, uint8_t byte) {
    if (position == 0) captured_.clear();
    if (position < 0 || position >= static_cast<int>(text_.size())) return false;
    const char t = text_[position];
    if (t != '^') return static_cast<char>(byte) == t;
    if (position >= 8 && position <= 10)
        return RecogniseSentenceType(position - 8, byte, captured_);
    return false;
}

bool FramedNmeaRecogniser::MayLeaveOut(int) const { return false; }
