// Reader of "TXTP" text packages: the UI texts of one language, looked up by
// numeric identifier. The file stays open and texts are read on demand.
// Every offset and length in the file is checked against the file's size
// when it is opened; a package that points outside itself is refused.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/File.h"

class TextPackage {
public:
    static constexpr uint32_t kHeaderSize = 72;
    static constexpr uint32_t kEntrySize = 12;

    struct Entry {
        uint32_t id = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    TextPackage() = default;
    ~TextPackage();
    TextPackage(const TextPackage&) = delete;
    TextPackage& operator=(const TextPackage&) = delete;

    // Opens the package at the UTF-8 device path and loads its index. The
    // 72-byte header block, which the caller owns and hands back to Close
    // and to every lookup; null when the file cannot be opened, is not a
    // text package or points outside itself.
    uint8_t* Open(const char* path);
    // Closes the file and frees the header block; 0.
    int Close(uint8_t* header);

    // The language code (the UI-language setting's value, e.g. en_GB) and
    // the language's name; empty for a null block.
    static std::string LanguageCode(const uint8_t* header);
    static std::string LanguageName(const uint8_t* header);

    // The text of an identifier, up to its first zero byte; empty when the
    // block is null, the identifier unknown or the read fails.
    std::string GetText(uint32_t id, const uint8_t* header);

    const std::vector<Entry>& Index() const { return index_; }

private:
    void Reset();
    // 0, -1 (not a text package) or -2 (bad index fields or an index or a
    // text outside the file).
    int LoadIndex(const uint8_t* header);

    File file_;
    std::vector<Entry> index_;
    std::map<uint32_t, size_t> ids_;
};
