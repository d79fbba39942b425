// A label file written into a temporary device root and a label database
// over it, for tests that need object names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/LabelDatabase.h"
#include "support/TempDeviceRoot.h"
#include "tools/LabelFileWriter.h"

class MapLabels {
public:
    static constexpr uint32_t kFileKey = 3;

    // Label index of the text (1 to 255 bytes).
    int Label(const std::string& text) { return writer_.AddLabel(text); }
    int Group(std::vector<int> labels) { return writer_.AddGroup(std::move(labels)); }

    // Writes the file and opens the database; oids are valid from then on.
    LabelDatabase& Open() {
        const std::vector<uint8_t> bytes = writer_.Build();
        root_.WriteFile("\\Maps\\Test\\mc\\labels.mdf", std::string(bytes.begin(), bytes.end()));
        db_ = std::make_unique<LabelDatabase>("\\Maps\\Test", std::vector<std::string>{"mc"});
        return *db_;
    }
    // The device root the label file lives in, for other files of a test.
    TempDeviceRoot& Root() { return root_; }
    int64_t LabelOid(int index) const { return Oid(writer_.LabelOffset(index)); }
    int64_t GroupOid(int index) const { return Oid(writer_.GroupOffset(index)); }

private:
    static int64_t Oid(uint32_t offset) {
        uint32_t low = 0;
        uint32_t high = 0;
        LabelDatabase::MakeOid(kFileKey, offset, low, high);
        return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
    }

    TempDeviceRoot root_;
    LabelFileWriter writer_{kFileKey};
    std::unique_ptr<LabelDatabase> db_;
};
