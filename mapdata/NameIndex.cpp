/*
 * Answers prefix searches by walking a tree of names read piece by piece from a file or memory.
 * Open reads the header and settles whether the index is a run of ids, a single id set or a tree.
 * For a tree, Lookup matches the text node by node, then gathers ids from the payload reached, the
 * whole subtree or a stored sample. Source offsets are absolute, while entry targets count from
 * their node. Lookup finds nothing until an Open has succeeded, and a failed read or parse ends it
 * with an empty result.
 */
#include "mapdata/NameIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "mapdata/BitReader.h"
#include "mapdata/IdSet.h"

namespace {

// Marks bytes that do not decode. DecodeChar refuses a sequence whose value would reach this
// number, so it cannot be mistaken for a character.
constexpr uint32_t kInvalidChar = UINT32_MAX;
// A UTF-8 sequence is examined over at most this many bytes.
constexpr size_t kMaxSequence = 7;

// Length of the UTF-8 sequence a lead byte starts; a stray continuation byte
// counts as one byte.
size_t SequenceLength(uint8_t lead) {
    const int ones = std::countl_one(lead);
    // The leading one bits of a lead byte give the length: 0xC3 has two, so 2 bytes; 0xFF has
    // eight and is held to 7.
    return ones <= 1 ? 1 : std::min<size_t>(static_cast<size_t>(ones), kMaxSequence);
}

// 1- or 2-byte entry counts and sample lengths.
bool ReadShortCount(const uint8_t* p, size_t end, size_t& pos, uint32_t& value) {
    if (pos >= end) return false;
    const uint8_t first = p[pos++];
    if ((first & 0x80) == 0) {
        value = first;
        return true;
    }
    if (pos >= end) return false;
    // The first byte gives the high 7 bits: 0x81 0x05 reads as 0x100 + 5 = 261. The largest value
    // is 32767.
    value = (static_cast<uint32_t>(first & 0x7F) << 8) | p[pos++];
    return true;
}

void AddChar(std::vector<uint32_t>* list, uint32_t c, int& added) {
    // Code 0 marks the end of a name, so it is not offered as a next character. Without a list
    // nothing is counted either, and Lookup then returns 0.
    if (list == nullptr || c == 0 || c == kInvalidChar) return;
    list->push_back(c);
    ++added;
}

}  // namespace

size_t MemoryNameIndexSource::ReadAt(uint64_t offset, uint8_t* buffer, size_t n) {
    // Offsets at or past the end must leave here, since size_ - offset below is unsigned and would
    // wrap.
    if (bytes_ == nullptr || offset >= size_) return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    std::memcpy(buffer, bytes_ + offset, count);
    return count;
}

bool FileNameIndexSource::IsOpen() const { return file_ != nullptr && file_->IsOpen(); }

uint64_t FileNameIndexSource::Size() const { return file_ != nullptr ? file_->GetSize() : 0; }

size_t FileNameIndexSource::ReadAt(uint64_t offset, uint8_t* buffer, size_t n) {
    // The positioned read takes a signed 64-bit offset, so larger values are refused before the
    // cast.
    if (!IsOpen() || offset > INT64_MAX) return 0;
    // Nodes come from the file's read-only mapping when there is one, so a
    // search makes no system call; otherwise one positioned read each.
    if (const uint8_t* bytes = file_->MappedBytes();
        bytes != nullptr && offset < file_->MappedSize()) {
        const size_t count =
            static_cast<size_t>(std::min<uint64_t>(n, file_->MappedSize() - offset));
        std::memcpy(buffer, bytes + offset, count);
        return count;
    }
    // The length is passed as an int, so it is capped; a larger request becomes a short read. Zero
    // or negative results are both reported as 0 bytes.
    const int got = file_->ReadAt(static_cast<int64_t>(offset), buffer,
                                  static_cast<int>(std::min<size_t>(n, INT32_MAX)));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

int NameIndex::Open(File* file, uint64_t offset) {
    fileSource_.SetFile(file);
    const int result = Open(&fileSource_, offset);
    // Set only after the other Open, because that one calls Reset, which clears the flag. Reset
    // leaves fileSource_ alone, so the file set above survives it.
    usesFile_ = result == 1;
    return result;
}

int NameIndex::Open(NameIndexSource* source, uint64_t offset) {
    // Old state goes first, so a failed Open leaves no source and later lookups find nothing.
    Reset();
    if (source == nullptr || !source->IsOpen()) return 0;
    uint8_t h[kHeaderSize];
    if (source->ReadAt(offset, h, kHeaderSize) != kHeaderSize) return 0;
    source_ = source;
    root_ = offset + kHeaderSize;
    if (h[0] & 0x80) {
        compact_ = true;
        // Big-endian, unlike the full form's fields: 80 00 03 E8 03 gives first id 1000 and 3 ids.
        compactFirst_ = ((static_cast<uint32_t>(h[0]) & 0x7F) << 24) |
                        (static_cast<uint32_t>(h[1]) << 16) | (static_cast<uint32_t>(h[2]) << 8) |
                        h[3];
        compactCount_ = h[4];
        return 1;
    }
    charWidth_ = h[0];
    enumLimit_ = h[1];
    nodeSize_ = ReadLe32(h + 2);
    payloadSize_ = ReadLe32(h + 6);
    idBase_ = ReadLe32(h + 10);
    return 1;
}

void NameIndex::Reset() {
    source_ = nullptr;
    usesFile_ = false;
    root_ = 0;
    compact_ = false;
    compactFirst_ = compactCount_ = 0;
    charWidth_ = enumLimit_ = 0;
    nodeSize_ = payloadSize_ = idBase_ = 0;
}

size_t NameIndex::CharCount(std::string_view text) const {
    const size_t width = charWidth_ == 2 ? 2 : 1;
    size_t n = 0;
    // Stepping by whole units ignores an odd last byte in 2-byte text. There a unit ends the text
    // only when both its bytes are 0, since plain Latin letters have a zero high byte.
    for (size_t i = 0; i + width <= text.size(); i += width, ++n) {
        if (text[i] == 0 && (width == 1 || text[i + 1] == 0)) break;
    }
    return n;
}

// Returns the code and the bytes it takes up. Malformed or cut-off UTF-8 gives kInvalidChar, so a
// text ending in half a character matches no name.
NameIndex::Char NameIndex::DecodeChar(const uint8_t* p, size_t available) const {
    if (charWidth_ == 2) {
        if (available < 2) return {kInvalidChar, available};
        return {static_cast<uint32_t>(p[0] | (p[1] << 8)), 2};
    }
    if (available == 0) return {kInvalidChar, 0};
    const uint8_t lead = p[0];
    const int ones = std::countl_one(lead);
    if (ones == 0) return {lead, 1};
    const size_t length = static_cast<size_t>(ones);
    if (ones == 1 || length > kMaxSequence || length > available) return {kInvalidChar, 1};
    // The mask keeps the payload bits of the lead byte. For C3 A9, ones is 2 and the mask 0x1F,
    // leaving 3; then 3 * 64 + 0x29 = 233.
    uint64_t code = lead & (0x7Fu >> ones);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return {kInvalidChar, 1};
        code = (code << 6) | (p[i] & 0x3F);
    }
    // A 7-byte sequence carries up to 36 bits, which is why the value is built in 64 bits and
    // checked before narrowing.
    if (code >= kInvalidChar) return {kInvalidChar, 1};
    return {static_cast<uint32_t>(code), length};
}

// Reads up to nodeSize_ bytes and parses them into entries that hold positions in node.bytes, not
// pointers. Each length is checked against the bytes really read, and false means the node must
// not be used.
bool NameIndex::ReadNode(uint64_t offset, Node& node) {
    NameIndexSource* source = Source();
    const uint64_t size = source->Size();
    if (offset >= size || nodeSize_ == 0) return false;
    // A node near the end of the source may be shorter than nodeSize_; the parsing below decides
    // whether it is whole.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(nodeSize_, size - offset));
    node.offset = offset;
    node.bytes.assign(want + 2, 0);
    node.entries.clear();
    const size_t end = source->ReadAt(offset, node.bytes.data(), want);
    if (end == 0) return false;

    const uint8_t* p = node.bytes.data();
    const size_t width = static_cast<size_t>(charWidth_);
    size_t pos = 0;
    uint32_t entryCount = 0;
    uint32_t sampleBytes = 0;
    if (!ReadShortCount(p, end, pos, entryCount) || end - pos < 2) return false;
    node.subtreeCount = p[pos] | (p[pos + 1] << 8);
    pos += 2;
    if (!ReadShortCount(p, end, pos, sampleBytes) || sampleBytes > end - pos) return false;
    node.sample = pos;
    node.sampleBytes = sampleBytes;
    pos += sampleBytes;

    node.entries.reserve(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i) {
        if (pos >= end) return false;
        const uint8_t m = p[pos++];
        if (end - pos < width) return false;
        const size_t labelBytes = m == 0 ? SequenceLength(p[pos]) * width : m * width;
        if (labelBytes > end - pos) return false;
        Entry e;
        e.label = pos;
        e.labelBytes = labelBytes;
        pos += labelBytes;
        if (end - pos < 2) return false;
        const uint8_t b0 = p[pos], b1 = p[pos + 1];
        // Near targets, up to 32767, take 2 bytes. Far ones take 4, with the high half first: 01
        // 80 34 12 gives 0x1234 + 0x10000 = 0x11234.
        if ((b1 & 0x80) == 0) {
            e.target = b0 | (static_cast<uint32_t>(b1) << 8);
            pos += 2;
        } else {
            if (end - pos < 4) return false;
            e.target = p[pos + 2] | (static_cast<uint32_t>(p[pos + 3]) << 8) |
                       (static_cast<uint32_t>(b0) << 16) | (static_cast<uint32_t>(b1 & 0x7F) << 24);
            pos += 4;
        }
        // Looks at the last unit of the label; a zero there closes a name, so the target is a
        // payload and not a child node.
        const uint8_t* last = p + e.label + labelBytes - width;
        const bool lastIsZero = last[0] == 0 && (width == 1 || last[1] == 0);
        e.terminal = m == 0 || lastIsZero;
        e.firstChar = DecodeChar(p + e.label, labelBytes).code;
        node.entries.push_back(e);
    }
    return true;
}

// Appends to ids without clearing them, so callers can gather several payloads. payloadSize_ is
// only the upper bound of the read, shortened at the end of the source.
bool NameIndex::ReadPayload(uint64_t offset, std::vector<uint32_t>& ids) {
    NameIndexSource* source = Source();
    const uint64_t size = source->Size();
    if (offset >= size || payloadSize_ == 0) return false;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(payloadSize_, size - offset));
    std::vector<uint8_t> buffer(want);
    const size_t got = source->ReadAt(offset, buffer.data(), want);
    if (got == 0) return false;
    BitReader reader(buffer.data(), got);
    IdSet set;
    if (!set.Read(reader)) return false;
    set.Decode();
    for (int32_t id : set.Values()) ids.push_back(static_cast<uint32_t>(id));
    return true;
}

bool NameIndex::FindInNode(const Node& node, std::string_view text, Match& match) const {
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const Char first = DecodeChar(t, text.size());
    if (first.code == kInvalidChar) return false;
    for (const Entry& e : node.entries) {
        // Entries are sorted by first character, so a larger one proves that the text's character
        // is absent.
        if (e.firstChar == kInvalidChar || e.firstChar > first.code) return false;
        if (e.firstChar != first.code) continue;
        const uint8_t* label = node.bytes.data() + e.label;
        size_t lp = DecodeChar(label, e.labelBytes).bytes;
        size_t tp = first.bytes;
        // The first characters already agree; this extends the match until the label or text ends
        // or they differ. Lookup tells these cases apart by textUnits and labelLeft.
        while (lp < e.labelBytes && tp < text.size()) {
            const Char a = DecodeChar(label + lp, e.labelBytes - lp);
            const Char b = DecodeChar(t + tp, text.size() - tp);
            if (a.code == kInvalidChar || a.code != b.code) break;
            lp += a.bytes;
            tp += b.bytes;
        }
        match.entry = &e;
        match.textUnits = tp;
        match.labelLeft = lp < e.labelBytes;
        match.nextChar = match.labelLeft ? DecodeChar(label + lp, e.labelBytes - lp).code : 0;
        return true;
    }
    return false;
}

bool NameIndex::EnumerateNode(const Node& node, const Match* endedInLabel,
                              std::vector<uint32_t>* nextChars, int& added,
                              std::vector<uint32_t>& ids, bool forceEnumeration, bool charsOnly) {
    if (endedInLabel != nullptr) {
        // The text stopped inside the label leading here, so the label's next character is the
        // only one that can follow.
        AddChar(nextChars, endedInLabel->nextChar, added);
    } else {
        for (const Entry& e : node.entries) AddChar(nextChars, e.firstChar, added);
    }
    if (charsOnly) return true;

    for (const Entry& e : node.entries) {
        // A terminal entry starting with 0 is a name that ends exactly at this node. Its ids come
        // first, ahead of any sample.
        if (e.terminal && e.firstChar == 0 && !ReadPayload(node.offset + e.target, ids)) {
            return false;
        }
    }
    const size_t limit = static_cast<size_t>(enumLimit_);
    // With a limit of 50, a subtree of 40 ids is listed in full, while one of 400 gives only its
    // stored sample unless enumeration is forced.
    if (node.subtreeCount <= limit || forceEnumeration) return CollectSubtree(node, ids);
    if (ids.size() < limit && node.sampleBytes > 0) {
        BitReader reader(node.bytes.data() + node.sample, node.sampleBytes);
        IdSet sample;
        if (!sample.Read(reader)) return false;
        sample.Decode();
        for (int32_t id : sample.Values()) {
            const auto v = static_cast<uint32_t>(id);
            if (std::find(ids.begin(), ids.end(), v) == ids.end()) ids.push_back(v);
        }
    }
    return true;
}

// Walks the subtree with an explicit stack instead of recursion. The set merges ids already in the
// list with those found, so the result is free of duplicates and in ascending order.
bool NameIndex::CollectSubtree(const Node& node, std::vector<uint32_t>& ids) {
    std::set<uint32_t> found(ids.begin(), ids.end());
    // Damaged data may link nodes in a loop: each node is read once.
    std::set<uint64_t> seen = {node.offset};
    std::vector<uint64_t> work;
    std::vector<uint32_t> payload;
    auto visit = [&](const Node& n) {
        for (const Entry& e : n.entries) {
            const uint64_t target = n.offset + e.target;
            if (!e.terminal) {
                if (seen.insert(target).second) work.push_back(target);
                continue;
            }
            payload.clear();
            if (!ReadPayload(target, payload)) return false;
            found.insert(payload.begin(), payload.end());
        }
        return true;
    };
    if (!visit(node)) return false;
    Node current;
    while (!work.empty()) {
        const uint64_t offset = work.back();
        work.pop_back();
        // One unreadable node or payload fails the whole walk; ids is not replaced by a partial
        // list.
        if (!ReadNode(offset, current) || !visit(current)) return false;
    }
    ids.assign(found.begin(), found.end());
    return true;
}

int NameIndex::Lookup(std::string_view text, std::vector<uint32_t>* nextChars, uint32_t& count,
                      std::vector<uint32_t>& ids, bool& complete, uint32_t scale,
                      bool forceEnumeration, bool charsOnly) {
    ids.clear();
    complete = false;
    const size_t charsBefore = nextChars != nullptr ? nextChars->size() : 0;
    int added = 0;
    auto nothingFound = [&]() {
        // Drops only what this lookup added; characters the caller already had in the list stay.
        if (nextChars != nullptr) nextChars->resize(charsBefore);
        ids.clear();
        count = 0;
        complete = false;
        return 0;
    };
    if (Source() == nullptr || !Source()->IsOpen()) return nothingFound();

    if (compact_) {
        for (uint32_t i = 0; i < compactCount_; ++i) ids.push_back(compactFirst_ + i * scale);
        complete = true;
        return 0;
    }
    auto mapIds = [&]() {
        // With scale 10 and id base 1000, a stored 5 becomes 1050. This runs once, after the ids
        // are gathered, because duplicates are compared in stored form.
        for (uint32_t& id : ids) id = id * scale + idBase_;
    };
    if (nodeSize_ == 0) {
        if (payloadSize_ == 0 || !ReadPayload(root_, ids)) return nothingFound();
        count = static_cast<uint32_t>(ids.size());
        complete = true;
        mapIds();
        return 0;
    }
    if (charWidth_ != 1 && charWidth_ != 2) return nothingFound();

    std::string_view rest = text.substr(0, CharCount(text) * static_cast<size_t>(charWidth_));
    Node node;
    if (!ReadNode(root_, node)) return nothingFound();
    Match inLabel;
    bool endedInLabel = false;
    // Each round starts with the node reached and the text still unmatched. For "Be" against a
    // label "Ber", the child is read, the rest becomes empty, and the next round offers 'r'.
    for (;;) {
        if (rest.empty()) {
            count = node.subtreeCount;
            if (!EnumerateNode(node, endedInLabel ? &inLabel : nullptr, nextChars, added, ids,
                               forceEnumeration, charsOnly)) {
                return nothingFound();
            }
            break;
        }
        Match m;
        if (!FindInNode(node, rest, m)) return nothingFound();
        // Copied because m.entry points into node.entries, which ReadNode refills below.
        const Entry entry = *m.entry;
        const bool textLeft = m.textUnits < rest.size();
        if (entry.terminal) {
            // The name ends inside the text, or the text leaves the label.
            if (textLeft) return nothingFound();
            if (m.labelLeft) AddChar(nextChars, m.nextChar, added);
            if (!ReadPayload(node.offset + entry.target, ids)) return nothingFound();
            // Counted before charsOnly drops the ids, so the caller still learns how many there
            // are.
            count = static_cast<uint32_t>(ids.size());
            if (charsOnly) ids.clear();
            complete = true;
            break;
        }
        // A text that differs from a label after its first character begins
        // no name below it.
        if (textLeft && m.labelLeft) return nothingFound();
        endedInLabel = m.labelLeft;
        inLabel = m;
        // The saved match outlives the node it came from, so its pointer is cleared; only nextChar
        // is used afterwards.
        inLabel.entry = nullptr;
        if (!ReadNode(node.offset + entry.target, node)) return nothingFound();
        // A match covers at least one character, so the text shrinks each round and the loop ends
        // even if a node links to itself.
        rest.remove_prefix(m.textUnits);
    }
    mapIds();
    return added;
}
