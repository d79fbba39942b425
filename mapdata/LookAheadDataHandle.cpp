/*
 * Forwards record reads to the reader it owns; Create ignores the result of Load, so a handle can
 * hold a reader with no file open.
 */
#include "mapdata/LookAheadDataHandle.h"

LookAheadDataHandle LookAheadDataHandle::Create(const MapFolderSet* folders) {
    LookAheadDataHandle handle;
    if (folders == nullptr) return handle;
    handle.file_ = std::make_unique<LookAheadDataFile>(folders);
    handle.file_->Load();
    return handle;
}

int LookAheadDataHandle::ReadRecord(uint32_t key, uint32_t mapId, LookAheadRecord& out) {
    if (!file_) {
        out.Clear();
        return 0;
    }
    return file_->ReadRecord(key, mapId, out);
}
