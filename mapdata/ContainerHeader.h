// The 24-byte header that opens every binary file of our own formats, its
// byte-weighted checksum and the checks every reader runs on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Common part of every header (little-endian):
//   0  14 bytes  magic, text padded with zero bytes
//   14 u16       mark, always 0xFFFE
//   16 u16       minor, low half of the version word (never checked)
//   18 i16       version, high half of the version word
//   20 u32       headerSum = HeaderChecksum of bytes 0..19
// Format fields follow at 24; most formats end the header with a tailSum,
// the HeaderChecksum of bytes 24 up to the tailSum itself.
struct ContainerHeader {
    static constexpr size_t kSize = 24;
    static constexpr size_t kMagicSize = 14;
    static constexpr uint16_t kMark = 0xFFFE;

    char magic[kMagicSize] = {};
    uint16_t mark = 0;
    uint16_t minor = 0;
    int16_t version = 0;
    uint32_t headerSum = 0;

    // Reads the common 24 bytes; `bytes` must hold at least kSize bytes.
    static ContainerHeader Parse(const uint8_t* bytes);
};

// Sum over [first, end) of each byte times 117, in 32 bits (wrapping).
uint32_t HeaderChecksum(const uint8_t* bytes, size_t first, size_t end);

// The old short form some files still carry: the sum over only the 4 bytes at
// `bytes`.
uint32_t LegacyHeaderChecksum(const uint8_t* bytes);

// Writes magic, mark, version word and headerSum into the first 24 bytes of a
// fresh header. The magic is cut to 14 bytes and padded with zero bytes.
void WriteContainerHeader(uint8_t* header, std::string_view magic, uint32_t versionWord);

// Stores the tailSum of a header of `headerBytes` bytes (at least 28) in its
// last four bytes; call it after all format fields are filled.
void WriteTailSum(uint8_t* header, size_t headerBytes);

// Codes a reader reports for each step of the header check. The map
// containers use negative codes, the R-tree index files positive ones.
struct HeaderCheckCodes {
    int openFailed;
    int shortRead;
    int headerSum;
    int magic;
    int mark;
    int version;
    int tailSum;
    int ownFields;
};

// What one format expects of its header.
struct HeaderFormat {
    std::string_view magic;
    size_t headerBytes;
    int16_t version;
    bool hasTailSum;
    // R-tree index files and the user POI database also take the legacy sum.
    bool acceptLegacySum;
    HeaderCheckCodes codes;
};

// Checks a whole header read from a file: length, headerSum, magic, mark,
// version, tailSum, in this order. Returns 0 or the code of the first step
// that fails; never reads past `size` bytes.
int CheckContainerHeader(const uint8_t* bytes, size_t size, const HeaderFormat& format);

// Magics the system knows.
inline constexpr std::string_view kLaneDataMagic = "VELMOR_LA_DA";
inline constexpr std::string_view kObjectContainerMagic = "VELMOR_LM_LD";
inline constexpr std::string_view kTreeContainerMagic = "VELMOR_LM_RT";
inline constexpr std::string_view kGpsLogIndexMagic = "VELMOR_GP_RT";
inline constexpr std::string_view kUserPoiIndexMagic = "VELMOR_UP_RT";
inline constexpr std::string_view kTrafficJamIndexMagic = "VELMOR_TJ_RT";
inline constexpr std::string_view kUserPoiDataMagic = "VELMOR_UP_DT";
inline constexpr std::string_view kGeocoderMagic = "VEL_GEOCODER";
inline constexpr std::string_view kTrafficMagic = "VEL_TRAFFIC";
inline constexpr std::string_view kFavouritesMagic = "FAV_DATA";
inline constexpr std::string_view kRoutingMapMagic = "HMAP_DATA";
inline constexpr std::string_view kRoutingGraphMagic = "GRAPH_DATA";
inline constexpr std::string_view kRoutingFlagsMagic = "GFLAG_DATA";

// Header checks of the formats whose codes are fixed here.
inline constexpr HeaderFormat kLaneDataHeader{
    kLaneDataMagic, 44, 3, true, false, {-302, -303, -303, -305, -305, -304, -303, -306}};
inline constexpr HeaderFormat kObjectContainerHeader{
    kObjectContainerMagic, 200, 3, true, false, {-8, -9, -11, -11, -12, -13, -11, -10}};
inline constexpr HeaderFormat kTreeContainerHeader{
    kTreeContainerMagic, 88, 3, true, false, {-1, -4, -5, -5, -6, -7, -5, -7}};

// R-tree index files share one layout and take their magic from their owner.
inline constexpr size_t kRTreeIndexHeaderBytes = 76;
inline constexpr uint32_t kRTreeIndexVersionWord = 0x60000;
constexpr HeaderFormat RTreeIndexHeader(std::string_view magic) {
    return HeaderFormat{magic, kRTreeIndexHeaderBytes,        6, true,
                        true,  {8, 9, 13, 13, 21, 12, 13, 13}};
}
