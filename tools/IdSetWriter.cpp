/*
 * Loads the ids into an IdSet, gap-encodes them if asked, then serialises through a BitWriter.
 */
#include "tools/IdSetWriter.h"

#include "mapdata/BitWriter.h"
#include "mapdata/IdSet.h"

std::vector<uint8_t> WriteIdSetStream(std::vector<int32_t> ids, bool gaps) {
    IdSet set;
    set.AssignSwap(ids, true);
    if (gaps) set.Encode();
    BitWriter writer;
    set.Write(writer);
    return writer.Bytes();
}
