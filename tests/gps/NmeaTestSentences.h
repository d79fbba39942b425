// Sentences for the GPS parser tests, the fuzz seeds and the benchmark, with
// their checksums worked out rather than typed.
#pragma once

#include <string>
#include <string_view>

#include "gps/NmeaParser.h"

// "$" + body + "*" + the two checksum digits of body.
inline std::string Sentence(std::string_view body) {
    return "$" + std::string(body) + "*" + FormatChecksum(NmeaChecksum(body));
}

// The frame that carries a sentence: FF 03 90 00, the sentence, two bytes.
inline std::string Frame(std::string_view sentence) {
    return std::string("\xFF\x03\x90\x00", 4) + std::string(sentence) + "\x12\x34";
}

inline constexpr std::string_view kGgaBody =
    "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
inline constexpr std::string_view kRmcBody =
    "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
inline constexpr std::string_view kGsaBody = "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1";
inline constexpr std::string_view kVtgBody = "GPVTG,054.7,T,034.4,M,005.5,N,010.2,K";
