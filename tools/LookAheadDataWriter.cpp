#include "tools/LookAheadDataWriter.h"

#include <algorithm>
#include <stdexcept>

#include "mapdata/BitWriter.h"
#include "mapdata/CodeTable.h"
#include "tools/ContainerHeaderWriter.h"
#include "tools/KeyIndexWriter.h"

namespace {

void PutSigned(BitWriter& w, uint32_t value, uint32_t key) {
    // The shorter way round from key, as a 32-bit distance.
    const uint32_t up = value - key;
    const uint32_t down = key - value;
    if (up <= down) {
        EncodeDelta(up, w);
        w.WriteBit(1);
    } else {
        EncodeDelta(down, w);
        w.WriteBit(0);
    }
}

}  // namespace

std::vector<uint8_t> EncodeLookAheadRecord(const LookAheadRecord& record, uint32_t key) {
    if (record.secondCount > record.items.size()) {
        throw std::invalid_argument("secondCount above the number of items");
    }
    BitWriter w;
    EncodeGamma(record.items.size(), w);
    EncodeGamma(record.secondCount, w);
    for (uint16_t item : record.items) {
        EncodeDelta(item >> 4, w);
        EncodeGamma((item >> 1) & 7, w);
    }
    EncodeGamma(record.entries.size(), w);
    for (const LookAheadEntry& e : record.entries) {
        w.WriteBit(e.refs.empty() ? 0 : 1);
        if (!e.refs.empty()) {
            EncodeGamma(e.refs.size(), w);
            for (uint32_t ref : e.refs) PutSigned(w, ref, key);
        }
        PutSigned(w, e.ref, key);
        EncodeGamma(e.nibbles.size(), w);
        for (uint8_t b : e.nibbles) {
            EncodeGamma(b >> 4, w);
            EncodeGamma(b & 15, w);
        }
    }
    w.PadToBytes(1);
    return w.Bytes();
}

std::vector<uint8_t> WriteLookAheadDataFile(std::vector<LookAheadWrittenRecord> records,
                                            const LookAheadFileOptions& options) {
    std::sort(records.begin(), records.end(),
              [](const LookAheadWrittenRecord& a, const LookAheadWrittenRecord& b) {
                  return a.key < b.key;
              });
    std::vector<std::vector<uint8_t>> encoded;
    uint32_t recordSize = 0;
    for (const LookAheadWrittenRecord& r : records) {
        encoded.push_back(EncodeLookAheadRecord(r.record, r.key));
        recordSize = std::max(recordSize, static_cast<uint32_t>(encoded.back().size()));
    }
    std::vector<KeyIndexEntry> entries;
    uint32_t at = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        entries.push_back({records[i].key, options.valueBase + at});
        at += static_cast<uint32_t>(encoded[i].size());
    }
    const std::vector<uint8_t> index =
        WriteKeyIndex(entries, {options.fanout, false, false, LookAheadDataFile::kHeaderBytes});
    const uint32_t dataBase = static_cast<uint32_t>(LookAheadDataFile::kHeaderBytes + index.size());

    ContainerHeaderWriter header(kLaneDataHeader);
    header.PutU32(24, dataBase);
    header.PutU32(28, options.valueBase);
    header.PutU32(32, recordSize);
    header.PutU32(36, options.mapId);
    std::vector<uint8_t> out = header.Finish();
    out.insert(out.end(), index.begin(), index.end());
    for (const std::vector<uint8_t>& e : encoded) out.insert(out.end(), e.begin(), e.end());
    return out;
}
