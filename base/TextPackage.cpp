/*
 * Opening a package loads its whole entry table into memory, while the texts stay in the file. A
 * lookup goes from the identifier through ids_ to a position in index_, then seeks and reads that
 * entry's bytes. The header block serves the language fields and must go back to Close, which
 * frees it; the destructor only closes the file.
 */
#include "base/TextPackage.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "base/HeaderTableFile.h"

namespace {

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
    uint8_t* header =
        OpenWithHeader(file_, path, kHeaderSize, [this](const uint8_t* h) { return LoadIndex(h); });
    // LoadIndex can fail after storing some entries, so a refused package is cleared again.
    if (header == nullptr) Reset();
    return header;
}

int TextPackage::LoadIndex(const uint8_t* header) {
    std::vector<uint8_t> raw;
    const int table = ReadEntryTable(file_, header, "TXTP", 64, kEntrySize, raw);
    if (table != 0) return table;
    const uint32_t count = static_cast<uint32_t>(raw.size() / kEntrySize);
    const uint64_t fileSize = file_.GetSize();
    index_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + size_t{i} * kEntrySize;
        Entry& e = index_[i];
        e.id = ReadLe32(p);
        e.offset = ReadLe32(p + 4);
        e.length = ReadLe32(p + 8);
        if (!InsideFile(e.offset, e.length, fileSize)) return -2;
        // For a duplicate identifier the first entry wins: if entries 0 and 3 share one, GetText
        // reads entry 0, though index_ keeps both.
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
    // The stored length may include zero padding: six bytes holding "Open" and two zeros become
    // four.
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}
