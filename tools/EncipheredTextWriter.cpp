/*
 * Builds the enciphered text in one string: five header bytes, then the plain text, which is
 * enciphered in place.
 */
#include "tools/EncipheredTextWriter.h"

#include <cstdint>

#include "mapdata/Crc16.h"
#include "mapdata/DataKeyProvider.h"
#include "mapdata/EncipheredText.h"

std::string EncipherText(std::string_view plain, std::string_view key) {
    const uint16_t check = Crc16(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
    std::string out;
    out.reserve(plain.size() + 5);
    out.push_back(static_cast<char>(kEncipheredTextMark));
    out.push_back(static_cast<char>(check & 0xFF));
    out.push_back(static_cast<char>(check >> 8));
    // The check has 16 bits but a field of 32, so its upper two bytes are zero.
    out.push_back('\0');
    out.push_back('\0');
    out.append(plain);
    // Skips the header, which stays unenciphered.
    Rc4Crypt(reinterpret_cast<uint8_t*>(out.data()) + 5, plain.size(), key);
    return out;
}

std::string EncipherText(std::string_view plain) {
    return EncipherText(plain, GetDataKeyProvider().TextFileKey());
}
