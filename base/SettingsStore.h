// Every preference and remembered state of the program, as text values
// addressed by (section id, key id). Filled at construction from, in order:
// the built-in defaults, the per-device defaults, the default file
// ("default.opt", never written) and the user file ("trovika.opt"); written
// back to the user file by Save and by the destructor, unless the store was
// opened read-only.
//
// Settings file format (the reader and the writer are held to each other):
// - UTF-8 with or without the mark EF BB BF, or UTF-16 little-endian with or
//   without FF FE; big-endian and UTF-32 files are refused.
// - kMinSettingsFileSize to kMaxSettingsFileSize bytes, the mark included;
//   any other size is refused as a whole. The writer never writes a file the
//   reader would refuse.
// - "[name]" alone on a line (blanks around it allowed) starts a section;
//   "name=value" sets a key of the current section. Blanks at the start of a
//   line and CR and blanks at the end of a value are dropped; names compare
//   exactly. Anything else, unknown sections and unknown keys are ignored.
// - Written: the mark EF BB BF, then per section in ascending id "[name]"
//   CR LF, one "name=value" CR LF per persisted record in ascending key id,
//   and an empty line.
//
// The store has no lock: it belongs to the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/DeviceDefaults.h"
#include "base/SettingRecord.h"
#include "base/SettingsKeys.h"
#include "base/SettingsObserver.h"

inline constexpr size_t kMinSettingsFileSize = 5;
inline constexpr size_t kMaxSettingsFileSize = 1024 * 1024;

// The tables a store is built over; the program's own by default.
struct SettingsTables {
    const SettingDefault* builtIns = BuiltInSettingDefaults();
    const DeviceDefaultsEntry* devices = DeviceDefaultsTable();
};

class SettingsStore {
public:
    // What the store may do with its user file. A read-only store is for a
    // look at a device's settings (a command that draws its map): values
    // change in memory only, the destructor saves nothing, Save writes
    // nothing, and Load sets no damaged file aside, so that the program
    // finds and tells the damage itself.
    enum class FileUse { kReadWrite, kReadOnly };

    // Copies both paths (UTF-8 device paths), chooses the per-device defaults
    // by the device's OEM text, then loads.
    SettingsStore(const std::string& userFilePath, const std::string& defaultFilePath,
                  const SettingsTables& tables = SettingsTables(),
                  FileUse use = FileUse::kReadWrite);
    SettingsStore(const std::string& userFilePath, const std::string& defaultFilePath, FileUse use)
        : SettingsStore(userFilePath, defaultFilePath, SettingsTables(), use) {}
    // Saves with force, so the user file is rewritten at every orderly exit
    // (a read-only store writes nothing).
    virtual ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Chooses the per-device table from the device's OEM information text.
    void SelectDeviceDefaults();
    // ApplyDefaults, ReadFile of the default file, NotifyReloaded, ReadFile of
    // the user file; the user file's result. A user file that is refused or
    // holds no section line is damaged: it is set aside as "<name>.bad"
    // (".bad1", ...) so that the next save does not write over it. So is one
    // that ends inside a line, cut off while it was written: what it holds
    // up to there is kept and saved at once. A read-only store only reads.
    bool Load();
    // Where the last Load set the user file aside; empty when it did not.
    const std::string& SetAsidePath() const { return setAsidePath_; }
    // Sets every key of the built-in table to its per-device or built-in
    // default. Records the table does not know keep their values; the dirty
    // flag is not touched.
    void ApplyDefaults();
    // Copies the pair's record from the chosen per-device table; true when the
    // table has the pair.
    bool ApplyDeviceDefault(int32_t section, int32_t key);
    // Parses one settings file into the store. A missing file reads as empty
    // (true); a refused file changes nothing and answers false.
    bool ReadFile(const std::string& path);
    // ReadFile of the default file, then NotifyReloaded; the read's result.
    bool ReloadDefaultFile();
    // Writes the user file when a value changed since the last read or write,
    // or always with `force`, with SaveFileReplacing: the file is replaced
    // only once the new one is completely written, and on any failure the
    // previous file stays as it was, the store stays dirty (a later Save
    // tries again) and the result is false.
    // A read-only store writes nothing and answers false.
    bool Save(bool force);

    // Values. A (section, key) pair that does not exist yet is created with an
    // empty name and value and not persisted, so it is never written.
    const std::string& GetString(int32_t section, int32_t key);
    // Marks the store dirty only when the text differs from the current value.
    void SetString(int32_t section, int32_t key, const std::string& value);
    // 0 when the text is not a whole decimal number.
    int32_t GetInt(int32_t section, int32_t key);
    // GetInt is not 0 ("true" is false, "2" is true).
    bool GetBool(int32_t section, int32_t key);
    void SetInt(int32_t section, int32_t key, int32_t value);
    // 0 when the text is not a plain decimal number.
    double GetDouble(int32_t section, int32_t key);
    // Written with six decimals.
    void SetDouble(int32_t section, int32_t key, double value);

    // Observers, in registration order; the store does not own them. An
    // observer added during a notification is told from the next one on; one
    // removed during a notification is not called afterwards.
    void AddObserver(SettingsObserver* observer);
    void RemoveObserver(SettingsObserver* observer);
    void NotifySectionChanged(int32_t section);
    void NotifyKeyChanged(int32_t section, int32_t key);
    void NotifyReloaded();

    bool IsDirty() const { return dirty_; }
    bool IsReadOnly() const { return use_ == FileUse::kReadOnly; }
    const std::string& UserFilePath() const { return userFilePath_; }
    const std::string& DefaultFilePath() const { return defaultFilePath_; }
    // The record of a pair, or null when it does not exist (nothing is made).
    const SettingRecord* FindRecord(int32_t section, int32_t key) const;
    // The whole user file as Save writes it.
    std::string BuildUserFileText() const;

private:
    SettingRecord& Record(int32_t section, int32_t key);
    void Copy(const SettingDefault& row);
    bool Parse(const std::string& bytes);

    std::string userFilePath_;
    std::string defaultFilePath_;
    FileUse use_;
    bool dirty_ = false;
    int sectionLines_ = 0;  // in the file Parse read last
    bool cutShort_ = false;  // the file Parse read last ends inside a line
    std::string setAsidePath_;
    std::map<int32_t, std::map<int32_t, SettingRecord>> sections_;
    const SettingDefault* deviceDefaults_ = nullptr;
    std::vector<SettingsObserver*> observers_;
    SettingsTables tables_;
};
