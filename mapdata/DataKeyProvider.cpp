/*
 * Supplies the text file key and the map reader password through one process-wide pointer to the
 * installed provider, falling back to the built-in settings table while that pointer is null. Both
 * providers here look a value up on each call and keep no copy.
 */
#include "mapdata/DataKeyProvider.h"

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"

namespace {

const DataKeyProvider* installed = nullptr;

std::string BuiltInDefault(int32_t key) {
    // An entry with section 0 ends the table. Entries with a null value are passed over, and no
    // match gives an empty string.
    for (const SettingDefault* d = BuiltInSettingDefaults(); d->section != 0; ++d) {
        if (d->section == SettingSection::Map && d->key == key && d->value != nullptr) {
            return d->value;
        }
    }
    return std::string();
}

}  // namespace

std::string BuiltInDataKeys::TextFileKey() const { return BuiltInDefault(SettingKey::TextFileKey); }

std::string BuiltInDataKeys::MapReaderPassword() const {
    return BuiltInDefault(SettingKey::MapReaderPassword);
}

std::string SettingsDataKeys::TextFileKey() const {
    return store_->GetString(SettingSection::Map, SettingKey::TextFileKey);
}

std::string SettingsDataKeys::MapReaderPassword() const {
    return store_->GetString(SettingSection::Map, SettingKey::MapReaderPassword);
}

const DataKeyProvider& GetDataKeyProvider() {
    static const BuiltInDataKeys builtIn;
    return installed != nullptr ? *installed : builtIn;
}

void SetDataKeyProvider(const DataKeyProvider* provider) { installed = provider; }
