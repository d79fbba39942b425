#include "base/SettingsStore.h"

#include <algorithm>
#include <cstdlib>

#include "base/File.h"
#include "base/NumberText.h"
#include "base/Path.h"
#include "base/ReplacingSave.h"
#include "base/SystemQueries.h"
#include "base/TextEncoding.h"
#include "platform/clock.h"

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kDamagedSuffix[] = ".bad";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A section line is a bracketed name alone on the line, as the writer writes
// it; blanks around it are allowed. A value that holds brackets is never one.
bool ParseSectionLine(std::string_view line, std::string_view& name) {
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    size_t last = line.size();
    while (last > first && (IsBlank(line[last - 1]) || IsLineEnd(line[last - 1]))) --last;
    if (last - first < 2 || line[first] != '[' || line[last - 1] != ']') return false;
    name = line.substr(first + 1, last - first - 2);
    return true;
}

// "name=value": blanks before the name are skipped; blanks before the "="
// stay part of the name and blanks after it part of the value; CR, LF and
// blanks at the end are dropped.
bool ParseKeyLine(std::string_view line, std::string_view& name, std::string_view& value) {
    size_t s = 0;
    while (s < line.size() && IsBlank(line[s])) ++s;
    if (s == line.size()) return false;
    size_t end = line.size();
    while (end > s && (IsBlank(line[end - 1]) || IsLineEnd(line[end - 1]))) --end;
    const size_t q = line.find('=');
    if (q == std::string_view::npos || q <= s || end <= q) return false;
    name = line.substr(s, q - s);
    value = line.substr(q + 1, end - q - 1);
    return true;
}

enum class Encoding { kUtf8, kUtf16, kRefused };

Encoding DetectEncoding(const std::string& bytes, size_t& textStart) {
    // Bytes past the end read as zero, as in a zero-filled buffer.
    const auto at = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0; };
    textStart = 0;
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        textStart = 3;
        return Encoding::kUtf8;
    }
    if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) return Encoding::kRefused;
    if (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) return Encoding::kRefused;
    if (at(0) == 0xFF && at(1) == 0xFE) {
        textStart = 2;
        return Encoding::kUtf16;
    }
    if (at(0) == 0xFE && at(1) == 0xFF) return Encoding::kRefused;
    // No mark: UTF-16 little-endian text has its zero high bytes at odd
    // offsets; zeros mostly at even offsets mean big-endian.
    size_t evenZeros = 0, oddZeros = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0) ++(i % 2 == 0 ? evenZeros : oddZeros);
    }
    if (evenZeros > oddZeros) return Encoding::kRefused;
    return oddZeros >= 2 ? Encoding::kUtf16 : Encoding::kUtf8;
}

// One value per line: a line feed inside a value would end the record early
// and let the rest be read as other keys or sections. Nothing else needs
// changing, so every value the reader produces is written back as it is.
void AppendValue(std::string& text, const std::string& value) {
    for (char c : value) text += c == '\n' ? ' ' : c;
}

}  // namespace

SettingsStore::SettingsStore(const std::string& userFilePath, const std::string& defaultFilePath,
                             const SettingsTables& tables, FileUse use)
    : userFilePath_(userFilePath), defaultFilePath_(defaultFilePath), use_(use), tables_(tables) {
    SelectDeviceDefaults();
    Load();
}

SettingsStore::~SettingsStore() { SettingsStore::Save(true); }

void SettingsStore::SelectDeviceDefaults() {
    deviceDefaults_ = FindDeviceDefaults(GetOemInfo(), tables_.devices);
}

bool SettingsStore::Load() {
    ApplyDefaults();
    ReadFile(defaultFilePath_);
    NotifyReloaded();
    sectionLines_ = -1;
    cutShort_ = false;
    setAsidePath_.clear();
    const bool read = ReadFile(userFilePath_);
    const bool damaged = !read || sectionLines_ == 0;
    if (!IsReadOnly() && (damaged || cutShort_) && PathExists(userFilePath_) &&
        SetFileAside(userFilePath_, kDamagedSuffix, &setAsidePath_) && !damaged) {
        Save(true);
    }
    return read;
}

void SettingsStore::ApplyDefaults() {
    for (const SettingDefault* row = tables_.builtIns; row->section != 0; ++row) {
        if (row->value == nullptr) continue;  // a name without a built-in default
        if (ApplyDeviceDefault(row->section, row->key)) continue;
        Copy(*row);
        // The GPS clock's zone starts as the host's standard time (the
        // summer hour is added by the clock's own rule), so that a device
        // without a stored zone shows local times, not those of Greenwich.
        if (row->section == SettingSection::ZoneTime &&
            (row->key == SettingKey::ZoneTimeDiffHour ||
             row->key == SettingKey::ZoneTimeDiffMinute)) {
            const platform::TimeZoneInfo zone = platform::GetHostTimeZone();
            const int32_t east = -(zone.biasMin + zone.standardBiasMin);
            const int32_t value =
                row->key == SettingKey::ZoneTimeDiffHour ? east / 60 : std::abs(east) % 60;
            Record(row->section, row->key).value = std::to_string(value);
        }
    }
}

bool SettingsStore::ApplyDeviceDefault(int32_t section, int32_t key) {
    if (deviceDefaults_ == nullptr) return false;
    for (const SettingDefault* row = deviceDefaults_; row->section != 0; ++row) {
        if (row->section == section && row->key == key) {
            Copy(*row);
            return true;
        }
    }
    return false;
}

void SettingsStore::Copy(const SettingDefault& row) {
    SettingRecord& r = Record(row.section, row.key);
    r.name = row.name;
    r.value = row.value != nullptr ? row.value : "";
    r.persist = row.persist;
}

bool SettingsStore::ReadFile(const std::string& path) {
    File file;
    if (file.Open(path, File::kModeRead) != File::kOk) {
        dirty_ = false;  // a missing file is not an error
        return true;
    }
    const size_t size = file.GetSize();
    if (size < kMinSettingsFileSize || size > kMaxSettingsFileSize) return false;
    std::string bytes(size, '\0');
    if (file.Read(bytes.data(), static_cast<int>(size)) != static_cast<int>(size)) return false;
    file.Close();
    if (!Parse(bytes)) return false;
    dirty_ = false;
    return true;
}

bool SettingsStore::Parse(const std::string& bytes) {
    size_t start = 0;
    const Encoding encoding = DetectEncoding(bytes, start);
    if (encoding == Encoding::kRefused) return false;

    std::vector<std::string> lines;
    if (encoding == Encoding::kUtf16) {
        // An odd last byte reads with a zero high byte, as in a zero-filled
        // buffer.
        std::string body = bytes.substr(start);
        if (body.size() % 2 != 0) body += '\0';
        const std::u16string text = Utf16BytesToWide(body);
        size_t from = 0;
        while (from < text.size()) {
            const size_t lf = text.find(u'\n', from);
            const size_t end = lf == std::u16string::npos ? text.size() : lf + 1;
            lines.push_back(WideToUtf8(std::u16string_view(text).substr(from, end - from)));
            from = end;
        }
    } else {
        size_t from = start;
        while (from < bytes.size()) {
            size_t lf = bytes.find('\n', from);
            const size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
            lines.push_back(bytes.substr(from, end - from));
            from = end;
        }
    }

    // The writer ends every line; text after the last line end was cut off.
    cutShort_ = !lines.empty() && lines.back().find_first_not_of(std::string(" \t\r\0", 4)) !=
                                      std::string::npos &&
                lines.back().back() != '\n';
    int32_t section = 0;
    sectionLines_ = 0;
    for (const std::string& line : lines) {
        std::string_view name, value;
        if (ParseSectionLine(line, name)) {
            ++sectionLines_;
            section = SettingsSectionId(name);
        } else if (section != 0 && ParseKeyLine(line, name, value)) {
            const int32_t key = SettingsKeyId(section, name);
            if (key != kNoSettingKey) SetString(section, key, std::string(value));
        }
    }
    return true;
}

bool SettingsStore::ReloadDefaultFile() {
    const bool ok = ReadFile(defaultFilePath_);
    NotifyReloaded();
    return ok;
}

std::string SettingsStore::BuildUserFileText() const {
    std::string text;
    text.reserve(8196);
    text += kUtf8Mark;
    for (const auto& [section, records] : sections_) {
        text += '[';
        text += SettingsSectionName(section);
        text += "]\r\n";
        for (const auto& [key, record] : records) {
            if (!record.persist) continue;
            text += record.name;
            text += '=';
            AppendValue(text, record.value);
            text += "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

bool SettingsStore::Save(bool force) {
    if (IsReadOnly()) return false;
    if (!dirty_ && !force) return true;
    const std::string text = BuildUserFileText();
    // The reader must accept whatever is written, or every setting would be
    // lost at the next start.
    if (text.size() > kMaxSettingsFileSize) return false;
    if (!SaveFileReplacing(userFilePath_, text.data(), text.size())) return false;
    dirty_ = false;
    return true;
}

SettingRecord& SettingsStore::Record(int32_t section, int32_t key) {
    SettingRecord& r = sections_[section][key];
    r.section = section;
    r.key = key;
    return r;
}

const SettingRecord* SettingsStore::FindRecord(int32_t section, int32_t key) const {
    const auto s = sections_.find(section);
    if (s == sections_.end()) return nullptr;
    const auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

const std::string& SettingsStore::GetString(int32_t section, int32_t key) {
    return Record(section, key).value;
}

void SettingsStore::SetString(int32_t section, int32_t key, const std::string& value) {
    SettingRecord& r = Record(section, key);
    if (r.value == value) return;
    r.value = value;
    dirty_ = true;
}

int32_t SettingsStore::GetInt(int32_t section, int32_t key) {
    return ParseInt(GetString(section, key));
}

bool SettingsStore::GetBool(int32_t section, int32_t key) { return GetInt(section, key) != 0; }

void SettingsStore::SetInt(int32_t section, int32_t key, int32_t value) {
    SetString(section, key, IntToString(value));
}

double SettingsStore::GetDouble(int32_t section, int32_t key) {
    return ParseDouble(GetString(section, key));
}

void SettingsStore::SetDouble(int32_t section, int32_t key, double value) {
    SetString(section, key, DoubleToString(value));
}

void SettingsStore::AddObserver(SettingsObserver* observer) {
    if (observer == nullptr) return;
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void SettingsStore::RemoveObserver(SettingsObserver* observer) {
    const auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end()) observers_.erase(it);
}

namespace {

// Calls `call` on each observer registered when the notification began that
// is still registered when its turn comes, so that observers may register or
// remove observers (themselves included) from inside a notification.
template <typename Call>
void ForEachObserver(const std::vector<SettingsObserver*>& live, Call call) {
    const std::vector<SettingsObserver*> snapshot = live;
    for (SettingsObserver* o : snapshot) {
        if (std::find(live.begin(), live.end(), o) != live.end()) call(*o);
    }
}

}  // namespace

void SettingsStore::NotifySectionChanged(int32_t section) {
    ForEachObserver(observers_, [&](SettingsObserver& o) { o.OnSectionChanged(*this, section); });
}

void SettingsStore::NotifyKeyChanged(int32_t section, int32_t key) {
    ForEachObserver(observers_, [&](SettingsObserver& o) { o.OnKeyChanged(*this, section, key); });
}

void SettingsStore::NotifyReloaded() {
    ForEachObserver(observers_, [&](SettingsObserver& o) { o.OnReloaded(*this); });
}
