// The area folders of a map set: one sub-folder per country or region, each
// carrying the same layer files. Known area codes are accepted by name; any
// other folder only when it holds a folder "g".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The first 32 bytes of a map container, as the map manager compares map
// versions by them.
struct ContainerStamp {
    uint32_t versionWord = 0;
    bool checksumOk = false;
    bool markOk = false;
};

class MapFolderSet {
public:
    static constexpr int kAreaCount = 22;

    // Finds the area folders of the map-set folder base: names from
    // "countries.txt" (its keys) and every entry of the folder, lower-cased,
    // each accepted when it is an area code or its folder holds "g". The
    // number of folders accepted, or -1 when "countries.txt" exists but
    // cannot be read (the list is then empty).
    int Scan(const std::string& base);
    // Replaces the folder list (the map manager keeps only the areas its
    // products cover).
    void SetFolders(const std::vector<std::string>& names);

    bool HasArea(int index) const;
    static int AreaCodeToIndex(std::string_view code);
    // Empty for an index outside the table.
    static std::string AreaIndexToCode(int index);

    static bool ReadContainerStamp(const std::string& path, ContainerStamp& stamp);

    const std::string& Base() const { return base_; }
    // Lower-case names, sorted byte-wise, unique.
    const std::vector<std::string>& Folders() const { return folders_; }
    int FolderCount() const { return static_cast<int>(folders_.size()); }

private:
    std::string base_;
    std::vector<std::string> folders_;
};
