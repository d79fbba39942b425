#include "mapdata/DataKeyProvider.h"

// The single configuration place of the built-in secrets.
#ifndef TROVIKA_TEXT_FILE_KEY
#define TROVIKA_TEXT_FILE_KEY "Trovika-text-files-2026!"
#endif
#ifndef TROVIKA_MAP_READER_PASSWORD
#define TROVIKA_MAP_READER_PASSWORD "TrovikaRoads"
#endif

static_assert(sizeof(TROVIKA_TEXT_FILE_KEY) - 1 == 24, "the text file key has 24 characters");
static_assert(sizeof(TROVIKA_MAP_READER_PASSWORD) - 1 == 12,
              "the map reader password has 12 characters");

namespace {

const DataKeyProvider* installed = nullptr;

}  // namespace

std::string BuiltInDataKeys::TextFileKey() const { return TROVIKA_TEXT_FILE_KEY; }

std::string BuiltInDataKeys::MapReaderPassword() const { return TROVIKA_MAP_READER_PASSWORD; }

const DataKeyProvider& GetDataKeyProvider() {
    static const BuiltInDataKeys builtIn;
    return installed != nullptr ? *installed : builtIn;
}

void SetDataKeyProvider(const DataKeyProvider* provider) { installed = provider; }
