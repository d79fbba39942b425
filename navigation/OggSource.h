// An Ogg Vorbis file as a SoundSource, decoded by Tremor into 16-bit signed
// little-endian interleaved samples. The whole file is read into memory once
// and the decoder reads it from there, seeking in it only to learn the
// stream's length: one of no samples (headers alone, or its audio cut off)
// opens empty. A file of several streams one after another (files joined)
// is read straight through without seeking, plays its first stream and
// counts as holding sound. A file the decoder rejects leaves the source not
// open; a stream of more than two channels opens (the player has no
// converter for it).
#pragma once

#include <memory>

#include "navigation/SoundSource.h"

class OggSource : public SoundSource {
public:
    OggSource();
    ~OggSource() override;

    // Closes what is open, then opens the file at the UTF-8 device path.
    void Open(const char* path);
    void Close() override;
    // Decoded bytes, at most `bytes`: 0 at the end of the stream, negative
    // on a decoding error.
    int Read(uint8_t* buffer, int bytes) override;
    bool IsOpen() const override { return file_.IsOpen(); }

    // The decoder's stream state, the file in memory and the read position
    // (the decoder's callbacks reach it).
    struct Decoder;

private:
    std::unique_ptr<Decoder> decoder_;
    int logicalStream_ = 0;
};
