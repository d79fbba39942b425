// A written map set for the geocoder tests: the address files and labels of
// one or more area folders under a temporary device root.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "search/FileGeocoder.h"
#include "support/TempDeviceRoot.h"
#include "tools/GeocoderWriter.h"

inline constexpr char kGeoSetBase[] = "\\maps\\set";

inline std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Writes the files of source into the folder code of the set.
inline GeocoderOutput WriteGeoFolder(const TempDeviceRoot& root, const std::string& code,
                                     const GeocoderSource& source) {
    GeocoderOutput out = WriteGeocoder(source);
    const std::string folder = std::string(kGeoSetBase) + "\\" + code + "\\";
    root.WriteFile(folder + "d.geo", AsText(out.data));
    root.WriteFile(folder + "i.geo", AsText(out.index));
    root.WriteFile(folder + "labels.mdf", AsText(out.labels));
    return out;
}

// The map set, its labels and a geocoder over the folders written.
struct GeoSet {
    MapFolderSet folders;
    std::unique_ptr<LabelDatabase> labels;
    std::unique_ptr<FileGeocoder> geocoder;

    explicit GeoSet(const std::vector<std::string>& codes) {
        folders.Scan(kGeoSetBase);
        folders.SetFolders(codes);
        labels = std::make_unique<LabelDatabase>(kGeoSetBase, codes);
        labels->Load();
        geocoder = std::make_unique<FileGeocoder>(folders, labels.get());
    }
};
