/*
 * Maps map ids to lane file paths, keeps one of those files open and turns a key into a decoded
 * record. Load fills the path table by opening the candidate files in turn. ReadRecord switches
 * files when the map id changes, finds the key in the index, shifts the found value to a file
 * offset and passes the bytes to the bit decoder. The header fields that OpenChecked stores belong
 * to the file it last opened successfully, so the switch must come before the offset arithmetic.
 */
#include "mapdata/LookAheadDataFile.h"

#include <algorithm>

#include "base/ByteOrder.h"
#include "base/Path.h"
#include "mapdata/BitReader.h"
#include "mapdata/CodeTable.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/MapFolderSet.h"

namespace {

// Reads a count; damaged bits can announce more items than there are bits,
// so counts are checked against what is left before anything is stored.
bool ReadCount(BitReader& r, uint64_t& n) {
    n = DecodeGamma(r);
    return !r.Failed() && n <= r.SizeBits() - r.Position();
}

// The distance comes first, then a bit that is set for adding: key 1000 with distance 5 and a
// clear bit gives 995.
uint32_t Signed(BitReader& r, uint32_t key) {
    const uint32_t d = static_cast<uint32_t>(DecodeDelta(r));
    return r.ReadBit() != 0 ? key + d : key - d;
}

}  // namespace

bool DecodeLookAheadRecord(const uint8_t* bytes, size_t size, uint32_t key, LookAheadRecord& out) {
    out.Clear();
    BitReader r(bytes, size);
    uint64_t total = 0, second = 0;
    // The second count is part of the total: total 5 and second 2 leave a firstCount of 3. A
    // larger second would wrap the unsigned subtraction.
    if (!ReadCount(r, total) || !ReadCount(r, second) || second > total) return false;
    out.firstCount = static_cast<uint32_t>(total - second);
    out.secondCount = static_cast<uint32_t>(second);
    for (uint64_t i = 0; i < total && !r.Failed(); ++i) {
        const uint64_t a = DecodeDelta(r);
        const uint64_t b = DecodeGamma(r);
        // With a = 3 and b = 5 this stores 48 | 10 = 58. Bit 0 stays clear, and only the low three
        // bits of b are kept.
        out.items.push_back(static_cast<uint16_t>(a << 4 | (b & 7) << 1));
    }
    uint64_t n = 0;
    if (r.Failed() || !ReadCount(r, n)) return false;
    for (uint64_t i = 0; i < n && !r.Failed(); ++i) {
        LookAheadEntry e;
        // This bit tells whether a list of refs comes first; the single ref follows in either
        // case.
        if (r.ReadBit() != 0) {
            uint64_t m = 0;
            if (!ReadCount(r, m)) return false;
            for (uint64_t j = 0; j < m && !r.Failed(); ++j) e.refs.push_back(Signed(r, key));
        }
        e.ref = Signed(r, key);
        uint64_t m = 0;
        if (!ReadCount(r, m)) return false;
        for (uint64_t j = 0; j < m && !r.Failed(); ++j) {
            const uint64_t u = DecodeGamma(r);
            const uint64_t w = DecodeGamma(r);
            // With u = 2 and w = 9 this stores 0x29; only the low four bits of each value survive.
            e.nibbles.push_back(static_cast<uint8_t>(u << 4 | (w & 15)));
        }
        out.entries.push_back(std::move(e));
    }
    out.count = static_cast<uint32_t>(total);
    return !r.Failed();
}

LookAheadDataFile::LookAheadDataFile(const MapFolderSet* folders) : folders_(folders) {}

// The path table stays, so ReadRecord can reopen a file by itself: with the current id back at 0,
// a nonzero map id counts as a change.
void LookAheadDataFile::Close() {
    file_.Close();
    index_.Reset();
    currentMapId_ = 0;
}

int LookAheadDataFile::OpenChecked(const std::string& path) {
    file_.Close();
    index_.Reset();
    if (file_.Open(path, File::kModeRead) != File::kOk) return kLookAheadOpenFailed;
    uint8_t h[kHeaderBytes];
    const int got = file_.Read(h, sizeof h);
    // A failed read is passed on as zero bytes, so the header check decides the code for it.
    const int rc = CheckContainerHeader(h, got < 0 ? 0 : static_cast<size_t>(got), kLaneDataHeader);
    if (rc == 0 && index_.Open(&file_, kHeaderBytes) != 1) {
        file_.Close();
        return kLookAheadBadIndex;
    }
    if (rc != 0) {
        file_.Close();
        return rc;
    }
    dataBase_ = ReadLe32(h + 24);
    valueBase_ = ReadLe32(h + 28);
    recordSize_ = ReadLe32(h + 32);
    fileMapId_ = ReadLe32(h + 36);
    return 0;
}

int LookAheadDataFile::Load() {
    Close();
    files_.clear();
    if (folders_ == nullptr || folders_->Folders().empty()) return kLookAheadNoFolders;
    for (const std::string& name : folders_->Folders()) {
        if (MapFolderSet::AreaCodeToIndex(name) == 0) continue;  // "eu" has no lanes
        const std::string path = JoinPath(JoinPath(folders_->Base(), name), "la.1");
        // A file that fails its checks is skipped. When two folders carry the same map id, the
        // later folder replaces the earlier path.
        if (OpenChecked(path) == 0) files_[fileMapId_] = path;
    }
    file_.Close();
    index_.Reset();
    if (files_.empty()) return 0;
    const auto first = files_.begin();
    // The scan leaves the header fields of another file behind, so the chosen file is opened again
    // to load its own.
    const int rc = OpenChecked(first->second);
    currentMapId_ = first->first;
    return rc;
}

int LookAheadDataFile::ReadRecord(uint32_t key, uint32_t mapId, LookAheadRecord& out) {
    out.Clear();
    if (mapId != currentMapId_) {
        file_.Close();
        index_.Reset();
        // The id is stored before the file is opened, so after a failure further reads for the
        // same id stop at the IsOpen test without another attempt.
        currentMapId_ = mapId;
        auto it = files_.find(mapId);
        if (it == files_.end()) return kLookAheadBadFile;
        if (OpenChecked(it->second) != 0) return kLookAheadBadFile;
    }
    if (!IsOpen()) return kLookAheadBadFile;
    const uint32_t v = KeyIndexLookup(index_, key, false);
    if (v == 0) return kLookAheadNoKey;
    // With v = 5000, dataBase 2000 and valueBase 4000 the record lies at 3000. The 64-bit signed
    // sum lets a value that is too small show as negative instead of wrapping.
    const int64_t offset = int64_t{v} + dataBase_ - valueBase_;
    if (offset < 0 || file_.Seek(offset, 0) != File::kOk) return kLookAheadBadFile;
    // The header's record size is a bound, not a promise: a damaged one must
    // not make us allocate more than the file holds after the record.
    const uint64_t left = static_cast<uint64_t>(offset) < file_.GetSize()
                              ? file_.GetSize() - static_cast<uint64_t>(offset)
                              : 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(recordSize_, left)));
    // The bytes may run past a shorter record; the decoder stops by its own counts.
    const int got = bytes.empty() ? 0 : file_.Read(bytes.data(), static_cast<int>(bytes.size()));
    if (got <= 0) return kLookAheadBadFile;
    if (!DecodeLookAheadRecord(bytes.data(), static_cast<size_t>(got), key, out)) {
        return kLookAheadBadFile;
    }
    return 0;
}
