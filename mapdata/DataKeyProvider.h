// The fixed secrets that the map data formats need: the key of the enciphered
// text files and the password of the road-snapping store's reader. They come
// from one place (a provider) so that the settings store or the build can
// supply them; callers never log or show them.
#pragma once

#include <string>

class DataKeyProvider {
public:
    virtual ~DataKeyProvider() = default;
    // The key of the enciphered style and geoset files: 24 ASCII bytes. The
    // tool that enciphers the files must use the same key.
    virtual std::string TextFileKey() const = 0;
    // The 12-character password of the map reader of the road-snapping store.
    virtual std::string MapReaderPassword() const = 0;
};

// The values compiled into the program (see DataKeyProvider.cpp); a build may
// replace them with -DTROVIKA_TEXT_FILE_KEY="..." and
// -DTROVIKA_MAP_READER_PASSWORD="...".
class BuiltInDataKeys : public DataKeyProvider {
public:
    std::string TextFileKey() const override;
    std::string MapReaderPassword() const override;
};

// The provider in force: the one installed last, or the built-in values.
const DataKeyProvider& GetDataKeyProvider();
// Installs a provider (not owned; it must outlive its use). Null goes back to
// the built-in values.
void SetDataKeyProvider(const DataKeyProvider* provider);
