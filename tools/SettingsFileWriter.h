// Writes settings files ("default.opt", "trovika.opt") for tests: sections and
// "name=value" lines in the store's layout, or any raw line, in every
// encoding the reader accepts and in the ones it refuses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class SettingsFileEncoding {
    kUtf8WithMark,     // EF BB BF, as the store writes
    kUtf8,             // no mark
    kUtf16LeWithMark,  // FF FE
    kUtf16Le,          // no mark
    kUtf16BeWithMark,  // FE FF (refused)
    kUtf32LeWithMark,  // FF FE 00 00 (refused)
    kUtf32BeWithMark,  // 00 00 FE FF (refused)
};

class SettingsFileWriter {
public:
    // Starts a section: "[name]"; the section before it ends with an empty
    // line, as the store writes it.
    SettingsFileWriter& Section(std::string_view name);
    // "name=value".
    SettingsFileWriter& Key(std::string_view name, std::string_view value);
    // A line exactly as given (no line end of its own).
    SettingsFileWriter& Line(std::string_view line);

    // The UTF-8 text, every line ended by `lineEnd`, the last section closed
    // by an empty line.
    std::string Text(std::string_view lineEnd = "\r\n") const;
    // The file's bytes.
    std::string Bytes(SettingsFileEncoding encoding, std::string_view lineEnd = "\r\n") const;

    // Encodes UTF-8 text with the mark and byte order of `encoding`.
    static std::string Encode(std::string_view text, SettingsFileEncoding encoding);

private:
    std::vector<std::string> lines_;
    bool inSection_ = false;
};
