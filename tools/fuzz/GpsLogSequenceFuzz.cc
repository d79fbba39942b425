// Fuzz target of a recorded track log's life through crashes: the input is a
// sequence of operations on one log, each a byte (its value modulo 4) with
// the bytes it needs after it:
//   0 n    append 1 + n records through the recorder's GpsLogFile;
//   1      close the log and open it again read-write;
//   2 a b  kill: the file stays as the appends left it on the disk (the
//          header as last rewritten), cut to a length chosen by a and b
//          anywhere from the end of the records that header counts to the
//          end of the file (a write torn by the kill), then opened again
//          read-write, as after a restart;
//   3      check now, the recorder still holding the log.
// Every record the recorder acknowledged, up to the cut of a kill, must be
// read back, in order and unchanged, by the read-only reader of the map
// layers and by the recorder's own reader, after each kill (before and after
// the reopening), each close and at the end.
// fuzz-max-len: 256
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "gps/GpsLogFile.h"
#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogHeader.h"
#include "mapdata/GpsLogRecord.h"
#include "mapdata/GpsLogSource.h"
#include "platform/files.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "logs";
constexpr size_t kMaxRecords = 3000;

using Bytes = std::vector<uint8_t>;

// Record n of the sequence: plausible, and different from its neighbours.
Bytes RecordBytes(size_t n) {
    GpsLogRecord r;
    r.x = 7420000 + int32_t(n) * 37;
    r.y = 43730000 - int32_t(n) * 11;
    r.course = uint16_t(n % 360);
    r.speed = uint16_t(n % 130);
    r.altitude = int16_t(n % 500);
    r.year = 2026;
    r.month = 12;
    r.day = 15;
    r.hours = uint8_t(n / 3600 % 24);
    r.minutes = uint8_t(n / 60 % 60);
    r.seconds = uint8_t(n % 60);
    Bytes bytes(GpsLogSource::kRecordBytes);
    r.Encode(bytes.data());
    return bytes;
}

// Every record of an opened log, in order.
template <typename Log>
Bytes AllRecords(Log& log) {
    Bytes out;
    Bytes block(size_t(log.RecordsPerBlock()) * GpsLogSource::kRecordBytes);
    for (uint32_t b = 0; b < log.BlockCount(); ++b) {
        const int got = log.ReadBlock(b, block.data());
        out.insert(out.end(), block.begin(), block.begin() + got);
    }
    return out;
}

class Sequence {
public:
    Sequence()
        : path_(WriteFuzzFile("sequence.glog", nullptr, 0, kFolder)),
          host_(FuzzDeviceRoot() + "/" + kFolder + "/sequence.glog") {
        if (!log_.Open(path_)) std::abort();
    }
    ~Sequence() {
        log_.Close();
        Check();
        platform::DeleteFile(path_);
    }

    void Append(uint8_t n) {
        for (int i = 0; i <= n && acknowledged_ < kMaxRecords; ++i) {
            const Bytes bytes = RecordBytes(acknowledged_);
            if (log_.Append(GpsLogRecord::Decode(bytes.data())) != 1) return;
            records_.insert(records_.end(), bytes.begin(), bytes.end());
            ++acknowledged_;
        }
    }

    void CloseAndReopen() {
        log_.Close();
        Check();
        Reopen();
    }

    void Kill(uint16_t cut) {
        // The disk as the appends left it: each record was written through,
        // the header only at its last rewrite.
        const std::string disk = HostBytes();
        log_.Close();
        if (disk.size() < size_t(GpsLogHeader::kBytes)) std::abort();
        const GpsLogHeader header =
            GpsLogHeader::Decode(reinterpret_cast<const uint8_t*>(disk.data()));
        const size_t counted =
            size_t(GpsLogHeader::kBytes) + size_t(header.records) * GpsLogHeader::kRecordBytes;
        if (counted > disk.size()) std::abort();  // the header ran ahead of its records
        const size_t length = counted + cut % (disk.size() - counted + 1);
        {
            std::ofstream out(host_, std::ios::binary | std::ios::trunc);
            out.write(disk.data(), std::streamsize(length));
            if (!out) std::abort();
        }
        const size_t whole = (length - GpsLogHeader::kBytes) / GpsLogHeader::kRecordBytes;
        if (whole < acknowledged_) {
            acknowledged_ = whole;
            records_.resize(whole * GpsLogHeader::kRecordBytes);
        }
        Check();
        Reopen();
        Check();
    }

    // Both readers find exactly the acknowledged records.
    void Check() {
        GpsLogFileReader reader;
        const bool opened = reader.Open(path_);
        if (acknowledged_ == 0) return;  // an empty log may be gone
        if (!opened || reader.RecordCount() != acknowledged_ || AllRecords(reader) != records_) {
            std::abort();
        }
        GpsLogFile readOnly;
        if (!readOnly.OpenReadOnly(path_) || readOnly.RecordCount() != acknowledged_ ||
            AllRecords(readOnly) != records_) {
            std::abort();
        }
    }

private:
    void Reopen() {
        if (!log_.Open(path_) && acknowledged_ > 0) std::abort();
    }

    std::string HostBytes() const {
        std::ifstream in(host_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    GpsLogFile log_;
    std::string path_;
    std::string host_;
    size_t acknowledged_ = 0;
    Bytes records_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sequence sequence;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        switch (next() % 4) {
            case 0:
                sequence.Append(next());
                break;
            case 1:
                sequence.CloseAndReopen();
                break;
            case 2: {
                const uint8_t low = next();
                sequence.Kill(uint16_t(low | next() << 8));
                break;
            }
            default:
                sequence.Check();
                break;
        }
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    // Appends across a block and past a header rewrite, closes, a kill
    // that keeps the whole file and one that cuts into the last record,
    // checks while open.
    return {
        std::string{0, 40, 3, 1, 0, 9, 3},
        std::string{0, char(200), 0, char(250), 1, 0, 30, 2, char(0xFF), char(0xFF), 3},
        std::string{0, 20, 2, char(0xFF), char(0xFF), 0, 10, 2, 5, 0, 1},
    };
}
