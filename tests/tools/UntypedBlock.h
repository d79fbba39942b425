// A PBF file whose first block header names no type, as a damaged or crafted
// file may hold: libosmium would take the missing type for the one it
// expects, so every read of ours must refuse it.
#pragma once

#include <cstdint>
#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>
#include <string>

// `pbf` with its first block's header written again without its type (the
// data size kept, the block itself untouched).
inline std::string WithUntypedFirstBlock(const std::string& pbf) {
    const auto byte = [&](size_t i) { return uint32_t{static_cast<unsigned char>(pbf[i])}; };
    const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    int32_t dataBytes = 0;
    protozero::pbf_reader fields{pbf.data() + 4, length};
    while (fields.next()) {
        if (fields.tag() == 3) {
            dataBytes = fields.get_int32();
        } else {
            fields.skip();
        }
    }
    std::string header;
    protozero::pbf_writer{header}.add_int32(3, dataBytes);
    const auto n = static_cast<uint32_t>(header.size());
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + header +
           pbf.substr(4 + length);
}
