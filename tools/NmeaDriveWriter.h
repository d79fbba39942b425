// Writes NMEA text for tests, fuzz seeds and benchmarks: single sentences
// with their checksum worked out, the frame of the framed variant, and a
// generated drive as a receiver sends it once a second (GGA, RMC, GSA, three
// GSV and VTG, each ended by "\r\n").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "$" + body + "*" + the two upper-case digits of the XOR of body's bytes.
std::string NmeaSentence(std::string_view body);

// "ddmm.mmmm,N" (latitude) or "dddmm.mmmm,E" (longitude): the position
// fields of GGA and RMC with their hemisphere letter.
std::string NmeaDegreesMinutes(double degrees, bool latitude);

// The frame that carries a sentence: FF 03 90 00, the sentence, two bytes.
std::string NmeaFrame(std::string_view sentence);

// A drive of the given number of seconds, seven sentences a second: moving
// along a wide circle at speeds that rise and fall between standstill and
// 130 km/h, twelve satellites in view, the clock running on from 08:00:00
// on 12 March 2026. The same seconds and seed give the same text.
std::string NmeaDrive(int seconds, uint32_t seed = 1);
