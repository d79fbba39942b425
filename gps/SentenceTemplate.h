// Byte patterns that the port search looks for in what a port sends, to tell
// whether a GPS receiver speaks there. A template is matched byte by byte; a
// '^' in it is a wildcard whose meaning the template defines by position.
// The NMEA template is the end of one sentence and the start of the next:
// "*hh\r\n$ttxxx," where hh are hexadecimal digits, tt a talker the parser
// reads (two capital letters, "GP", "GN" of a receiver that combines
// systems, "GL", "BD", "IN" of NavIC, ...; not a maker's own sentence), xxx
// one of the sentence types the parser knows, and the line end the one the
// receiver's byte path cuts at: LF after none, one or more CRs (receivers
// that end their lines with LF alone, logs captured as CR CR LF).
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
    // Whether the byte at position may be missing, the next position then
    // taking the byte that did not fit; false in the base.
    virtual bool MayLeaveOut(int position) const;
    // Whether the byte at position may come again right after itself; false
    // in the base.
    virtual bool MayRepeat(int position) const;

    const std::string& Text() const { return text_; }
    // The bytes accepted at wildcard positions of the current match.
    const std::string& Captured() const { return captured_; }

protected:
    std::string text_;
    std::string captured_;
};

// The NMEA template "*^^\r\n$^^^^^,".
class NmeaStartTemplate : public SentenceTemplate {
public:
    void Init() override;
    bool MatchAt(int position, uint8_t byte) override;
    bool MayLeaveOut(int position) const override;
    bool MayRepeat(int position) const override;

protected:
    // The talker's letters of the current match.
    std::string talker_;
};

// Whether byte may stand at index (0..1) of a talker after the letters in
// talker: a capital letter, the first not 'P' (which opens a maker's own
// sentence); index 0 starts talker anew and each index appends the byte,
// accepted or not.
bool RecogniseTalker(int index, uint8_t byte, std::string& talker);

// Whether byte may stand at index (0..2) of the three letters of a sentence
// type (GGA, GSA, GSV, RMC, VTG) after the letters in captured; indices 0 and
// 1 append the byte to captured, accepted or not.
bool RecogniseSentenceType(int index, uint8_t byte, std::string& captured);
