// The road look-ahead's hold on the map set's lane data: empty, or owning a
// loaded LookAheadDataFile that can be closed and loaded again when the
// storage card goes and comes back.
#pragma once

#include <cstdint>
#include <memory>

#include "mapdata/LookAheadDataFile.h"

class MapFolderSet;

class LookAheadDataHandle {
public:
    LookAheadDataHandle() = default;
    // Empty for a null folder set; otherwise a reader loaded at once.
    static LookAheadDataHandle Create(const MapFolderSet* folders);

    void Destroy() { file_.reset(); }
    void Close() {
        if (file_) file_->Close();
    }
    // The reader's Load; 0 without a reader.
    int Reload() { return file_ ? file_->Load() : 0; }
    // 0 without a reader (out is cleared then).
    int ReadRecord(uint32_t key, uint32_t mapId, LookAheadRecord& out);
    bool IsOpen() const { return file_ && file_->IsOpen(); }

    explicit operator bool() const { return file_ != nullptr; }
    LookAheadDataFile* File() const { return file_.get(); }

private:
    std::unique_ptr<LookAheadDataFile> file_;
};
