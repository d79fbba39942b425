// Line readers: text lines in UTF-8 out of a stream of 8-bit or UTF-16 text,
// read in chunks. Every run of CR and LF characters is one line break, so no
// empty line is delivered except an empty first line when the text begins
// with a break; the last line needs no break after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Stream;

class LineReader {
public:
    // Reads `stream` (not owned) in chunks of capacity - 1 characters.
    LineReader(Stream* stream, int32_t capacity);
    virtual ~LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, without its break: 0 when a line was delivered, 1 when
    // none is left (line is then empty).
    virtual int ReadLine(std::string& line);
    // Whether all text read so far has been delivered and the stream is at
    // its end.
    bool IsAtEnd() const;

    // UTF-16 readers only: big-endian text.
    void SetSwapBytes(bool swap) { swapBytes_ = swap; }

protected:
    // Reads the next chunk and appends it to the pending text as UTF-8; false
    // when the stream delivered nothing.
    virtual bool AppendChunk() = 0;

    Stream* stream_;
    int32_t capacity_;
    std::string pending_;
    size_t position_ = 0;
    bool swapBytes_ = false;

private:
    // A line break ran up to the end of the pending text: it may go on at the
    // start of the next chunk.
    bool inBreak_ = false;
};

// 8-bit text, taken to be UTF-8: bytes pass through unconverted, and a zero
// byte ends the bytes taken from its chunk.
class ByteLineReader : public LineReader {
public:
    ByteLineReader(Stream* stream, int32_t capacity);

protected:
    bool AppendChunk() override;

private:
    std::vector<char> chunk_;
};

// UTF-16 text, little-endian unless the swap flag is set. A surrogate pair
// becomes one UTF-8 sequence, even when a chunk boundary splits it.
class Utf16LineReader : public LineReader {
public:
    Utf16LineReader(Stream* stream, int32_t capacity);

protected:
    bool AppendChunk() override;

private:
    void AppendUnit(uint32_t unit);
    // Appends a high surrogate still waiting, which then stands for itself;
    // false when none was waiting.
    bool FlushHighSurrogate();

    std::vector<uint8_t> chunk_;
    // A byte of a unit that the previous chunk split.
    int carryByte_ = -1;
    // A high surrogate waiting for its low half.
    uint32_t highSurrogate_ = 0;
};
