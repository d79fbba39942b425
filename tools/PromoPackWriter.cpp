/*
 * Turns promotion entries into two text scripts and adds them, with one generated single-colour
 * picture per PromoPicture, to a pack archive that is returned for the caller to build.
 */
#include "tools/PromoPackWriter.h"

#include "tools/ImageFixtureWriters.h"

std::string PromoImageInfoText(const std::vector<PromoEntry>& entries) {
    std::string text;
    for (const PromoEntry& e : entries) {
        text += std::to_string(e.picture) + " " + std::to_string(e.second) + " " +
                std::to_string(e.displayMs) + "\r\n";
    }
    return text;
}

std::string PromoSoundInfoText(const std::vector<PromoEntry>& entries) {
    std::string text;
    for (const PromoEntry& e : entries) {
        if (!e.sound.empty()) text += std::to_string(e.picture) + " " + e.sound + "\r\n";
    }
    return text;
}

PackArchiveWriter BuildPromoPack(const std::vector<PromoEntry>& entries,
                                 const std::vector<PromoPicture>& pictures) {
    PackArchiveWriter pack;
    pack.Add("\\imageinfo", PromoImageInfoText(entries));
    // The text is made first because its emptiness tells whether any entry has a sound.
    const std::string sounds = PromoSoundInfoText(entries);
    if (!sounds.empty()) pack.Add("\\soundinfo", sounds);
    for (const PromoPicture& p : pictures) {
        // Both sides are widened before multiplying, so the product is not computed in 32-bit int.
        const std::vector<uint32_t> pixels(size_t(p.width) * size_t(p.height), p.colour);
        // Screen 320 x 240 and number 7 give "PNG320X240\7.PNG"; the picture's own size does not
        // enter the name.
        pack.Add("PNG" + std::to_string(p.screenWidth) + "X" + std::to_string(p.screenHeight) +
                     "\\" + std::to_string(p.number) + ".PNG",
                 EncodeCompactPng(pixels, p.width, p.height));
    }
    return pack;
}
