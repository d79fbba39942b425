#include "navigation/OggSource.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

struct OggSource::Decoder {
    OggVorbis_File stream{};
    bool open = false;
    std::vector<uint8_t> data;
    size_t readPos = 0;
};

namespace {

// The file in memory as a stream the decoder may seek in.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* d = static_cast<OggSource::Decoder*>(source);
    if (size == 0) return 0;
    const size_t n = std::min(size * count, d->data.size() - d->readPos) / size * size;
    if (n > 0) std::memcpy(out, d->data.data() + d->readPos, n);
    d->readPos += n;
    return n / size;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* d = static_cast<OggSource::Decoder*>(source);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    const int64_t size = int64_t(d->data.size());
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(d->readPos) : size;
    if (offset < -base || offset > size - base) return -1;
    d->readPos = size_t(base + offset);
    return 0;
}
int CloseMemory(void*) { return 0; }
long TellMemory(void* source) { return long(static_cast<OggSource::Decoder*>(source)->readPos); }

// Whether the file holds one logical stream and nothing that could pass for
// the start of another: every Ogg page capture pattern ("OggS"), wherever it
// lies, is followed by the first one's serial number, and only the first
// begins a stream. Tremor's seekable open looks ahead for the links of a
// chained file, and where a later link's headers are damaged it fails
// without freeing that link's list of serial numbers (4 bytes lost for each
// such prompt opened). Any page the decoder could find begins with the
// pattern, so a file that passes holds no later link for it to find.
bool OneLogicalStream(const std::vector<uint8_t>& data) {
    constexpr size_t kSerialAt = 14;
    constexpr uint8_t kBeginsStream = 0x02;  // of the page's header type
    const uint8_t* const begin = data.data();
    const uint8_t* const end = begin + data.size();
    static constexpr uint8_t kPattern[] = {'O', 'g', 'g', 'S'};
    const uint8_t* first = nullptr;
    for (const uint8_t* at = std::search(begin, end, kPattern, kPattern + 4); at != end;
         at = std::search(at + 1, end, kPattern, kPattern + 4)) {
        if (end - at < ptrdiff_t(kSerialAt + 4)) break;
        if (first == nullptr) {
            first = at;
        } else if (std::memcmp(at + kSerialAt, first + kSerialAt, 4) != 0 ||
                   (at[5] & kBeginsStream) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

OggSource::OggSource() : decoder_(std::make_unique<Decoder>()) {}

OggSource::~OggSource() { Close(); }

void OggSource::Open(const char* path) {
    Close();
    if (file_.Open(path, File::kModeRead) != File::kOk) return;
    Decoder& d = *decoder_;
    d.data.resize(file_.GetSize());
    d.readPos = 0;
    const int size = int(d.data.size());
    bool ok = size == 0 || file_.Read(d.data.data(), size) == size;
    if (ok) {
        // A file of more than one stream is read straight through, as from
        // a pipe: its length is not measured (see OneLogicalStream).
        const ov_callbacks callbacks =
            OneLogicalStream(d.data)
                ? ov_callbacks{ReadMemory, SeekMemory, CloseMemory, TellMemory}
                : ov_callbacks{ReadMemory, nullptr, CloseMemory, nullptr};
        ok = ov_open_callbacks(&d, &d.stream, nullptr, 0, callbacks) == 0;
        d.open = ok;
    }
    const vorbis_info* info = ok ? ov_info(&d.stream, -1) : nullptr;
    if (info == nullptr) {
        Close();
        return;
    }
    sampleRate_ = info->rate > 0 ? uint32_t(info->rate) : 0;
    channels_ = uint8_t(std::clamp(info->channels, 0, 255));
    bits_ = 16;
    is16Bit_ = 1;
    // The length in samples, from the granule position of the last page;
    // a stream the decoder could not measure counts as holding sound.
    empty_ = ov_pcm_total(&d.stream, -1) == 0;
}

void OggSource::Close() {
    Decoder& d = *decoder_;
    if (d.open) ov_clear(&d.stream);
    d.open = false;
    empty_ = false;
    file_.Close();
    std::vector<uint8_t>().swap(d.data);
    d.readPos = 0;
}

int OggSource::Read(uint8_t* buffer, int bytes) {
    if (!decoder_->open || bytes <= 0) return 0;
    return int(ov_read(&decoder_->stream, reinterpret_cast<char*>(buffer), bytes, &logicalStream_));
}
