// Writes style sets (".sty") and panel style files ("mm.rn") as plain text
// with every key, in the order their readers expect. Encipher the result
// with EncipherText for the enciphered form.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/PartStyleTable.h"
#include "mapdata/StyleTable.h"

// The name and colours come from `header`; the styles become ids 1, 2, ... in
// order. Line patterns: the first pattern flag set is written.
std::string WriteStyleSetText(const StyleTable& header, const std::vector<MapStyle>& styles);

// Panels in the order given, each with its id.
std::string WritePanelStyleText(const std::vector<std::pair<int32_t, PartStyle>>& panels);

// A colour of the in-memory order (0xXXBBGGRR) as the file writes it:
// "#RRGGBB", or "#XXRRGGBB" when the extra byte is set.
std::string ColourText(int32_t colour);
