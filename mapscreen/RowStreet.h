// The street control as list rows use it to show a road: its number as road
// signs in the road-number styles of the open map set, or its name; no
// icons, single line, disabled. The map set's owner registers its styles
// here; without them no signs are drawn. UI thread only.
#pragma once

#include <cstdint>

class PartStyleTable;
class Street;

// Borrowed; null for none.
void SetRowRoadSignStyles(const PartStyleTable* styles);
const PartStyleTable* RowRoadSignStyles();

// A new street control for a row: empty text, id 0, font 2018, the
// registered styles.
Street* MakeRowStreet();
// The height a row gives the street: its padded text height, or for a road
// shown only as signs (no text) that of one line of its font, so that the
// signs are not cut to the padding.
int32_t RowStreetHeight(const Street& street);
// The road's 64-bit map object id as the two words that pick its style.
void SetStreetObjectId(Street& street, int64_t id);
