// Copies the results out of a parser whose sentence was complete: a fix, a
// satellite list, or a fix with the list of satellites used. The source
// manager reads what it collected right after each sentence.
//
// Threads: no lock; the source manager uses it under its processing lock.
#pragma once

#include <cstdint>
#include <vector>

#include "gps/NmeaParser.h"
#include "gps/SentenceParser.h"
#include "mapscreen/GpsFix.h"

class GpsDataCollector : public SentenceVisitor {
public:
    enum class Kind : int32_t { Nothing = 0, Fix = 1, FixAndUsed = 2, Satellites = 3 };

    void Visit(NmeaParser& parser) override;
    void Visit(FramedNmeaParser& parser) override;
    void Visit(CaretSentenceParser& parser) override;

    Kind Collected() const { return kind_; }
    const GpsFix& Fix() const { return fix_; }
    const std::vector<SatelliteInView>& Satellites() const { return satellites_; }
    const std::vector<SatelliteKey>& UsedSatellites() const { return used_; }

private:
    void Take(const NmeaParser& parser);

    Kind kind_ = Kind::Nothing;
    GpsFix fix_;
    std::vector<SatelliteInView> satellites_;
    std::vector<SatelliteKey> used_;
};
