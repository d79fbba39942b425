#include "tools/ContainerHeaderWriter.h"

#include <cstring>
#include <stdexcept>

#include "base/ByteOrder.h"

ContainerHeaderWriter::ContainerHeaderWriter(std::string_view magic, uint32_t versionWord,
                                             size_t headerBytes, bool tailSum)
    : magic_(magic), versionWord_(versionWord), tailSum_(tailSum), bytes_(headerBytes, 0) {
    if (headerBytes < ContainerHeader::kSize + (tailSum ? 4 : 0)) {
        throw std::invalid_argument("header too short for its fields");
    }
}

ContainerHeaderWriter::ContainerHeaderWriter(const HeaderFormat& format)
    : ContainerHeaderWriter(format.magic, static_cast<uint32_t>(format.version) << 16,
                            format.headerBytes, format.hasTailSum) {}

void ContainerHeaderWriter::PutU8(size_t offset, uint8_t value) { PutBytes(offset, &value, 1); }

void ContainerHeaderWriter::PutU16(size_t offset, uint16_t value) {
    uint8_t b[2];
    StoreLe16(b, value);
    PutBytes(offset, b, 2);
}

void ContainerHeaderWriter::PutU32(size_t offset, uint32_t value) {
    uint8_t b[4];
    StoreLe32(b, value);
    PutBytes(offset, b, 4);
}

void ContainerHeaderWriter::PutBytes(size_t offset, const void* data, size_t n) {
    const size_t end = bytes_.size() - (tailSum_ ? 4 : 0);
    if (offset < ContainerHeader::kSize || offset > end || n > end - offset) {
        throw std::out_of_range("header field outside the format fields");
    }
    std::memcpy(bytes_.data() + offset, data, n);
}

std::vector<uint8_t> ContainerHeaderWriter::Finish() const {
    std::vector<uint8_t> out = bytes_;
    WriteContainerHeader(out.data(), magic_, versionWord_);
    if (tailSum_) WriteTailSum(out.data(), out.size());
    return out;
}
