// The secrets that the map data formats need: the key of the enciphered text
// files and the password of the road-snapping store's reader (the folder
// name of the map object store). They are settings (Map "TextFileKey" and
// "MapReaderPassword", kept out of the user file), so that a device's
// settings file can name them; callers never log or show them. UI thread.
#pragma once

#include <string>

class SettingsStore;

class DataKeyProvider {
public:
    virtual ~DataKeyProvider() = default;
    // The key of the enciphered style and geoset files: 24 ASCII bytes. The
    // tool that enciphers the files must use the same key.
    virtual std::string TextFileKey() const = 0;
    // The 12-character password of the map reader of the road-snapping store.
    virtual std::string MapReaderPassword() const = 0;
};

// The built-in defaults of those settings, for code that runs without a
// settings store (tools, tests, start-up before the store exists).
class BuiltInDataKeys : public DataKeyProvider {
public:
    std::string TextFileKey() const override;
    std::string MapReaderPassword() const override;
};

// The values of the settings store (its files, else the built-in defaults).
// The store is not owned and must outlive the provider's use.
class SettingsDataKeys : public DataKeyProvider {
public:
    explicit SettingsDataKeys(SettingsStore* store) : store_(store) {}
    std::string TextFileKey() const override;
    std::string MapReaderPassword() const override;

private:
    SettingsStore* store_;
};

// The provider in force: the one installed last, or the built-in values.
const DataKeyProvider& GetDataKeyProvider();
// Installs a provider (not owned; it must outlive its use). Null goes back to
// the built-in values.
void SetDataKeyProvider(const DataKeyProvider* provider);
