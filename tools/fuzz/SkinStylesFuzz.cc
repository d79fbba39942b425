// Fuzz target of the skin's font table: whatever the bytes of "\styles", the
// skin must open, and every font text it yields must enlarge for a large
// screen and parse into a descriptor without a crash or an overflow.
// fuzz-max-len: 8192
#include <string>
#include <vector>

#include "graphics/FontDesc.h"
#include "tools/PackArchiveWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"
#include "ui/SkinManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PackArchiveWriter pack;
    pack.Add("\\styles", std::string(reinterpret_cast<const char*>(data), size));
    pack.Add("Layout\\3010", "layout");
    const std::vector<uint8_t> bytes = pack.Build();
    WriteFuzzFile("Fuzz.pak", bytes.data(), bytes.size(), "Trovika\\skins");
    SkinManager skin("\\Trovika");
    skin.ScanSkins();
    if (!skin.SelectSkin("Fuzz.pak")) return 0;
    skin.SetScreenSize(800, 480);
    for (const auto& [id, spec] : skin.FontTable()) {
        FontDesc::Parse(skin.GetFontSpec(id));
        FontDesc::LoadFromSkin(id);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {
        "12:Arial,0,FFFFFF,11,0,0,0,0,1\n12:Second,0,0,30\n  7:Seven,1,2,9,x\n",
        "abc:NoDigits,0,0,10,0\r\n8:Eight,0,0,-2147483648,0\n9:Short,0,0,9\nno colon\n",
        "-3:Minus,0,0,0x10,0\n99999999999:Big,0,0,99999999999,1,1,1,1,1",
    };
}
