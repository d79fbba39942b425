// A byte stream over a string it owns: a section cut out of a larger text, or
// text being put together.
#pragma once

#include <cstdint>
#include <string>

#include "base/Stream.h"

class StringStream : public Stream {
public:
    // Position 0, empty text.
    explicit StringStream(bool writable);

    // Replaces the whole text; the position and the end flag stay as they are.
    void SetText(std::string text) { text_ = std::move(text); }
    const std::string& Text() const { return text_; }

    // 0 once the end flag is set. Delivers what is left when fewer than count
    // bytes remain and sets the end flag then; never a negative count.
    int32_t Read(void* buffer, int32_t count) override;
    // Writing streams only. Appends at the end of the text wherever the
    // position stands; the count taken.
    int32_t Write(const void* buffer, int32_t count) override;
    int Close() override;
    // As for MemoryStream: origin 2 counts backwards from the end.
    int Seek(int32_t offset, int origin) override;
    int32_t Tell() override;
    bool IsOpen() override;
    // The text up to the next line feed, cut to size - 1 bytes and
    // zero-terminated; the last line needs no line feed. 0 once the end
    // flag is set.
    int ReadLine(char* buffer, int32_t size, bool stripCr) override;
    // Writing streams only: room for the text so far and `count` bytes more,
    // brought into memory at once since it is about to be filled.
    void ReserveForWrite(int32_t count) override;

private:
    int32_t Size() const { return static_cast<int32_t>(text_.size()); }

    int32_t position_ = 0;
    std::string text_;
};
