// The area folders and layer files of one map set as the map manager, the
// opening of a map set and its address database use them: which area
// folders the set has, loading and closing the layer files with their cache
// budgets, and the coordinate system of the opened map, which makes its
// layer objects. The layer-file reader provides the full implementation;
// `AreaFolderFiles` below is the plain one that knows the area folders but
// opens no layer file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CoordinateSystem;

// The index of an area code in the fixed table ("eu" 0, "pol" 1, ... "rus"
// 21), by exact comparison; -1 for any other text.
int32_t AreaCodeToIndex(const std::string& code);
// The code of an index; empty outside the table.
std::string AreaIndexToCode(int32_t index);

class MapSetFiles {
public:
    virtual ~MapSetFiles() = default;

    // Finds the area folders of the map-set folder: the number accepted, or
    // -1 when "countries.txt" exists but cannot be read.
    virtual int Scan(const std::string& base) = 0;
    virtual const std::string& Base() const = 0;
    // Lower-case names, sorted, unique.
    virtual const std::vector<std::string>& Folders() const = 0;
    virtual void SetFolders(const std::vector<std::string>& names) = 0;

    // The two cache budgets of the layer files, in bytes.
    virtual void SetCacheBudgets(int32_t blockBytes, int32_t nodeBytes) = 0;
    // 0, or -1 when "layer_config.ini" cannot be read.
    virtual int Load() = 0;
    virtual void Close() = 0;
    // A new coordinate system of the map over these files (the caller owns it).
    virtual CoordinateSystem* CreateCoordinateSystem() = 0;
};

// Area folders only: the folder rules of a map set, no layer files. Its
// coordinate system covers the whole globe at 100000 units per degree and
// makes no layer objects.
class AreaFolderFiles : public MapSetFiles {
public:
    int Scan(const std::string& base) override;
    const std::string& Base() const override { return base_; }
    const std::vector<std::string>& Folders() const override { return folders_; }
    void SetFolders(const std::vector<std::string>& names) override { folders_ = names; }
    void SetCacheBudgets(int32_t, int32_t) override {}
    int Load() override;
    void Close() override {}
    CoordinateSystem* CreateCoordinateSystem() override;

private:
    std::string base_;
    std::vector<std::string> folders_;
};
