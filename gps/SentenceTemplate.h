// Byte patterns that the port search looks for in what a port sends, to tell
// whether a GPS receiver speaks there. A template is matched byte by byte; a
// '^' in it is a wildcard whose meaning the template defines by position.
// The NMEA template is the end of one sentence and the start of the next:
// "*hh\r\n$GPxxx," where hh are hexadecimal digits and xxx one of the
// sentence types the parser knows.
//
// Threads: one thread at a time per instance (the prober that owns it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SentenceTemplate {
public:
    SentenceTemplate() = default;
    SentenceTemplate(const SentenceTemplate&) = delete;
    SentenceTemplate& operator=(const SentenceTemplate&) = delete;
    virtual ~SentenceTemplate() = default;

    // Fills the template text; the base leaves it empty.
    virtual void Init() {}
    // Whether byte fits the template at position; false in the base.
    virtual bool MatchAt(int position, uint8_t byte);

    // Whether the whole template occurs in bytes. A mismatch restarts the
    // match at the byte that broke it; earlier bytes are not looked at again.
    bool Find(const uint8_t* bytes, size_t count);

    const std::string& Text() const { return text_; }
    // The bytes accepted at wildcard positions of the current match.
    const std::string& Captured() const { return captured_; }

protected:
    std::string text_;
    std::string captured_;
};

// The NMEA template "*^^\r\n$GP^^^,".
class NmeaStartTemplate : public SentenceTemplate {
public:
    void Init() override;
    bool MatchAt(int position, uint8_t byte) override;
};

// Whether byte may stand at index (0..2) of the three letters of a sentence
// type (GGA, GSA, GSV, RMC, VTG) after the letters in captured; indices 0 and
// 1 append the byte to captured, accepted or not.
bool RecogniseSentenceType(int index, uint8_t byte, std::string& captured);
