#include "tools/NmeaDriveWriter.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "gps/NmeaParser.h"

namespace {

void Append(std::string& out, const std::string& body) {
    out += NmeaSentence(body);
    out += "\r\n";
}

}  // namespace

std::string NmeaDegreesMinutes(double degrees, bool latitude) {
    const char side = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
    degrees = std::fabs(degrees);
    int whole = static_cast<int>(degrees);
    double minutes = (degrees - whole) * 60.0;
    // Keep "60.0000" from appearing after rounding.
    if (minutes >= 59.99995) {
        ++whole;
        minutes = 0.0;
    }
    char text[32];
    std::snprintf(text, sizeof text, latitude ? "%02d%07.4f,%c" : "%03d%07.4f,%c", whole, minutes,
                  side);
    return text;
}

std::string NmeaSentence(std::string_view body) {
    return "$" + std::string(body) + "*" + FormatChecksum(NmeaChecksum(body));
}

std::string NmeaFrame(std::string_view sentence) {
    return std::string("\xFF\x03\x90\x00", 4) + std::string(sentence) + "\x12\x34";
}

std::string NmeaDrive(int seconds, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> snrJitter(-3, 3);
    std::string out;
    out.reserve(static_cast<size_t>(seconds) * 7 * 75);
    double lat = 52.2297;
    double lon = 21.0122;
    const double pi = std::acos(-1.0);
    for (int t = 0; t < seconds; ++t) {
        const double speedKmh = 65.0 + 65.0 * std::sin(t / 300.0);
        const double course = std::fmod(t * 0.05, 360.0);
        const double metres = speedKmh / 3.6;
        lat += metres * std::cos(course * pi / 180.0) / 111320.0;
        lon += metres * std::sin(course * pi / 180.0) / (111320.0 * std::cos(lat * pi / 180.0));
        const int clock = 8 * 3600 + t;
        const int day = 12 + clock / 86400 % 16;
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d.00", clock / 3600 % 24, clock / 60 % 60,
                      clock % 60);
        char date[8];
        std::snprintf(date, sizeof date, "%02d0326", day);
        const std::string latText = NmeaDegreesMinutes(lat, true);
        const std::string lonText = NmeaDegreesMinutes(lon, false);
        char tail[96];

        std::snprintf(tail, sizeof tail, ",1,08,1.1,%.1f,M,34.5,M,,",
                      100.0 + 20.0 * std::sin(t / 50.0));
        Append(out, "GPGGA," + std::string(time) + "," + latText + "," + lonText + tail);

        std::snprintf(tail, sizeof tail, ",%05.1f,%05.1f,%s,004.2,E", speedKmh / 1.852, course,
                      date);
        Append(out, "GPRMC," + std::string(time) + ",A," + latText + "," + lonText + tail);

        Append(out, "GPGSA,A,3,02,05,07,09,12,15,19,24,,,,,1.8,1.1,1.4");

        for (int part = 1; part <= 3; ++part) {
            std::string body = "GPGSV,3," + std::to_string(part) + ",12";
            for (int i = 0; i < 4; ++i) {
                const int prn = (part - 1) * 8 + i * 2 + 2;
                char group[32];
                std::snprintf(group, sizeof group, ",%02d,%02d,%03d,%02d", prn, 10 + prn * 2,
                              (prn * 29 + t / 60) % 360, 30 + prn % 15 + snrJitter(rng));
                body += group;
            }
            Append(out, body);
        }

        std::snprintf(tail, sizeof tail, "GPVTG,%05.1f,T,%05.1f,M,%05.1f,N,%05.1f,K", course,
                      std::fmod(course + 355.8, 360.0), speedKmh / 1.852, speedKmh);
        Append(out, tail);
    }
    return out;
}
