// Writes name indexes as NameIndex reads them: the full form with its tree of
// nodes and id payloads, the compact form and the single-payload form.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class NameIndexWriter {
public:
    // charWidth 1: names are UTF-8 bytes; 2: UTF-16LE units (see Utf16LeUnits).
    NameIndexWriter(int charWidth, uint8_t enumLimit, uint32_t idBase);

    // Adds one id under a name (in units of the char width, without a 0 unit).
    void Add(std::string_view name, int32_t id);

    // The index: 14-byte header, then the root node, each node followed by
    // the payloads of its name ends and then by its child nodes. Targets are
    // relative to their node, in 2 bytes where they fit and 4 otherwise.
    // Nodes whose subtree holds more ids than the enumeration limit carry the
    // first `enumLimit` of them as a sample.
    std::vector<uint8_t> Build() const;

private:
    int charWidth_;
    uint8_t enumLimit_;
    uint32_t idBase_;
    std::map<std::string, std::set<int32_t>> names_;
};

// The compact form for the ids first + i × scale, i < count, padded with zero
// bytes to the 14 bytes a reader takes for a header.
std::vector<uint8_t> BuildCompactNameIndex(uint32_t firstId, uint8_t count);

// An index without a tree: the header and one payload with all ids.
std::vector<uint8_t> BuildSinglePayloadNameIndex(std::vector<int32_t> ids, int charWidth,
                                                 uint32_t idBase);

// UTF-16 text as the little-endian units the 2-byte indexes store.
std::string Utf16LeUnits(std::u16string_view text);
