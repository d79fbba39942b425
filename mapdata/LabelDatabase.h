// The names of map objects. An object's name attribute holds a 64-bit label
// oid: bits 0-29 the offset of a label or of a group of labels in a
// "labels.mdf", bits 30-37 the key of that file. Each area folder of a map
// set has one such file; the database finds the file of an oid and reads the
// label (a text) or the group (a list of texts), keeping recent texts in a
// cache.
//
// "labels.mdf", little-endian: magic 0x00BD0635, N, file key, N range bounds
// A (A[N-1] ends the single-label area), N range values B; then label
// entries and group lists at absolute offsets. A label entry: P, the number
// of leading bytes shared with an earlier entry; when P > 0, D, how many
// bytes before this entry that one starts; S and S bytes of text. A group
// list: a count byte and that many u32 offsets of label entries.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/File.h"
#include "mapdata/LabelsCache.h"

inline constexpr uint32_t kLabelFileMagic = 0x00BD0635;

// One "labels.mdf".
class LabelFile {
public:
    // Opens and checks the file; IsValid tells whether it can be used.
    LabelFile(const std::string& path, LabelsCache& cache);

    // The file opened with a known magic, at least one range and room for
    // its ranges.
    bool IsValid() const { return valid_; }
    uint32_t Key() const { return key_; }
    const std::vector<uint32_t>& Bounds() const { return bounds_; }
    const std::vector<uint32_t>& Values() const { return values_; }

    bool IsSingleLabel(uint32_t offset) const { return offset < SingleLabelEnd(); }
    // The first `length` bytes of the text of the entry at offset: 0, or -1
    // (empty text) for an offset outside the single-label area or a damaged
    // entry.
    int ReadText(uint32_t offset, uint32_t length, std::string& out);
    // The whole text of the entry at offset; 0 or -1 as ReadText.
    int ReadLabel(uint32_t offset, std::string& out);
    // ReadLabel through the cache; always 0 (the text is empty when the entry
    // cannot be read).
    int GetLabel(uint32_t offset, std::string& out);
    // The texts of the group at offset, or the one text of a label; 0.
    int GetLabels(uint32_t offset, std::vector<std::string>& out);

private:
    uint32_t SingleLabelEnd() const { return bounds_.empty() ? 0 : bounds_.back(); }
    // Up to count bytes at offset through a block kept in memory; the number
    // copied (fewer at the end of the file).
    int ReadAvailable(uint32_t offset, void* buffer, int count);
    bool ReadBytes(uint32_t offset, void* buffer, int count);
    int ReadText(uint32_t offset, uint32_t length, std::string& out, int depth, int& jumps);

    static constexpr uint32_t kWindowBytes = 4096;

    File file_;
    std::vector<uint8_t> window_;
    uint32_t windowStart_ = 0;
    bool valid_ = false;
    uint32_t key_ = 0;
    std::vector<uint32_t> bounds_;
    std::vector<uint32_t> values_;
    LabelsCache& cache_;
};

class LabelDatabase {
public:
    // The files "labels.mdf" of base\folder for each folder, loaded at once.
    LabelDatabase(std::string base, std::vector<std::string> folders);
    ~LabelDatabase();
    LabelDatabase(const LabelDatabase&) = delete;
    LabelDatabase& operator=(const LabelDatabase&) = delete;

    // Creates the cache and opens every folder's file; a file whose key is
    // already taken, and a missing or damaged file, is not registered.
    void Load();
    void Clear();
    void Reload();

    // The texts of the oid: one for a label, the list of a group. 0, or -1
    // when no file has the oid's key.
    int GetLabels(uint32_t oidLow, uint32_t oidHigh, std::vector<std::string>& out);
    int ReadLabel(uint32_t oidLow, uint32_t oidHigh, std::string& out);
    // True for an oid in its file's single-label area, and for one whose key
    // has no file.
    bool IsSingleLabel(uint32_t oidLow, uint32_t oidHigh) const;
    // The label's text, or the first text of a group. -1 when no file has the
    // key, or (reported on "Reader") for an empty group.
    int GetPrimaryLabel(uint32_t oidLow, uint32_t oidHigh, std::string& out);

    int FileCount() const { return static_cast<int>(files_.size()); }

    static uint32_t FileKeyOf(uint32_t oidLow, uint32_t oidHigh) {
        return ((oidHigh << 2) & 0xFF) | (oidLow >> 30);
    }
    static uint32_t OffsetOf(uint32_t oidLow) { return oidLow & 0x3FFFFFFF; }
    // The two halves of the oid of an offset in the file with that key.
    static void MakeOid(uint32_t fileKey, uint32_t offset, uint32_t& oidLow, uint32_t& oidHigh) {
        oidLow = (offset & 0x3FFFFFFF) | (fileKey << 30);
        oidHigh = (fileKey & 0xFF) >> 2;
    }

private:
    LabelFile* FileOf(uint32_t oidLow, uint32_t oidHigh) const;

    std::string base_;
    std::vector<std::string> folders_;
    std::map<int, std::unique_ptr<LabelFile>> files_;
    std::unique_ptr<LabelsCache> cache_;
};
