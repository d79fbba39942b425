// A read-only view of one POI for the detail views, the POI lists and the
// map-point information: its position, its distance from a reference point,
// its category and eight texts. MapPoiInfo reads a POI of the map's "poi"
// layer (texts through the label database), UserPoiInfo a user POI (texts
// from the object's text columns).
#pragma once

#include <cstdint>
#include <string>

class CoordinateSystem;
class LabelDatabase;
class MapObject;
class MapObjectSource;

class PoiInfo {
public:
    virtual ~PoiInfo() = default;
    PoiInfo(const PoiInfo&) = delete;
    PoiInfo& operator=(const PoiInfo&) = delete;

    virtual bool IsUserPoi() const = 0;
    virtual void GetShortName(std::string& out) const = 0;
    virtual void GetCity(std::string& out) const = 0;
    virtual void GetPostCode(std::string& out) const = 0;
    virtual void GetStreet(std::string& out) const = 0;
    virtual void GetHouseNumber(std::string& out) const = 0;
    virtual void GetPhone(std::string& out) const = 0;
    virtual void GetInformation(std::string& out) const = 0;
    virtual void GetWww(std::string& out) const = 0;

    int64_t Id() const {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(idHigh)) << 32 |
                                    static_cast<uint32_t>(idLow));
    }

    // First point of the object's geometry, in degrees (0 without one).
    double longitude = 0.0;
    double latitude = 0.0;
    int32_t idLow = 0;
    int32_t idHigh = 0;
    // Metres from the reference point given at construction (0 when the
    // object has no point).
    int32_t distance = 0;
    int32_t category = 0;
    int32_t subcategory = 0;
    // The icon id: the brand value plus 1000 times the subcategory for map POIs.
    int32_t brand = 0;

protected:
    // A record whose fields the subclass fills itself.
    PoiInfo() = default;
    // Takes the object's geometry, keeps its first point in degrees and
    // measures the distance of that point from (refX, refY) (units of cs).
    PoiInfo(MapObject& object, int32_t refX, int32_t refY, const CoordinateSystem& cs,
            int32_t idLow, int32_t idHigh);
};

class MapPoiInfo : public PoiInfo {
public:
    // The column numbers are looked up in the first layer's schema only and
    // kept for the rest of the run; columns the layer lacks answer defaults.
    MapPoiInfo(MapObjectSource& layer, MapObject& object, int32_t refX, int32_t refY,
               const CoordinateSystem& cs, int32_t idLow, int32_t idHigh, LabelDatabase* labels);

    bool IsUserPoi() const override { return false; }
    void GetShortName(std::string& out) const override { Text(0, out); }
    void GetCity(std::string& out) const override { Text(1, out); }
    void GetPostCode(std::string& out) const override { Text(2, out); }
    void GetStreet(std::string& out) const override { Text(3, out); }
    void GetHouseNumber(std::string& out) const override { Text(4, out); }
    void GetPhone(std::string& out) const override { Text(5, out); }
    void GetInformation(std::string& out) const override { Text(6, out); }
    void GetWww(std::string& out) const override { Text(7, out); }

    // Label ids of the eight texts, in getter order.
    int64_t labelIds[8] = {};

private:
    void Text(int index, std::string& out) const;

    LabelDatabase* labels_;
};

class UserPoiInfo : public PoiInfo {
public:
    // Category, subcategory and brand from int columns 0, 1, 2; the texts
    // from text columns 3, 6, 7, 4, 5, 8, 9, 10 in getter order.
    UserPoiInfo(MapObject& object, int32_t refX, int32_t refY, const CoordinateSystem& cs,
                int32_t idLow, int32_t idHigh);

    bool IsUserPoi() const override { return true; }
    void GetShortName(std::string& out) const override { out = texts[0]; }
    void GetCity(std::string& out) const override { out = texts[1]; }
    void GetPostCode(std::string& out) const override { out = texts[2]; }
    void GetStreet(std::string& out) const override { out = texts[3]; }
    void GetHouseNumber(std::string& out) const override { out = texts[4]; }
    void GetPhone(std::string& out) const override { out = texts[5]; }
    void GetInformation(std::string& out) const override { out = texts[6]; }
    void GetWww(std::string& out) const override { out = texts[7]; }

    std::string texts[8];
};
