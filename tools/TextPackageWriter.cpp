#include "tools/TextPackageWriter.h"

#include "base/ByteOrder.h"
#include "tools/PackArchiveWriter.h"

TextPackageWriter::TextPackageWriter(std::string_view languageCode, std::string_view languageName)
    : code_(languageCode.substr(0, 15)), name_(languageName.substr(0, 15)) {}

void TextPackageWriter::Add(uint32_t id, std::string_view text) {
    texts_.emplace_back(id, std::string(text));
}

std::vector<uint8_t> TextPackageWriter::Build() const {
    std::vector<uint8_t> out = {'T', 'X', 'T', 'P'};
    out.resize(16, 0);
    out.insert(out.end(), code_.begin(), code_.end());
    out.resize(32, 0);
    out.insert(out.end(), name_.begin(), name_.end());
    out.resize(64, 0);
    size_t offset = 72;
    for (const auto& t : texts_) offset += t.second.size();
    AppendLe32(out, static_cast<uint32_t>(offset));
    AppendLe32(out, static_cast<uint32_t>(texts_.size() * 12));
    std::vector<uint32_t> offsets;
    for (const auto& t : texts_) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), t.second.begin(), t.second.end());
    }
    for (size_t i = 0; i < texts_.size(); ++i) {
        AppendLe32(out, texts_[i].first);
        AppendLe32(out, offsets[i]);
        AppendLe32(out, static_cast<uint32_t>(texts_[i].second.size()));
    }
    return out;
}

int TextPackageWriter::Save(const std::string& devicePath) const {
    return SaveBytes(devicePath, Build());
}
