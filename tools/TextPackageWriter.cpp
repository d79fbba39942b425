/*
 * Collects texts in memory and lays them out as one package: Build makes the fixed header fields
 * and leaves the placing of texts and index to BuildHeaderTableFile, and Save writes the result.
 */
#include "tools/TextPackageWriter.h"

#include "base/ByteOrder.h"
#include "base/File.h"
#include "tools/HeaderTableWriter.h"

TextPackageWriter::TextPackageWriter(std::string_view languageCode, std::string_view languageName)
    : code_(languageCode.substr(0, 15)), name_(languageName.substr(0, 15)) {}

void TextPackageWriter::Add(uint32_t id, std::string_view text) {
    texts_.emplace_back(id, std::string(text));
}

std::vector<uint8_t> TextPackageWriter::Build() const {
    std::vector<uint8_t> header = {'T', 'X', 'T', 'P'};
    // The code starts at byte 16 and the name at 32. As both are cut to 15 bytes, the zero fill
    // leaves at least one zero after each.
    header.resize(16, 0);
    header.insert(header.end(), code_.begin(), code_.end());
    header.resize(32, 0);
    header.insert(header.end(), name_.begin(), name_.end());
    header.resize(64, 0);
    std::vector<std::string_view> bodies;
    // The views borrow from texts_, so t must stay a reference; a copy would leave them dangling.
    for (const auto& t : texts_) bodies.push_back(t.second);
    return BuildHeaderTableFile(std::move(header), bodies, 12,
                                [&](std::vector<uint8_t>& out, size_t i, uint32_t offset) {
                                    AppendLe32(out, texts_[i].first);
                                    AppendLe32(out, offset);
                                    AppendLe32(out, static_cast<uint32_t>(texts_[i].second.size()));
                                });
}

int TextPackageWriter::Save(const std::string& devicePath) const {
    const std::vector<uint8_t> bytes = Build();
    return WriteWholeFile(devicePath, bytes.data(), bytes.size());
}
