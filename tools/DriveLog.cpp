/*
 * Turns a planned road line into one sample a second of a moving car, and the samples into NMEA
 * text. SimulateDrive lays the path out in metres, finds the highest speed for each whole metre,
 * moves the car in steps of 0.05 s and decides the fixes in a last pass. DriveNmea takes a
 * sample's index as its seconds since the start, so samples left out of the list would shift the
 * clock. Nothing is kept between calls.
 */
#include "tools/DriveLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "tools/NmeaDriveWriter.h"

namespace {

constexpr double kLogPi = 3.14159265358979323846;
// Used for latitude as it stands; longitude is also scaled by a cosine, so at 60 degrees north a
// degree of longitude counts 55660 m.
constexpr double kLogMetresPerDegree = 111320.0;
constexpr double kStepS = 0.05;

// The drive's line in metres east and north of its first point.
struct Edge {
    double x0, y0, x1, y1;
    double startM;  // distance of (x0, y0) from the start
    double lengthM;
    double limitMs;
    bool tunnel;
};

// The edges join up in distance: each startM is the sum of the lengths before it, and lengthM is
// the sum of them all.
struct Line {
    std::vector<Edge> edges;
    double lengthM = 0;
    // One scale serves the whole line, so ToDegrees exactly undoes the projection in MakeLine.
    double originLon = 0, originLat = 0, lonScale = 1;

    DrivePoint ToDegrees(double x, double y) const {
        return {originLon + x / (kLogMetresPerDegree * lonScale), originLat + y / kLogMetresPerDegree};
    }
    // The edge holding the distance (the last one past the end).
    size_t EdgeAt(double s, size_t hint) const {
        while (hint + 1 < edges.size() && s >= edges[hint].startM + edges[hint].lengthM) ++hint;
        // The search only moves forward from the hint, so a caller that keeps the hint must pass
        // distances that never fall.
        return hint;
    }
};

Line MakeLine(const DrivePath& path, const DriveMotion& motion) {
    Line line;
    for (const DriveStretch& s : path.stretches) {
        if (!s.points.empty()) {
            line.originLon = s.points.front().lon;
            line.originLat = s.points.front().lat;
            break;
        }
    }
    line.lonScale = std::cos(line.originLat * kLogPi / 180);
    double lastX = 0, lastY = 0;
    bool first = true;
    for (const DriveStretch& s : path.stretches) {
        const double kmh = s.speedKmh > 0 ? s.speedKmh : motion.defaultKmh;
        for (const DrivePoint& p : s.points) {
            const double x = (p.lon - line.originLon) * kLogMetresPerDegree * line.lonScale;
            const double y = (p.lat - line.originLat) * kLogMetresPerDegree;
            const double length = std::hypot(x - lastX, y - lastY);
            // Points that repeat, and the joints between stretches, add no edge.
            if (!first && length > 0.05) {
                // An edge takes the speed and tunnel flag of the stretch its end point belongs to,
                // so a gap between two stretches counts to the later one. The limit is stored in
                // m/s: 50 km/h becomes 13.9.
                line.edges.push_back({lastX, lastY, x, y, line.lengthM, length, kmh / 3.6, s.tunnel});
                line.lengthM += length;
            }
            // Moves on even when no edge was added, so the next edge starts at the point just
            // read.
            lastX = x;
            lastY = y;
            first = false;
        }
    }
    return line;
}

// East comes first in atan2, which makes the angle run clockwise from north: due north is 0, due
// east pi/2, due west -pi/2.
double Heading(const Edge& e) { return std::atan2(e.x1 - e.x0, e.y1 - e.y0); }

// The highest speed at each metre of the line: the road's, the bends' (from
// the radius of a curve through each corner, its tangents reaching at most
// half way along either edge) and what braking for any of them ahead, and
// for the stop at the end, leaves.
std::vector<double> SpeedProfile(const Line& line, const DriveMotion& motion) {
    // Leaves at least one entry past the rounded-up end: a line of 100.4 m gets 103 entries, of
    // which 101 and 102 become the stop.
    const size_t n = static_cast<size_t>(std::ceil(line.lengthM)) + 2;
    std::vector<double> v(n, 0.0);
    for (const Edge& e : line.edges) {
        // An edge sets the whole metres it covers: one from 10.4 to 13.7 sets 11, 12 and 13. A
        // metre right on a joint belongs to both edges and takes the higher limit.
        for (size_t m = static_cast<size_t>(std::ceil(e.startM));
             m < n && m <= static_cast<size_t>(e.startM + e.lengthM); ++m) {
            v[m] = std::max(v[m], e.limitMs);
        }
    }
    const double slowest = motion.slowestTurnKmh / 3.6;
    for (size_t i = 1; i < line.edges.size(); ++i) {
        const Edge& a = line.edges[i - 1];
        const Edge& b = line.edges[i];
        double turn = std::fabs(Heading(b) - Heading(a));
        // Takes the short way round: headings of 170 and -170 degrees differ by 340, which is a
        // turn of 20.
        if (turn > kLogPi) turn = 2 * kLogPi - turn;
        // Nearly straight joints set no limit; this also keeps a turn of 0 out of the division by
        // the tangent below.
        if (turn < 2 * kLogPi / 180) continue;
        const double tangent = std::min({a.lengthM / 2, b.lengthM / 2, 40.0});
        const double radius = tangent / std::tan(turn / 2);
        // A right angle between two long edges has a tangent of 40 m and so a radius of 40 m; at
        // 2.2 m/s2 that allows 9.4 m/s, about 34 km/h. In a full reversal the radius shrinks to
        // almost nothing and the slowest turn speed holds instead.
        const double bend = std::max(slowest, std::sqrt(motion.sidewaysMs2 * radius));
        const size_t at = std::min(n - 1, static_cast<size_t>(std::lround(b.startM)));
        v[at] = std::min(v[at], bend);
    }
    for (size_t m = static_cast<size_t>(std::ceil(line.lengthM)); m < n; ++m) v[m] = 0;
    // Must run backwards and after all other limits, since each metre depends on the final value
    // of the next. With braking at 2.5 m/s2, one metre before the stop allows 2.24 m/s and two
    // metres 3.16.
    for (size_t m = n - 1; m-- > 0;) {
        v[m] = std::min(v[m], std::sqrt(v[m + 1] * v[m + 1] + 2 * motion.brakingMs2));
    }
    return v;
}

std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

void Append(std::string& out, const std::string& body) {
    out += NmeaSentence(body);
    out += "\r\n";
}

// Twelve satellites in view, eight of them used; the sky turns slowly.
constexpr int kInView = 12;
constexpr int kUsed = 8;

// The remainder applies to i * 3 only. The twelve numbers are 2, 5 and so on up to 32, then 4, so
// none repeats.
int Prn(int i) { return 2 + i * 3 % 31; }

}  // namespace

std::vector<DriveSample> SimulateDrive(const DrivePath& path, const DriveMotion& motion) {
    const Line line = MakeLine(path, motion);
    std::vector<DriveSample> samples;
    if (line.edges.empty()) return samples;
    const std::vector<double> profile = SpeedProfile(line, motion);
    // Between whole metres the limit runs straight from one to the next.
    const auto limitAt = [&](double s) {
        const double m = std::clamp(s, 0.0, static_cast<double>(profile.size() - 1));
        // Stops one short of the last entry so that i + 1 below stays inside the profile.
        const size_t i = std::min(profile.size() - 2, static_cast<size_t>(m));
        return profile[i] + (profile[i + 1] - profile[i]) * (m - static_cast<double>(i));
    };
    // Shared by all calls of the sampler below, which works because the car never moves backwards.
    size_t edge = 0;
    const auto sample = [&](double s, double v) {
        edge = line.EdgeAt(s, edge);
        const Edge& e = line.edges[edge];
        const double t = std::clamp((s - e.startM) / e.lengthM, 0.0, 1.0);
        DriveSample out;
        out.point = line.ToDegrees(e.x0 + (e.x1 - e.x0) * t, e.y0 + (e.y1 - e.y0) * t);
        out.speedKmh = v * 3.6;
        // Adding 360 first turns -90 into 270, and fmod brings 360 back to 0.
        out.courseDeg = std::fmod(Heading(e) * 180 / kLogPi + 360, 360);
        out.alongM = s;
        out.tunnel = e.tunnel;
        samples.push_back(out);
    };
    for (int i = 0; i < motion.standingStartS; ++i) sample(0, 0);
    double s = 0;
    double v = 0;
    // Rounded because 1 / 0.05 may not come out as exactly 20, and cutting it off could lose a
    // step each second.
    const int stepsPerSecond = static_cast<int>(std::lround(1 / kStepS));
    // Each step speeds up within the limit of the metre ahead; the floor
    // keeps the last metres from being crept forever.
    while (s < line.lengthM) {
        for (int k = 0; k < stepsPerSecond && s < line.lengthM; ++k) {
            // Looks up the limit where the step would land at the present speed. The profile falls
            // to 0 at the end, so without the floor of 0.5 m/s the car might not arrive.
            const double limit = std::max(limitAt(s + v * kStepS), 0.5);
            v = std::min(v + motion.accelerationMs2 * kStepS, limit);
            s = std::min(line.lengthM, s + v * kStepS);
        }
        // The last second can end early; its sample then already shows the car at rest, ahead of
        // the standing seconds added below.
        sample(s, s < line.lengthM ? v : 0);
    }
    for (int i = 0; i < motion.standingEndS; ++i) sample(line.lengthM, 0);
    // Starts as if a tunnel were long past, so a drive beginning in the open has a fix at once.
    // With reacquireS at 3, the three samples after a tunnel count 1, 2 and 3 and have no fix; the
    // fourth has one.
    int sinceTunnel = motion.reacquireS + 1;
    for (DriveSample& d : samples) {
        sinceTunnel = d.tunnel ? 0 : sinceTunnel + 1;
        d.fix = sinceTunnel > motion.reacquireS;
    }
    return samples;
}

std::string DriveNmea(const std::vector<DriveSample>& samples, const DriveClock& start,
                      std::string_view talker) {
    using namespace std::chrono;
    const sys_days day0 = year_month_day{year{start.year}, month{static_cast<unsigned>(start.month)},
                                         std::chrono::day{static_cast<unsigned>(start.day)}};
    const seconds first = hours{start.hour} + minutes{start.minute} + seconds{start.second};
    const bool glonass = talker == "GN";
    std::string out;
    out.reserve(samples.size() * 600);
    for (size_t i = 0; i < samples.size(); ++i) {
        const DriveSample& d = samples[i];
        // Adding to a full date carries over midnight: from 23:59:58, sample 2 is 00:00:00 on the
        // next day.
        const sys_seconds now = day0 + first + seconds{static_cast<long>(i)};
        const year_month_day date{floor<days>(now)};
        const hh_mm_ss clock{now - floor<days>(now)};
        const std::string time = TwoDigits(static_cast<int>(clock.hours().count())) +
                                 TwoDigits(static_cast<int>(clock.minutes().count())) +
                                 TwoDigits(static_cast<int>(clock.seconds().count())) + ".00";
        const std::string dateText = TwoDigits(static_cast<int>(unsigned(date.day()))) +
                                     TwoDigits(static_cast<int>(unsigned(date.month()))) +
                                     TwoDigits(int(date.year()) % 100);
        const std::string where =
            NmeaDegreesMinutes(d.point.lat, true) + "," + NmeaDegreesMinutes(d.point.lon, false);
        char motion[32];
        // RMC gives speed in knots, 1.852 km/h each: 50 km/h is written as 27.0.
        std::snprintf(motion, sizeof motion, "%.1f,%.1f", d.speedKmh / 1.852, d.courseDeg);
        const std::string from(talker);
        if (d.fix) {
            // The 08 is the number of satellites used and has to change together with kUsed.
            Append(out, from + "GGA," + time + "," + where + ",1,08,0.9,12.0,M,47.0,M,,");
            Append(out,
                   from + "RMC," + time + ",A," + where + "," + motion + "," + dateText + ",,");
            std::string gsa = from + "GSA,A,3";
            // GSA has twelve satellite fields however many are used, so the last four still add
            // their commas.
            for (int k = 0; k < 12; ++k) gsa += k < kUsed ? "," + TwoDigits(Prn(k)) : ",";
            Append(out, gsa + ",1.6,0.9,1.3");
            if (glonass) Append(out, from + "GSA,A,3,65,66,67,,,,,,,,,,1.6,0.9,1.3");
        } else {
            Append(out, from + "GGA," + time + ",,,,,0,00,99.9,,M,,M,,");
            Append(out, from + "RMC," + time + ",V,,,,,,," + dateText + ",,");
            Append(out, from + "GSA,A,1,,,,,,,,,,,,,99.9,99.9,99.9");
            if (glonass) Append(out, from + "GSA,A,1,,,,,,,,,,,,,99.9,99.9,99.9");
        }
        for (int part = 0; part < 3; ++part) {
            std::string gsv = "GPGSV,3," + std::to_string(part + 1) + "," + std::to_string(kInView);
            for (int k = part * 4; k < part * 4 + 4; ++k) {
                const int elevation = 15 + k * 37 % 70;
                // The sky turns one degree for every 60 samples, that is, once a minute.
                const int azimuth = (k * 97 + static_cast<int>(i) / 60) % 360;
                char sat[32];
                // Ends with a comma, so without a fix the signal field is empty but still there.
                std::snprintf(sat, sizeof sat, ",%02d,%02d,%03d,", Prn(k), elevation, azimuth);
                gsv += sat;
                // In a tunnel nothing is heard.
                if (d.fix) gsv += TwoDigits(k < kUsed ? 38 + k % 9 : 22 + k % 5);
            }
            Append(out, gsv);
        }
        if (glonass) {
            std::string gsv = "GLGSV,1,1,04";
            for (int k = 0; k < 4; ++k) {
                char sat[32];
                std::snprintf(sat, sizeof sat, ",%02d,%02d,%03d,", 65 + k, 20 + k * 15,
                              (k * 83 + static_cast<int>(i) / 60) % 360);
                gsv += sat;
                // The first three are the satellites 65 to 67 listed in the GLONASS GSA above; the
                // fourth is in view but unused, hence weaker.
                if (d.fix) gsv += TwoDigits(k < 3 ? 36 + k : 24);
            }
            Append(out, gsv);
        }
    }
    return out;
}
