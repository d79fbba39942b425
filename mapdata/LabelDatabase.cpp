#include "mapdata/LabelDatabase.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/LogChannel.h"
#include "base/LogManager.h"
#include "base/NumberText.h"
#include "base/Path.h"

namespace {

constexpr size_t kCacheBytes = 10240;
constexpr uint32_t kHeaderBytes = 12;
// Text is never longer than 255 + 255 bytes, and every prefix step asks for
// fewer bytes than the one before, so nested prefixes end after 256 levels.
constexpr int kMaxPrefixDepth = 256;
// Steps back to an entry that holds the whole wanted prefix run along a
// chain of neighbouring labels; a bound keeps a damaged chain from costing
// more than a long genuine one.
constexpr int kMaxPrefixJumps = 1 << 20;

void ReportBadFile(const std::string& path, const char* fault) {
    LogManager::Instance().GetChannel("Reader")->WriteAtLevel(
        kLogWarning, "Label file " + path + " not used: " + fault);
}

}  // namespace

LabelFile::LabelFile(const std::string& path, LabelsCache& cache) : cache_(cache) {
    if (file_.Open(path, File::kModeRead) != File::kOk) return;
    uint8_t header[kHeaderBytes];
    if (file_.Read(header, sizeof header) != static_cast<int>(sizeof header) ||
        ReadLe32(header) != kLabelFileMagic) {
        file_.Close();
        return;
    }
    const uint32_t count = ReadLe32(header + 4);
    // Without a range there is no single-label area to test offsets against,
    // and the ranges must fit in the file.
    const uint64_t rangeBytes = static_cast<uint64_t>(count) * 8;
    if (count == 0 || kHeaderBytes + rangeBytes > file_.GetSize()) {
        ReportBadFile(path, count == 0 ? "no ranges" : "ranges beyond the end of the file");
        file_.Close();
        return;
    }
    std::vector<uint8_t> ranges(rangeBytes);
    if (file_.Read(ranges.data(), static_cast<int>(rangeBytes)) != static_cast<int>(rangeBytes)) {
        file_.Close();
        return;
    }
    bounds_.resize(count);
    values_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        bounds_[i] = ReadLe32(&ranges[4 * i]);
        values_[i] = ReadLe32(&ranges[4 * (count + i)]);
    }
    key_ = ReadLe32(header + 8);
    valid_ = true;
}

int LabelFile::ReadAvailable(uint32_t offset, void* buffer, int count) {
    const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count);
    if (offset < windowStart_ || end > windowStart_ + window_.size()) {
        // Prefix chains step backwards through neighbouring entries, so one
        // aligned block serves most of the reads of a lookup.
        uint32_t start = offset - offset % kWindowBytes;
        if (end > static_cast<uint64_t>(start) + kWindowBytes) start = offset;
        window_.resize(std::max<size_t>(kWindowBytes, static_cast<size_t>(count)));
        const int got = file_.ReadAt(start, window_.data(), static_cast<int>(window_.size()));
        window_.resize(static_cast<size_t>(std::max(got, 0)));
        windowStart_ = start;
    }
    if (offset < windowStart_ || offset >= windowStart_ + window_.size()) return 0;
    const size_t available = windowStart_ + window_.size() - offset;
    const size_t n = std::min(available, static_cast<size_t>(count));
    std::memcpy(buffer, window_.data() + (offset - windowStart_), n);
    return static_cast<int>(n);
}

bool LabelFile::ReadBytes(uint32_t offset, void* buffer, int count) {
    return ReadAvailable(offset, buffer, count) == count;
}

int LabelFile::ReadText(uint32_t offset, uint32_t length, std::string& out) {
    int jumps = 0;
    return ReadText(offset, length, out, 0, jumps);
}

int LabelFile::ReadText(uint32_t offset, uint32_t length, std::string& out, int depth, int& jumps) {
    out.clear();
    uint8_t prefix = 0;
    uint8_t distance = 0;
    for (;;) {
        if (offset >= SingleLabelEnd() || !ReadBytes(offset, &prefix, 1)) return -1;
        if (prefix == 0) break;
        // A distance of 0 would name the entry itself, one beyond the offset
        // a place before the file.
        if (!ReadBytes(offset + 1, &distance, 1) || distance == 0 || distance > offset) return -1;
        if (prefix < length) break;
        // All the wanted bytes lie in the shared prefix.
        if (++jumps > kMaxPrefixJumps) return -1;
        offset -= distance;
    }
    const uint32_t stored = (length - prefix) & 0xFF;
    uint8_t buffer[257] = {};
    const uint32_t textStart = offset + (prefix > 0 ? 2 : 1);
    // S and the wanted stored bytes; a file that ends early leaves zeros.
    ReadAvailable(textStart, buffer, static_cast<int>(stored + 1));
    // An entry asked for more bytes than it stores is damaged (in a sound
    // file a prefix never reaches past the text it is taken from): the bytes
    // beyond belong to other entries.
    if (stored > buffer[0]) return -1;
    std::string text(reinterpret_cast<const char*>(buffer + 1),
                     strnlen(reinterpret_cast<const char*>(buffer + 1), stored));
    if (prefix > 0) {
        if (depth + 1 >= kMaxPrefixDepth) return -1;
        std::string head;
        if (ReadText(offset - distance, prefix, head, depth + 1, jumps) != 0) return -1;
        text.insert(0, head);
    }
    out = std::move(text);
    return 0;
}

int LabelFile::ReadLabel(uint32_t offset, std::string& out) {
    out.clear();
    if (offset >= SingleLabelEnd()) return -1;
    uint8_t bytes[3] = {};
    if (!ReadBytes(offset, bytes, 1)) return -1;
    const int sizeAt = bytes[0] > 0 ? 2 : 1;
    if (!ReadBytes(offset + sizeAt, &bytes[2], 1)) return -1;
    return ReadText(offset, static_cast<uint32_t>(bytes[0]) + bytes[2], out);
}

int LabelFile::GetLabel(uint32_t offset, std::string& out) {
    if (const char* cached = cache_.Find(offset, key_)) {
        out = cached;
        return 0;
    }
    ReadLabel(offset & 0x3FFFFFFF, out);
    cache_.Insert(out, offset, key_);
    return 0;
}

int LabelFile::GetLabels(uint32_t offset, std::vector<std::string>& out) {
    std::string text;
    if (IsSingleLabel(offset)) {
        GetLabel(offset, text);
        out.push_back(std::move(text));
        return 0;
    }
    uint8_t count = 0;
    if (!ReadBytes(offset, &count, 1)) return 0;
    std::vector<uint8_t> list(static_cast<size_t>(count) * 4);
    if (count == 0 || !ReadBytes(offset + 1, list.data(), static_cast<int>(list.size()))) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        GetLabel(ReadLe32(&list[4 * i]), text);
        out.push_back(text);
    }
    return 0;
}

LabelDatabase::LabelDatabase(std::string base, std::vector<std::string> folders)
    : base_(std::move(base)), folders_(std::move(folders)) {
    Load();
}

LabelDatabase::~LabelDatabase() { Clear(); }

void LabelDatabase::Load() {
    // Every open file reads through the cache: they go before it is replaced.
    files_.clear();
    cache_ = std::make_unique<LabelsCache>();
    cache_->Create(kCacheBytes);
    for (const std::string& folder : folders_) {
        auto file =
            std::make_unique<LabelFile>(JoinPath(JoinPath(base_, folder), "labels.mdf"), *cache_);
        if (!file->IsValid()) continue;
        const int key = static_cast<int>(file->Key());
        files_.emplace(key, std::move(file));
    }
}

void LabelDatabase::Clear() {
    files_.clear();
    cache_.reset();
}

void LabelDatabase::Reload() {
    Clear();
    Load();
}

LabelFile* LabelDatabase::FileOf(uint32_t oidLow, uint32_t oidHigh) const {
    const auto found = files_.find(static_cast<int>(FileKeyOf(oidLow, oidHigh)));
    return found == files_.end() ? nullptr : found->second.get();
}

int LabelDatabase::GetLabels(uint32_t oidLow, uint32_t oidHigh, std::vector<std::string>& out) {
    LabelFile* file = FileOf(oidLow, oidHigh);
    if (file == nullptr) return -1;
    out.clear();
    return file->GetLabels(OffsetOf(oidLow), out);
}

int LabelDatabase::ReadLabel(uint32_t oidLow, uint32_t oidHigh, std::string& out) {
    LabelFile* file = FileOf(oidLow, oidHigh);
    if (file == nullptr) return -1;
    return file->GetLabel(OffsetOf(oidLow), out);
}

bool LabelDatabase::IsSingleLabel(uint32_t oidLow, uint32_t oidHigh) const {
    const LabelFile* file = FileOf(oidLow, oidHigh);
    return file == nullptr || file->IsSingleLabel(OffsetOf(oidLow));
}

int LabelDatabase::GetPrimaryLabel(uint32_t oidLow, uint32_t oidHigh, std::string& out) {
    if (IsSingleLabel(oidLow, oidHigh)) return ReadLabel(oidLow, oidHigh, out);
    std::vector<std::string> texts;
    const int result = GetLabels(oidLow, oidHigh, texts);
    if (texts.empty()) {
        const int64_t oid = static_cast<int64_t>(static_cast<uint64_t>(oidHigh) << 32 | oidLow);
        LogManager::Instance().GetChannel("Reader")->Write("Empty label list for group oid " +
                                                           Int64ToString(oid));
        out.clear();
        return -1;
    }
    out = texts.front();
    return result;
}
