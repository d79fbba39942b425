// Cuts a byte stream into sentences at a terminator ("\r\n" for NMEA, "~~"
// for framed sentences, "*" for caret sentences), keeping the bytes after
// the last terminator for the next chunk. The terminator "\r\n" stands for
// any line end: LF alone, CR LF, or CR CR LF (every CR right before the LF
// is part of the line end). A remainder that grows to the
// maximum length without a terminator is thrown away, which bounds the
// memory a stream of garbage can take.
//
// Threads: no lock; the source manager calls it under its processing lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SentenceSplitter {
public:
    // Appends `count` bytes (zero bytes included) and puts the sentences
    // they complete, in order and without terminators, into `sentences`
    // (emptied first). False when the remainder reached the maximum length
    // and was thrown away.
    bool Process(std::vector<std::string>& sentences, const uint8_t* bytes, int32_t count);

    // An empty terminator completes no sentence.
    void SetTerminator(std::string_view terminator) { terminator_ = terminator; }
    void SetMaxLength(int32_t length) { maxLength_ = length; }
    void ClearPending() { pending_.clear(); }

    const std::string& Terminator() const { return terminator_; }
    int32_t MaxLength() const { return maxLength_; }
    const std::string& Pending() const { return pending_; }

private:
    std::string terminator_ = "\r\n";
    int32_t maxLength_ = 1000;
    std::string pending_;
};
