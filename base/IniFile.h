// Reader of small configuration texts made of "[section]" lines and
// "key=value" lines, in UTF-8, 8-bit or UTF-16 text. Keys are unique over the
// whole file: the first occurrence of a key wins, whatever its section.
#pragma once

#include <map>
#include <string>
#include <vector>

class Stream;

struct IniEntry {
    std::string value;
    // The section the value stood in; empty for keys before any section.
    std::string section;
};

class IniFile {
public:
    static constexpr int kOk = 0;
    static constexpr int kNoPath = 1;
    static constexpr int kCannotOpen = 2;
    static constexpr int kUtf32Text = 4;

    // A case-insensitive file lower-cases section names and keys as it
    // reads them; look keys up in lower case then.
    explicit IniFile(bool caseSensitive);

    // Reads the file at the UTF-8 device path. A missing path or a file that
    // cannot be opened keeps what was read before.
    int Load(const char* path);
    // Reads any open stream from its start: kOk, or kUtf32Text (nothing read).
    int Parse(Stream& stream);

    // The entry of a key, null when the file has none.
    const IniEntry* Find(const std::string& key) const;
    // The value of a key, or `fallback` when the file has none.
    std::string GetValue(const std::string& key, const std::string& fallback = "") const;

    bool IsCaseSensitive() const { return caseSensitive_; }
    // Section names in the order met.
    const std::vector<std::string>& Sections() const { return sections_; }
    const std::map<std::string, IniEntry>& Entries() const { return entries_; }

private:
    void ParseLine(const std::string& line);

    bool caseSensitive_;
    std::vector<std::string> sections_;
    std::map<std::string, IniEntry> entries_;
};
