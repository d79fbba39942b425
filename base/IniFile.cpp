/*
 * Turns configuration text into a map of entries and a list of section names. Load opens the file
 * and hands it to Parse, which picks a line reader by the detected encoding and passes its lines
 * to ParseLine. The last name in sections_ is the current section, so lines must be parsed in file
 * order.
 */
#include "base/IniFile.h"

#include <memory>

#include "base/FileStream.h"
#include "base/LineReader.h"
#include "base/TextEncoding.h"
#include "base/TextEncodingInfo.h"

namespace {

constexpr char kWhite[] = "\r\n\t ";
// The size of a chunk, not a limit on lines: the reader joins chunks until it meets a break.
constexpr int32_t kLineCapacity = 100;

}  // namespace

IniFile::IniFile(bool caseSensitive) : caseSensitive_(caseSensitive) {}

int IniFile::Load(const char* path) {
    if (path == nullptr) return kNoPath;
    FileStream stream(path, false);
    if (!stream.IsOpen()) return kCannotOpen;
    return Parse(stream);
}

int IniFile::Parse(Stream& stream) {
    sections_.clear();
    entries_.clear();
    TextEncodingInfo info;
    DetectTextEncoding(info, stream, false);
    std::unique_ptr<LineReader> reader;
    switch (info.markKind) {
        case kMarkUtf16Le:
        case kMarkUtf16Be:
            reader = std::make_unique<Utf16LineReader>(&stream, kLineCapacity);
            reader->SetSwapBytes(info.markKind == kMarkUtf16Be);
            break;
        case kMarkUtf32Le:
        case kMarkUtf32Be:
            // Sections and entries were emptied above, so a refused text leaves nothing of an
            // earlier one.
            return kUtf32Text;
        default:
            reader = std::make_unique<ByteLineReader>(&stream, kLineCapacity);
            break;
    }
    std::string line;
    while (!reader->IsAtEnd() && reader->ReadLine(line) == 0) ParseLine(line);
    return kOk;
}

void IniFile::ParseLine(const std::string& line) {
    const size_t pos = line.find_first_not_of(kWhite);
    if (pos == std::string::npos || line[pos] == ';') return;
    const size_t last = line.find_last_not_of(kWhite);
    // Searching after pos keeps a leading "=" in the key: "=a=b" gives key "=a" and value "b". A
    // line "[x=y]" counts as an entry, not as a section.
    const size_t eq = line.find('=', pos + 1);
    if (eq == std::string::npos) {
        // A section line: the name is what stands between the brackets, as it
        // stands.
        const size_t open = line.find('[');
        const size_t close = line.find(']');
        if (open == std::string::npos || close == std::string::npos || open + 1 >= close) return;
        std::string name = line.substr(open + 1, close - open - 1);
        sections_.push_back(caseSensitive_ ? std::move(name) : ToLowerUtf8(name));
        return;
    }
    if (last < eq) return;
    if (sections_.empty()) sections_.emplace_back();
    // Blanks between the key and "=" and after "=" belong to key and value.
    std::string key = line.substr(pos, eq - pos);
    if (!caseSensitive_) key = ToLowerUtf8(key);
    // For "  key = v  ", pos is 2, eq 6 and last 8, which gives "key " and " v". try_emplace
    // leaves a key that is already there untouched.
    entries_.try_emplace(std::move(key),
                         IniEntry{line.substr(eq + 1, last - eq), sections_.back()});
}

const IniEntry* IniFile::Find(const std::string& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

std::string IniFile::GetValue(const std::string& key, const std::string& fallback) const {
    const IniEntry* entry = Find(key);
    return entry ? entry->value : fallback;
}
