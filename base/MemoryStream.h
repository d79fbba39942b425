// A byte stream over a block of memory that belongs to the caller: an image
// or document already loaded, or a buffer to fill.
#pragma once

#include <cstdint>

#include "base/Stream.h"

class MemoryStream : public Stream {
public:
    // Reads the caller's `size` bytes at `data`.
    MemoryStream(const void* data, int32_t size);
    // Reads, or (writable) fills, the caller's `size` bytes at `data`.
    MemoryStream(void* data, int32_t size, bool writable);

    // Reading streams only. Delivers what is left of the block when fewer than
    // count bytes remain, sets the end flag then, and never answers a negative
    // count: the position stops at the end of the block.
    int32_t Read(void* buffer, int32_t count) override;
    // Writing streams only. Takes what fits before the end of the block.
    int32_t Write(const void* buffer, int32_t count) override;
    // Nothing to release: 1.
    int Close() override;
    // Origin 2 counts the offset backwards from the end of the block. The
    // end flag tells afterwards whether the target is the end; a target
    // outside the block answers 0 and keeps the position.
    int Seek(int32_t offset, int origin) override;
    int32_t Tell() override;
    // Whether there is a block.
    bool IsOpen() override;
    // Lines are not read from memory: 0.
    int ReadLine(char* buffer, int32_t size, bool stripCr) override;

private:
    uint8_t* data_;
    int32_t size_;
    int32_t position_ = 0;
};
