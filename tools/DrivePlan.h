// The road line of a drive: a car route between two points calculated by
// the program's own router over a map set's routing graph, turned into the
// road shapes it runs along, each stretch with the speed of its graph edge,
// the class of its road and whether the road runs through a tunnel (the
// road layer's subtype 4). The demo drive's NMEA log is made from it.
//
// Single-threaded use: it opens the map set itself and waits for the
// calculation's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DrivePoint {
    double lon = 0;  // degrees
    double lat = 0;
};

// One route segment as driven: its points in travel order (two at least).
struct DriveStretch {
    std::vector<DrivePoint> points;
    int32_t speedKmh = 0;   // the edge's speed; 0 unknown
    int32_t roadClass = 0;  // 1 motorway .. 8 footway; 0 unknown
    bool tunnel = false;
};

struct DrivePath {
    std::vector<DriveStretch> stretches;
    int32_t lengthM = 0;  // as the route reports it
};

// The map set of a drive, opened once for any number of routes over it.
class DrivePlanner {
public:
    DrivePlanner();
    ~DrivePlanner();
    DrivePlanner(const DrivePlanner&) = delete;
    DrivePlanner& operator=(const DrivePlanner&) = delete;

    // Opens the map set at the device path (under the current device root).
    // False with a reason in `error` when it or its layers cannot be read.
    bool Open(const std::string& mapSetPath, std::string& error);
    // Calculates the fastest car route through the points in order (two at
    // least: the start, any via points, the destination) and fills `path`.
    // False with a reason in `error` when the set is not open, has no
    // routing graph, no route is found or no segment has a shape.
    bool Plan(const std::vector<DrivePoint>& points, DrivePath& path, std::string& error);

private:
    struct Set;
    std::unique_ptr<Set> set_;
};

// Opens the map set and plans one route from one point to the other; false
// with a reason as DrivePlanner answers.
bool PlanDrive(const std::string& mapSetPath, const DrivePoint& from, const DrivePoint& to,
               DrivePath& path, std::string& error);

// The point of an address of the map set: the town, street and house
// number as the geocoder names them (number empty: the street's own
// point). False with a reason in `error` when any of them is not found.
bool FindAddressPoint(const std::string& mapSetPath, const std::string& town,
                      const std::string& street, const std::string& number, DrivePoint& point,
                      std::string& error);
