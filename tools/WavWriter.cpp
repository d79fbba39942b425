#include "tools/WavWriter.h"

#include <stdexcept>

namespace {

void Put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutChunk(std::string& out, const std::string& id, const std::string& body) {
    if (id.size() != 4) throw std::invalid_argument("a chunk id has four characters");
    out += id;
    Put32(out, uint32_t(body.size()));
    out += body;
    if (body.size() % 2 != 0) out += '\0';
}

}  // namespace

std::string MakeWav(const WavSpec& spec, const std::vector<uint8_t>& samples) {
    std::string body = "WAVE";
    for (const WavChunk& c : spec.beforeFormat) PutChunk(body, c.id, c.body);
    std::string fmt;
    const uint16_t blockAlign = uint16_t(spec.channels * spec.bitsPerSample / 8);
    Put16(fmt, spec.formatTag);
    Put16(fmt, spec.channels);
    Put32(fmt, spec.sampleRate);
    Put32(fmt, spec.sampleRate * blockAlign);
    Put16(fmt, blockAlign);
    Put16(fmt, spec.bitsPerSample);
    PutChunk(body, "fmt ", fmt);
    for (const WavChunk& c : spec.beforeData) PutChunk(body, c.id, c.body);
    PutChunk(body, "data", std::string(samples.begin(), samples.end()));
    std::string file = "RIFF";
    Put32(file, uint32_t(body.size()));
    return file + body;
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples) {
        out.push_back(uint8_t(uint16_t(s) & 0xFF));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}
