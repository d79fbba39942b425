#include "tools/NameIndexWriter.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "base/ByteOrder.h"
#include "tools/IdSetWriter.h"

namespace {

constexpr size_t kHeaderSize = 14;

struct Char {
    uint32_t code;
    std::string units;
};

using Chars = std::vector<Char>;

Chars SplitChars(std::string_view name, int width) {
    Chars chars;
    size_t i = 0;
    while (i < name.size()) {
        size_t n = static_cast<size_t>(width);
        uint32_t code = 0;
        if (width == 2) {
            if (i + 1 >= name.size()) throw std::invalid_argument("odd UTF-16 name");
            code = static_cast<uint8_t>(name[i]) | (static_cast<uint8_t>(name[i + 1]) << 8);
        } else {
            const auto lead = static_cast<uint8_t>(name[i]);
            const int ones = std::countl_one(lead);
            n = ones == 0 ? 1 : static_cast<size_t>(ones);
            if (ones == 1 || i + n > name.size()) throw std::invalid_argument("bad UTF-8 name");
            code = lead & (0x7Fu >> ones);
            for (size_t k = 1; k < n; ++k) code = (code << 6) | (name[i + k] & 0x3F);
        }
        if (code == 0) throw std::invalid_argument("a name may not hold the character 0");
        chars.push_back({code, std::string(name.substr(i, n))});
        i += n;
    }
    return chars;
}

Chars Slice(const Chars& chars, size_t from, size_t to) {
    return Chars(chars.begin() + static_cast<std::ptrdiff_t>(from),
                 chars.begin() + static_cast<std::ptrdiff_t>(to));
}

struct Item {
    Chars suffix;  // ends with the character 0
    const std::set<int32_t>* ids;
};

struct WNode;

struct WEntry {
    uint8_t m = 0;
    std::string label;
    bool terminal = false;
    std::set<int32_t> ids;  // name end: the ids of its names
    std::vector<uint8_t> payload;
    std::unique_ptr<WNode> child;
    bool wide = false;  // target in 4 bytes
    uint64_t target = 0;
};

struct WNode {
    std::vector<WEntry> entries;
    std::set<int32_t> ids;  // all ids of the subtree
    std::vector<uint8_t> sample;
    uint64_t pos = 0;
};

class TreeBuilder {
public:
    TreeBuilder(int width, uint8_t enumLimit)
        : width_(static_cast<size_t>(width)), enumLimit_(enumLimit) {}

    // Items sorted by their character codes; entries come out in the order of
    // their first character.
    std::unique_ptr<WNode> Build(const std::vector<Item>& items) {
        auto node = std::make_unique<WNode>();
        size_t i = 0;
        while (i < items.size()) {
            size_t j = i + 1;
            while (j < items.size() && items[j].suffix[0].code == items[i].suffix[0].code) ++j;
            if (j - i == 1) {
                node->entries.push_back(Leaf(items[i].suffix, *items[i].ids));
            } else {
                // Distinct names differ before their closing 0, so the common
                // part never holds it.
                size_t common = 1;
                for (bool same = true; same; common += same ? 1 : 0) {
                    for (size_t k = i + 1; k < j && same; ++k) {
                        same = items[k].suffix[common].code == items[i].suffix[common].code;
                    }
                }
                std::vector<Item> rest;
                for (size_t k = i; k < j; ++k) {
                    rest.push_back(
                        {Slice(items[k].suffix, common, items[k].suffix.size()), items[k].ids});
                }
                node->entries.push_back(Inner(Slice(items[i].suffix, 0, common), Build(rest)));
            }
            i = j;
        }
        Finish(*node);
        return node;
    }

private:
    // Characters of a label that fit a length byte.
    size_t FittingChars(const Chars& label) const {
        size_t units = 0, n = 0;
        while (n < label.size() && units + label[n].units.size() / width_ <= 255) {
            units += label[n].units.size() / width_;
            ++n;
        }
        return n;
    }

    static std::string Join(const Chars& chars) {
        std::string s;
        for (const Char& c : chars) s += c.units;
        return s;
    }

    // Wraps an entry in a node of its own, for labels split into a chain.
    std::unique_ptr<WNode> Single(WEntry entry) {
        auto node = std::make_unique<WNode>();
        node->entries.push_back(std::move(entry));
        Finish(*node);
        return node;
    }

    WEntry Leaf(const Chars& label, const std::set<int32_t>& ids) {
        const size_t fit = FittingChars(label);
        if (fit < label.size()) {
            return Inner(Slice(label, 0, fit), Single(Leaf(Slice(label, fit, label.size()), ids)));
        }
        WEntry e;
        e.terminal = true;
        e.label = Join(label);
        // A name ending right here takes the short form: length 0, one character.
        e.m = label.size() == 1 ? 0 : static_cast<uint8_t>(e.label.size() / width_);
        e.ids = ids;
        e.payload = WriteIdSetStream(std::vector<int32_t>(ids.begin(), ids.end()));
        return e;
    }

    WEntry Inner(const Chars& label, std::unique_ptr<WNode> child) {
        const size_t fit = FittingChars(label);
        if (fit < label.size()) {
            return Inner(Slice(label, 0, fit),
                         Single(Inner(Slice(label, fit, label.size()), std::move(child))));
        }
        WEntry e;
        e.label = Join(label);
        e.m = static_cast<uint8_t>(e.label.size() / width_);
        e.child = std::move(child);
        return e;
    }

    void Finish(WNode& node) const {
        for (const WEntry& e : node.entries) {
            const std::set<int32_t>& ids = e.child ? e.child->ids : e.ids;
            node.ids.insert(ids.begin(), ids.end());
        }
        if (enumLimit_ > 0 && node.ids.size() > enumLimit_) {
            node.sample = WriteIdSetStream(
                std::vector<int32_t>(node.ids.begin(), std::next(node.ids.begin(), enumLimit_)));
        }
    }

    size_t width_;
    uint8_t enumLimit_;
};

void PutShortCount(std::vector<uint8_t>& out, size_t n) {
    if (n > 0x7FFF) throw std::length_error("count does not fit 15 bits");
    if (n > 0x7F) out.push_back(static_cast<uint8_t>(0x80 | (n >> 8)));
    out.push_back(static_cast<uint8_t>(n));
}

class Layout {
public:
    explicit Layout(WNode& root) : root_(root) {}

    // Places every node and payload; widens targets that do not fit 2 bytes
    // until nothing moves any more (widening only pushes things further).
    void Place() {
        for (bool changed = true; changed;) {
            end_ = kHeaderSize;
            nodeSize_ = payloadSize_ = 0;
            PlaceNode(root_);
            changed = Widen(root_);
        }
    }

    std::vector<uint8_t> Write(int width, uint8_t enumLimit, uint32_t idBase) const {
        std::vector<uint8_t> out;
        out.push_back(static_cast<uint8_t>(width));
        out.push_back(enumLimit);
        AppendLe32(out, static_cast<uint32_t>(nodeSize_));
        AppendLe32(out, static_cast<uint32_t>(payloadSize_));
        AppendLe32(out, idBase);
        WriteNode(root_, out);
        return out;
    }

private:
    static size_t NodeBytes(const WNode& node) {
        std::vector<uint8_t> bytes;
        SerializeNode(node, bytes);
        return bytes.size();
    }

    static void SerializeNode(const WNode& node, std::vector<uint8_t>& out) {
        PutShortCount(out, node.entries.size());
        const size_t count = std::min<size_t>(node.ids.size(), 0xFFFF);
        out.push_back(static_cast<uint8_t>(count));
        out.push_back(static_cast<uint8_t>(count >> 8));
        PutShortCount(out, node.sample.size());
        out.insert(out.end(), node.sample.begin(), node.sample.end());
        for (const WEntry& e : node.entries) {
            out.push_back(e.m);
            out.insert(out.end(), e.label.begin(), e.label.end());
            const uint64_t d = e.target - node.pos;
            if (e.wide) {
                out.push_back(static_cast<uint8_t>(d >> 16));
                out.push_back(static_cast<uint8_t>(0x80 | (d >> 24)));
                out.push_back(static_cast<uint8_t>(d));
                out.push_back(static_cast<uint8_t>(d >> 8));
            } else {
                out.push_back(static_cast<uint8_t>(d));
                out.push_back(static_cast<uint8_t>(d >> 8));
            }
        }
    }

    void PlaceNode(WNode& node) {
        node.pos = end_;
        const size_t bytes = NodeBytes(node);
        nodeSize_ = std::max(nodeSize_, bytes);
        end_ += bytes;
        for (WEntry& e : node.entries) {
            if (!e.terminal) continue;
            e.target = end_;
            end_ += e.payload.size();
            payloadSize_ = std::max(payloadSize_, e.payload.size());
        }
        for (WEntry& e : node.entries) {
            if (e.terminal) continue;
            e.target = end_;
            PlaceNode(*e.child);
        }
    }

    static bool Widen(WNode& node) {
        bool changed = false;
        for (WEntry& e : node.entries) {
            const uint64_t d = e.target - node.pos;
            if (d > 0x7FFFFFFF) throw std::length_error("index too large");
            if (!e.wide && d > 0x7FFF) e.wide = changed = true;
            if (e.child && Widen(*e.child)) changed = true;
        }
        return changed;
    }

    static void WriteNode(const WNode& node, std::vector<uint8_t>& out) {
        SerializeNode(node, out);
        for (const WEntry& e : node.entries) {
            if (e.terminal) out.insert(out.end(), e.payload.begin(), e.payload.end());
        }
        for (const WEntry& e : node.entries) {
            if (!e.terminal) WriteNode(*e.child, out);
        }
    }

    WNode& root_;
    uint64_t end_ = 0;
    size_t nodeSize_ = 0;
    size_t payloadSize_ = 0;
};

}  // namespace

NameIndexWriter::NameIndexWriter(int charWidth, uint8_t enumLimit, uint32_t idBase)
    : charWidth_(charWidth), enumLimit_(enumLimit), idBase_(idBase) {
    if (charWidth != 1 && charWidth != 2) throw std::invalid_argument("char width is 1 or 2");
}

void NameIndexWriter::Add(std::string_view name, int32_t id) {
    if (name.empty()) throw std::invalid_argument("empty name");
    SplitChars(name, charWidth_);  // validates
    names_[std::string(name)].insert(id);
}

std::vector<uint8_t> NameIndexWriter::Build() const {
    std::vector<Item> items;
    for (const auto& [name, ids] : names_) {
        Chars chars = SplitChars(name, charWidth_);
        chars.push_back({0, std::string(static_cast<size_t>(charWidth_), '\0')});
        items.push_back({std::move(chars), &ids});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return std::lexicographical_compare(
            a.suffix.begin(), a.suffix.end(), b.suffix.begin(), b.suffix.end(),
            [](const Char& x, const Char& y) { return x.code < y.code; });
    });
    TreeBuilder builder(charWidth_, enumLimit_);
    std::unique_ptr<WNode> root = builder.Build(items);
    Layout layout(*root);
    layout.Place();
    return layout.Write(charWidth_, enumLimit_, idBase_);
}

std::vector<uint8_t> BuildCompactNameIndex(uint32_t firstId, uint8_t count) {
    if (firstId > 0x7FFFFFFF) throw std::invalid_argument("first id needs 31 bits");
    std::vector<uint8_t> out = {
        static_cast<uint8_t>(0x80 | (firstId >> 24)), static_cast<uint8_t>(firstId >> 16),
        static_cast<uint8_t>(firstId >> 8), static_cast<uint8_t>(firstId), count};
    out.resize(kHeaderSize, 0);
    return out;
}

std::vector<uint8_t> BuildSinglePayloadNameIndex(std::vector<int32_t> ids, int charWidth,
                                                 uint32_t idBase) {
    const std::vector<uint8_t> payload = WriteIdSetStream(std::move(ids));
    std::vector<uint8_t> out = {static_cast<uint8_t>(charWidth), 0};
    AppendLe32(out, 0);
    AppendLe32(out, static_cast<uint32_t>(payload.size()));
    AppendLe32(out, idBase);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::string Utf16LeUnits(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}
