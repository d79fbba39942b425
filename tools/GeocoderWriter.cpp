/*
 * Turns areas of towns, streets and house numbers into three byte buffers that refer to one
 * another by offset. WriteGeocoder first counts through the whole input to give every record its
 * place in the data file, because a record's offset there is its id and the indexes store ids. It
 * then places the names in the label file, and only after that builds the name indexes, key
 * indexes and records, area by area. The data file is put together last, in the same order in
 * which the ids were counted. Numbers are stored low byte first, and input that fails a range
 * check ends the run with an exception.
 */
#include "tools/GeocoderWriter.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>
#include <string_view>

#include "base/TextEncoding.h"
#include "mapdata/ContainerHeader.h"
#include "graphics/SearchText.h"
#include "search/GeocoderFiles.h"
#include "tools/KeyIndexWriter.h"
#include "tools/LabelFileWriter.h"
#include "tools/NameIndexWriter.h"

namespace {

// Four 32-bit words (label offset, x, y, parent id) and one byte that holds the kind code and the
// second value.
constexpr uint32_t kTownBytes = 17;
constexpr uint32_t kStreetBytes = 12;
constexpr uint32_t kHouseBytes = 4;
constexpr size_t kChunkPool = 8192;
constexpr size_t kWideChunkPool = 12288;

void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    out.resize(out.size() + 4);
    PutU32(out, out.size() - 4, v);
}

void GeocoderWriterAppend(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// How a house number's text is stored.
struct HouseValue {
    uint8_t inRecord = 0;  // 1 to 255: the number itself
    uint32_t lookup = 0;   // value of the name index at area offset 34
    bool isLabel = false;  // lookup is filled in once labels are placed
};

// A number must be all digits without a leading zero: "12" gives inRecord 12 and "300" gives
// lookup 0x8000012C, while "0", "012", "12a" and an empty text become labels. The top bit marks a
// number in lookup, so numbers stop below 2^31. Digits too many for 64 bits fail in from_chars and
// also become a label.
HouseValue ClassifyHouse(const std::string& text) {
    uint64_t n = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    const bool decimal = ec == std::errc() && ptr == end && !text.empty() && text[0] != '0';
    HouseValue v;
    if (decimal && n <= 255) {
        v.inRecord = static_cast<uint8_t>(n);
    } else if (decimal && n < 0x80000000u) {
        v.lookup = 0x80000000u | static_cast<uint32_t>(n);
    } else {
        v.isLabel = true;
    }
    return v;
}

// Keys a name by every word start, so that a search finds it by any word.
void AddWords(NameIndexWriter& writer, const std::string& name, const std::string& separators,
              int charWidth, int32_t record) {
    ptrdiff_t invalid = -1;
    const std::string key = NormaliseSearchText(name, separators, invalid);
    size_t from = 0;
    // With a blank as separator, the normalised key "a b c" is filed as "a b c", "b c" and "c",
    // all for the same record.
    while (true) {
        const std::string rest = key.substr(from);
        writer.Add(charWidth == 2 ? Utf16LeUnits(Utf8ToWide(rest)) : rest, record);
        const size_t cut = rest.find_first_of(separators.empty() ? std::string(" ") : separators);
        if (cut == std::string::npos || rest.empty()) break;
        // cut is a position inside rest, so from ends at most at key.size(), where substr still
        // gives an empty text instead of throwing.
        from += cut + 1;
    }
}

std::vector<uint8_t> KeyIndexAt(std::vector<KeyIndexEntry> entries, uint32_t start,
                                const GeocoderSource& source, bool wide) {
    std::sort(entries.begin(), entries.end());
    KeyIndexOptions options;
    options.compressed = source.compressedKeys;
    options.wide = wide;
    options.start = start;
    std::vector<uint8_t> bytes = WriteKeyIndex(entries, options);
    if (LargestKeyIndexChunk(bytes, options) > (wide ? kWideChunkPool : kChunkPool)) {
        throw std::invalid_argument("key index chunk larger than the reader's buffer");
    }
    return bytes;
}

// Floor lookups answer 0 above the largest stored key, so a range index
// closes with the end of its id range carrying the last value.
std::vector<KeyIndexEntry> Closed(std::vector<KeyIndexEntry> entries, uint32_t end) {
    // Takes the last entry for the highest key, so entries must come in ascending order. {(100,
    // 7)} closed at 200 becomes {(100, 7), (200, 7)}; an empty list stays empty.
    if (!entries.empty() && entries.back().first < end) {
        entries.emplace_back(end, entries.back().second);
    }
    return entries;
}

}  // namespace

GeocoderOutput WriteGeocoder(const GeocoderSource& source) {
    if (source.areas.empty() || source.areas.size() > 255) {
        throw std::invalid_argument("a geocoder holds 1 to 255 areas");
    }
    GeocoderOutput out;
    const size_t areaCount = source.areas.size();

    // Places of every record.
    uint32_t at = GeocoderHeader::kSize + GeocoderArea::kSize * static_cast<uint32_t>(areaCount);
    std::vector<uint32_t> townStarts;
    for (const GeoWriterArea& area : source.areas) {
        townStarts.push_back(at);
        std::vector<uint32_t> ids;
        // Ids are byte offsets in the data file: towns starting at 1000 get 1000, 1017, 1034.
        for (size_t t = 0; t < area.towns.size(); ++t) ids.push_back(at + kTownBytes * t);
        at += kTownBytes * static_cast<uint32_t>(area.towns.size());
        out.townIds.push_back(ids);
    }
    // Streets follow the towns of all areas, and houses follow all streets, so each kind fills one
    // unbroken range of ids.
    const uint32_t streetStart = at;
    for (const GeoWriterArea& area : source.areas) {
        std::vector<uint32_t> ids;
        for (const GeoWriterTown& town : area.towns) {
            for (size_t s = 0; s < town.streets.size(); ++s, at += kStreetBytes) ids.push_back(at);
        }
        out.streetIds.push_back(ids);
    }
    const uint32_t houseStart = at;
    for (const GeoWriterArea& area : source.areas) {
        std::vector<uint32_t> ids;
        for (const GeoWriterTown& town : area.towns) {
            for (const GeoWriterStreet& street : town.streets) {
                for (size_t h = 0; h < street.houses.size(); ++h, at += kHouseBytes) {
                    ids.push_back(at);
                }
            }
        }
        out.houseIds.push_back(ids);
    }
    const uint32_t crossRefOffset = at;

    // Labels: every name once, in the order met.
    LabelFileWriter labels(source.areaCode);
    std::map<std::string, int> labelOf;
    auto label = [&](const std::string& text) {
        auto [it, fresh] = labelOf.try_emplace(text, 0);
        if (fresh) it->second = labels.AddLabel(text);
        return it->second;
    };
    for (const GeoWriterArea& area : source.areas) {
        // The text must be shorter than its field: the record starts zeroed, so at least one zero
        // byte follows it.
        if (area.separators.size() >= GeocoderArea::kSeparatorBytes) {
            throw std::invalid_argument("separator text too long");
        }
        for (const GeoWriterTown& town : area.towns) {
            label(town.name);
            for (const GeoWriterStreet& street : town.streets) {
                label(street.name);
                for (const GeoWriterHouse& house : street.houses) {
                    // The same test picks the houses that call ref later; a text left out here
                    // would make labelOf.at throw there.
                    if (ClassifyHouse(house.text).isLabel) label(house.text);
                }
            }
        }
    }
    out.labels = labels.Build();
    auto ref = [&](const std::string& text) {
        return static_cast<uint32_t>(labels.LabelOffset(labelOf.at(text)));
    };

    // "i.geo": a blank word first, so that no index lies at offset 0 (which
    // the geocoder reads as "no index").
    std::vector<uint8_t>& index = out.index;
    index.assign(4, 0);
    std::vector<std::vector<uint8_t>> areaRecords;
    std::vector<uint8_t> records;  // towns, streets, houses in file order
    // Gathered apart because the loop meets each town's streets and houses between the towns,
    // while the file keeps the three kinds in separate runs.
    std::vector<uint8_t> streetRecords, houseRecords;
    // Record numbers counted across all areas without a reset, since the street and house name
    // indexes count from streetStart and houseStart. The town index counts from its own area's
    // first town and uses t alone.
    uint32_t streetNumber = 0, houseNumber = 0;
    for (size_t a = 0; a < areaCount; ++a) {
        const GeoWriterArea& area = source.areas[a];
        std::vector<uint8_t> record(GeocoderArea::kSize, 0);
        PutU16(record, 0, area.id);
        PutU32(record, GeocoderArea::kTownStart, townStarts[a]);
        std::copy(area.separators.begin(), area.separators.end(),
                  record.begin() + GeocoderArea::kSeparators);

        NameIndexWriter townNames(source.charWidth, source.enumLimit, townStarts[a]);
        for (size_t t = 0; t < area.towns.size(); ++t) {
            AddWords(townNames, area.towns[t].name, area.separators, source.charWidth,
                     static_cast<int32_t>(t));
        }
        PutU32(record, GeocoderArea::kTownNames, static_cast<uint32_t>(index.size()));
        GeocoderWriterAppend(index, townNames.Build());

        std::vector<KeyIndexEntry> townStreets, streetParent, streetHouses, houseStreet, houseName,
            houseBase;
        std::map<int, std::vector<KeyIndexEntry>> groups;
        out.streetIndexes.emplace_back();
        // Positions in this area's streetIds and houseIds, which are flat lists; they must move in
        // the order the ids were handed out.
        size_t streetOfArea = 0, houseOfArea = 0;
        for (size_t t = 0; t < area.towns.size(); ++t) {
            const GeoWriterTown& town = area.towns[t];
            const uint32_t townId = out.townIds[a][t];
            if (town.kindCode > 15 || town.second > 15) {
                throw std::invalid_argument("kind code and second value take four bits each");
            }
            // A parent may come later in the list, as all town ids are already known; any negative
            // value means none.
            if (town.parent >= static_cast<int>(area.towns.size())) {
                throw std::invalid_argument("parent town out of range");
            }
            std::vector<uint8_t> rec(kTownBytes);
            PutU32(rec, 0, ref(town.name));
            PutU32(rec, 4, static_cast<uint32_t>(town.x));
            PutU32(rec, 8, static_cast<uint32_t>(town.y));
            PutU32(rec, 12, town.parent < 0 ? 0 : out.townIds[a][town.parent]);
            // Kind code 13 with second value 2 gives 0xD2, which is why both are held to four bits
            // above.
            rec[16] = static_cast<uint8_t>(town.kindCode << 4 | town.second);
            GeocoderWriterAppend(records, rec);

            uint32_t streetIndex = 0;
            if (!town.streets.empty()) {
                NameIndexWriter streetNames(source.charWidth, source.enumLimit, streetStart);
                for (size_t s = 0; s < town.streets.size(); ++s) {
                    AddWords(streetNames, town.streets[s].name, area.separators, source.charWidth,
                             static_cast<int32_t>(streetNumber + s));
                }
                streetIndex = static_cast<uint32_t>(index.size());
                GeocoderWriterAppend(index, streetNames.Build());
                townStreets.emplace_back(townId, streetIndex);
                // One entry per town, under its first street; a floor lookup finds it for the
                // later streets. With streets at 500, 512 and 524, the id 524 leads back to the
                // entry at 500. streetOfArea must not have moved on yet.
                streetParent.emplace_back(out.streetIds[a][streetOfArea], townId);
            }
            out.streetIndexes[a].push_back(streetIndex);
            for (const GeoWriterStreet& street : town.streets) {
                const uint32_t streetId = out.streetIds[a][streetOfArea++];
                std::vector<uint8_t> srec(kStreetBytes);
                PutU32(srec, 0, ref(street.name));
                PutU32(srec, 4, static_cast<uint32_t>(street.x));
                PutU32(srec, 8, static_cast<uint32_t>(street.y));
                GeocoderWriterAppend(streetRecords, srec);
                if (street.group != 0) {
                    if (town.kindCode < 8 || town.kindCode > 11) {
                        throw std::invalid_argument("street groups need a town of kind 8 to 11");
                    }
                    groups[town.kindCode].emplace_back(streetId, street.group);
                }
                if (street.houses.empty()) {
                    // The jump skips the increment at the loop's end; without this one, every
                    // later street would be indexed under the wrong number.
                    ++streetNumber;
                    continue;
                }
                const uint32_t firstHouse = out.houseIds[a][houseOfArea];
                houseStreet.emplace_back(firstHouse, streetId);
                uint32_t houseIndex = static_cast<uint32_t>(index.size());
                if (source.compactHouseIndexes) {
                    // The compact form is built from only the first id and a one-byte count, so
                    // the house texts do not go into it.
                    if (street.houses.size() > 255) {
                        throw std::invalid_argument("a compact index lists at most 255 ids");
                    }
                    GeocoderWriterAppend(index, BuildCompactNameIndex(
                                      firstHouse, static_cast<uint8_t>(street.houses.size())));
                } else {
                    NameIndexWriter houseNames(source.charWidth, source.enumLimit, houseStart);
                    for (size_t h = 0; h < street.houses.size(); ++h) {
                        AddWords(houseNames, street.houses[h].text, area.separators,
                                 source.charWidth, static_cast<int32_t>(houseNumber + h));
                    }
                    GeocoderWriterAppend(index, houseNames.Build());
                }
                streetHouses.emplace_back(streetId, houseIndex);
                // Base positions: a new one whenever a house lies outside the
                // 4096-unit square of the current base.
                int64_t baseX = 0, baseY = 0;
                // Makes the first house of each street open a base, whatever its position. After a
                // base at x 1000, a house at 5095 still fits with dx 4095, while one at 5096 or
                // 999 opens a new one.
                bool haveBase = false;
                for (const GeoWriterHouse& house : street.houses) {
                    const uint32_t houseId = out.houseIds[a][houseOfArea++];
                    ++houseNumber;
                    const int64_t dx = house.x - baseX, dy = house.y - baseY;
                    if (!haveBase || dx < 0 || dx > 4095 || dy < 0 || dy > 4095) {
                        baseX = house.x;
                        baseY = house.y;
                        haveBase = true;
                        // x takes the low 32 bits and y the high ones; going through uint32_t
                        // keeps a negative x from spreading its sign into y. The entry holds for
                        // the following houses until the next one.
                        houseBase.emplace_back(
                            houseId, static_cast<uint32_t>(house.x) |
                                         static_cast<uint64_t>(static_cast<uint32_t>(house.y))
                                             << 32);
                    }
                    HouseValue v = ClassifyHouse(house.text);
                    if (v.isLabel) v.lookup = ref(house.text);
                    // Houses whose number is in the record get no entry; a 0 in the record's top
                    // byte marks the others.
                    if (v.inRecord == 0) houseName.emplace_back(houseId, v.lookup);
                    // House 12 at offsets 5 and 3 packs to 0x0C005003. The base check above keeps
                    // both offsets within 12 bits.
                    const uint32_t packed = static_cast<uint32_t>(v.inRecord) << 24 |
                                            static_cast<uint32_t>(house.x - baseX) << 12 |
                                            static_cast<uint32_t>(house.y - baseY);
                    AppendU32(houseRecords, packed);
                }
                ++streetNumber;
            }
        }
        // Alternative names take their street index from the town they
        // stand for, so they need no entry of their own.
        auto place = [&](size_t field, std::vector<KeyIndexEntry> entries, bool wide) {
            // Notes where the index will start, then builds it for that same offset; nothing may
            // be appended in between.
            PutU32(record, field, static_cast<uint32_t>(index.size()));
            GeocoderWriterAppend(index, KeyIndexAt(std::move(entries), static_cast<uint32_t>(index.size()),
                                     source, wide));
        };
        place(GeocoderArea::kTownStreets1, townStreets, false);
        // One street index per town serves as both of its indexes.
        place(GeocoderArea::kTownStreets2, townStreets, false);
        // The indexes whose entries stand for runs of ids are closed; the others have an entry
        // only for ids that own a value.
        place(GeocoderArea::kStreetParent, Closed(streetParent, houseStart), false);
        place(GeocoderArea::kStreetHouses, streetHouses, false);
        place(GeocoderArea::kHouseStreet, Closed(houseStreet, crossRefOffset), false);
        place(GeocoderArea::kHouseName, houseName, false);
        place(GeocoderArea::kHouseBase, Closed(houseBase, crossRefOffset), true);
        place(GeocoderArea::kGroup10, groups[10], false);
        place(GeocoderArea::kGroup11, groups[11], false);
        place(GeocoderArea::kGroup9, groups[9], false);
        place(GeocoderArea::kGroup8, groups[8], false);
        areaRecords.push_back(std::move(record));
    }

    // "d.geo".
    std::vector<uint8_t>& data = out.data;
    data.assign(GeocoderHeader::kSize, 0);
    WriteContainerHeader(data.data(), kGeocoderMagic,
                         static_cast<uint32_t>(GeocoderHeader::kVersion) << 16);
    data[24] = static_cast<uint8_t>(areaCount);
    PutU32(data, 25, streetStart);
    PutU32(data, 29, houseStart);
    PutU32(data, 33, crossRefOffset);
    PutU16(data, 37, source.areaCode);
    data[39] = source.spareByte;
    // Must follow the fields from byte 24 up to 38, which it covers; byte 39 is left out.
    PutU32(data, 40, HeaderChecksum(data.data(), 24, 39));
    // Areas, towns, streets, houses: the order in which the ids were counted. A change here must
    // be made there too, or the stored offsets point at the wrong records.
    for (const auto& record : areaRecords) GeocoderWriterAppend(data, record);
    GeocoderWriterAppend(data, records);
    GeocoderWriterAppend(data, streetRecords);
    GeocoderWriterAppend(data, houseRecords);
    std::vector<KeyIndexEntry> crossRefs;
    for (const GeoWriterCrossRef& c : source.crossRefs) {
        crossRefs.emplace_back(c.key, out.townIds.at(c.area).at(c.town));
    }
    // Sorted first because Closed needs ascending keys; the sort in KeyIndexAt comes only
    // afterwards.
    std::sort(crossRefs.begin(), crossRefs.end());
    GeocoderWriterAppend(data,
           KeyIndexAt(Closed(std::move(crossRefs), 0xFFFFFFFFu), crossRefOffset, source, false));
    return out;
}
