// Sentences shared by the GPS parser tests, with their checksums worked out
// by the sentence writer rather than typed.
#pragma once

#include <string>
#include <string_view>

#include "gps/NmeaParser.h"
#include "tools/NmeaDriveWriter.h"

inline std::string Sentence(std::string_view body) { return NmeaSentence(body); }

inline constexpr std::string_view kGgaBody =
    "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
inline constexpr std::string_view kRmcBody =
    "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
inline constexpr std::string_view kGsaBody = "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1";
inline constexpr std::string_view kVtgBody = "GPVTG,054.7,T,034.4,M,005.5,N,010.2,K";
