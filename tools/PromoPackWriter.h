// Writes promotion packs ("spc.pak") as PromoSplash reads them: the
// "\imageinfo" script with one line "<picture> <second> <display ms>" per
// entry, a "\soundinfo" script with one line "<picture> <sound>" per entry
// that has a sound (left out when none has), and the pictures as RGBA PNGs
// under "PNG<W>X<H>\<n>.PNG".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/PackArchiveWriter.h"
#include "ui/PromoSplash.h"

struct PromoPicture {
    // The screen size the picture is for.
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t number = 0;
    // The picture itself: width x height pixels (0xAABBGGRR), one colour.
    int32_t width = 0;
    int32_t height = 0;
    uint32_t colour = 0xFFFFFFFFu;
};

std::string PromoImageInfoText(const std::vector<PromoEntry>& entries);
std::string PromoSoundInfoText(const std::vector<PromoEntry>& entries);
PackArchiveWriter BuildPromoPack(const std::vector<PromoEntry>& entries,
                                 const std::vector<PromoPicture>& pictures);
