#include "base/TextPackage.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace {

bool InsideFile(uint64_t offset, uint64_t length, uint64_t fileSize) {
    return offset <= fileSize && length <= fileSize - offset && length <= INT32_MAX;
}

// A zero-terminated text of a 16-byte header field; a field without a zero
// ends with the field.
std::string HeaderText(const uint8_t* header, size_t offset) {
    if (header == nullptr) return {};
    const char* text = reinterpret_cast<const char*>(header + offset);
    return std::string(text, strnlen(text, 16));
}

}  // namespace

TextPackage::~TextPackage() { file_.Close(); }

void TextPackage::Reset() {
    index_.clear();
    ids_.clear();
}

uint8_t* TextPackage::Open(const char* path) {
    Reset();
    if (path == nullptr || file_.Open(path, File::kModeRead) != File::kOk) return nullptr;
    auto* header = new uint8_t[kHeaderSize];
    const bool complete = file_.Read(header, kHeaderSize) == static_cast<int>(kHeaderSize);
    if (!complete || LoadIndex(header) != 0) {
        Reset();
        file_.Close();
        delete[] header;
        return nullptr;
    }
    return header;
}

int TextPackage::LoadIndex(const uint8_t* header) {
    if (std::memcmp(header, "TXTP", 4) != 0) return -1;
    const uint32_t offset = ReadLe32(header + 64);
    const uint32_t size = ReadLe32(header + 68);
    if (offset <= 4 || size == 0) return -2;
    const uint32_t count = size / kEntrySize;
    const uint64_t fileSize = file_.GetSize();
    if (!InsideFile(offset, uint64_t{count} * kEntrySize, fileSize)) return -2;
    std::vector<uint8_t> raw(size_t{count} * kEntrySize);
    if (count > 0 &&
        (file_.Seek(offset, 0) != File::kOk ||
         file_.Read(raw.data(), static_cast<int>(raw.size())) != static_cast<int>(raw.size()))) {
        return -2;
    }
    index_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + size_t{i} * kEntrySize;
        Entry& e = index_[i];
        e.id = ReadLe32(p);
        e.offset = ReadLe32(p + 4);
        e.length = ReadLe32(p + 8);
        if (!InsideFile(e.offset, e.length, fileSize)) return -2;
        ids_.try_emplace(e.id, i);
    }
    return 0;
}

int TextPackage::Close(uint8_t* header) {
    Reset();
    file_.Close();
    delete[] header;
    return 0;
}

std::string TextPackage::LanguageCode(const uint8_t* header) { return HeaderText(header, 16); }

std::string TextPackage::LanguageName(const uint8_t* header) { return HeaderText(header, 32); }

std::string TextPackage::GetText(uint32_t id, const uint8_t* header) {
    if (header == nullptr) return {};
    const auto it = ids_.find(id);
    if (it == ids_.end()) return {};
    const Entry& e = index_[it->second];
    if (file_.Seek(e.offset, 0) != File::kOk) return {};
    std::string text(e.length, '\0');
    if (e.length > 0 &&
        file_.Read(text.data(), static_cast<int>(e.length)) != static_cast<int>(e.length)) {
        return {};
    }
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}
