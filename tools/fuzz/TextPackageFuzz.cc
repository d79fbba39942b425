// Fuzz target of the TXTP reader: whatever the bytes, opening and reading
// every text must neither crash nor read outside what it allocated.
#include <vector>

#include "base/TextPackage.h"
#include "tools/TextPackageWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("fuzz.txp", data, size);
    TextPackage package;
    uint8_t* header = package.Open(path.c_str());
    if (header == nullptr) return 0;
    TextPackage::LanguageCode(header);
    TextPackage::LanguageName(header);
    const std::vector<TextPackage::Entry> entries = package.Index();
    for (const TextPackage::Entry& e : entries) package.GetText(e.id, header);
    package.Close(header);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    TextPackageWriter text("en_GB", "English");
    text.Add(7, "Options");
    text.Add(24, "OK");
    text.Add(1100, "");
    return {FuzzBytes(text.Build())};
}
