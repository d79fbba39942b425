// Writes "TXTP" text packages as TextPackage reads them: the 72-byte header
// with the language code and name, the texts (UTF-8, no terminator) in the
// order added, then the index of 12-byte entries. A package needs one text at
// least: an index size of 0 is refused by the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextPackageWriter {
public:
    // Code and name take at most 15 bytes each.
    TextPackageWriter(std::string_view languageCode, std::string_view languageName);

    // Adds a text; an identifier may occur twice (the reader takes the first).
    void Add(uint32_t id, std::string_view text);

    std::vector<uint8_t> Build() const;
    // Writes the package to a device path; 0 or the File status.
    int Save(const std::string& devicePath) const;

private:
    std::string code_, name_;
    std::vector<std::pair<uint32_t, std::string>> texts_;
};
