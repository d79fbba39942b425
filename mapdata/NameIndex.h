// Name indexes: prefix trees over the names of towns, streets and other
// searchable things, whose leaves are sets of object ids. Answers what a
// user typing a name needs: the ids of the names that begin with the text and
// the characters that can come next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class File;

// Where an index is read from: positioned reads over the open file that holds
// it, or over memory.
class NameIndexSource {
public:
    virtual ~NameIndexSource() = default;
    virtual bool IsOpen() const = 0;
    virtual uint64_t Size() const = 0;
    // Reads up to n bytes at offset; returns the number of bytes read, 0 on
    // failure or at the end.
    virtual size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t n) = 0;
};

// A source over bytes the caller keeps alive.
class MemoryNameIndexSource : public NameIndexSource {
public:
    MemoryNameIndexSource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool IsOpen() const override { return bytes_ != nullptr; }
    uint64_t Size() const override { return size_; }
    size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t n) override;

private:
    const uint8_t* bytes_;
    size_t size_;
};

// A source over an open file of the caller's.
class FileNameIndexSource : public NameIndexSource {
public:
    explicit FileNameIndexSource(File* file = nullptr) : file_(file) {}
    void SetFile(File* file) { file_ = file; }
    bool IsOpen() const override;
    uint64_t Size() const override;
    size_t ReadAt(uint64_t offset, uint8_t* buffer, size_t n) override;

private:
    File* file_;
};

// Layout, at the index's offset. A first byte with bit 7 set opens the 5-byte
// compact form: the first 4 bytes big-endian without that bit are the first
// id, byte 4 the number of ids n; the index holds first + i × scale for
// i < n. Otherwise the 14-byte full form: char width (1 UTF-8, 2 UTF-16LE),
// enumeration limit, node size (u32, 0: a single payload follows), payload
// size (u32), id base (u32); the root node follows at offset + 14.
//
// Node: entry count (1 byte, or 2 big-endian when bit 7 of the first is set),
// u16 subtree id count, sample length (same rule) and that many bytes of an
// IdSet stream sampling the subtree's ids, then the entries in the order of
// their first character: a label length m in characters of the char width
// (0: one character whose length is that of the UTF-8 sequence it starts),
// the label, and a target relative to the node: b0 + 256·b1, or, when bit 7
// of b1 is set, b2 + 2^8·b3 + 2^16·b0 + 2^24·(b1 & 0x7F). An entry with m > 0
// whose last character is not 0 leads to a child node; every other entry ends
// names, and its target is a payload: an IdSet stream of their ids.
class NameIndex {
public:
    static constexpr size_t kHeaderSize = 14;

    // Reads the header at offset. Returns 1, or 0 when the source is not open
    // or the 14 header bytes cannot be read.
    int Open(NameIndexSource* source, uint64_t offset);
    // The same over an open File, which the caller keeps open while the
    // index is used.
    int Open(File* file, uint64_t offset);
    void Reset();

    // Looks up `text` (in units of the char width; a 0 unit ends it).
    //   nextChars: when given, receives the characters (Unicode code points,
    //     or UTF-16 units) that can follow the text;
    //   count: the number of ids under the node reached, or the number of
    //     ids of the names that end where the text did;
    //   ids: cleared, then the ids found, each as id × scale + id base;
    //   complete: set when the ids are all the names the text reached (a
    //     name ending at the text's end, or an index without a tree);
    //   forceEnumeration: list the whole subtree even when it is larger than
    //     the enumeration limit;
    //   charsOnly: collect characters and the count, no ids.
    // Returns the number of characters added to nextChars. A text that no
    // name begins with, damaged data and a closed source give 0 with no ids
    // and count 0. The compact and single-payload forms return their ids
    // whatever the text.
    int Lookup(std::string_view text, std::vector<uint32_t>* nextChars, uint32_t& count,
               std::vector<uint32_t>& ids, bool& complete, uint32_t scale, bool forceEnumeration,
               bool charsOnly);

    // Characters of the char width before the terminating 0 (or the end).
    size_t CharCount(std::string_view text) const;

    bool IsCompact() const { return compact_; }
    int CharWidth() const { return charWidth_; }
    int EnumLimit() const { return enumLimit_; }
    uint32_t NodeSize() const { return nodeSize_; }
    uint32_t PayloadSize() const { return payloadSize_; }
    uint32_t IdBase() const { return idBase_; }

private:
    struct Entry {
        size_t label;       // position of the label in the node buffer
        size_t labelBytes;  // its length in bytes
        uint32_t target;    // relative to the node
        bool terminal;
        uint32_t firstChar;
    };
    struct Node {
        uint64_t offset = 0;
        std::vector<uint8_t> bytes;
        uint32_t subtreeCount = 0;
        size_t sample = 0;
        size_t sampleBytes = 0;
        std::vector<Entry> entries;
    };
    struct Match {
        const Entry* entry = nullptr;
        size_t textUnits = 0;    // text bytes matched
        bool labelLeft = false;  // the label goes on after the match
        uint32_t nextChar = 0;   // its first unmatched character
    };
    struct Char {
        uint32_t code;
        size_t bytes;
    };

    bool ReadNode(uint64_t offset, Node& node);
    bool ReadPayload(uint64_t offset, std::vector<uint32_t>& ids);
    Char DecodeChar(const uint8_t* p, size_t available) const;
    bool FindInNode(const Node& node, std::string_view text, Match& match) const;
    bool EnumerateNode(const Node& node, const Match* endedInLabel,
                       std::vector<uint32_t>* nextChars, int& added, std::vector<uint32_t>& ids,
                       bool forceEnumeration, bool charsOnly);
    bool CollectSubtree(const Node& node, std::vector<uint32_t>& ids);

    // The source in use: the caller's, or the File adapter kept here (looked
    // up at each use, so that copies of the index stay valid).
    NameIndexSource* Source() { return usesFile_ ? &fileSource_ : source_; }

    FileNameIndexSource fileSource_;
    bool usesFile_ = false;
    NameIndexSource* source_ = nullptr;
    uint64_t root_ = 0;
    bool compact_ = false;
    uint32_t compactFirst_ = 0;
    uint32_t compactCount_ = 0;
    int charWidth_ = 0;
    int enumLimit_ = 0;
    uint32_t nodeSize_ = 0;
    uint32_t payloadSize_ = 0;
    uint32_t idBase_ = 0;
};
