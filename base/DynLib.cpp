/*
 * Ties a loaded library to the object's lifetime: the destructor frees it, so addresses from
 * GetProc must not be used afterwards.
 */
#include "base/DynLib.h"

DynLib::DynLib(const std::string& name, bool asData)
    : asData_(asData),
      module_(asData ? platform::LoadLibraryAsData(name) : platform::LoadLibrary(name)) {}

DynLib::~DynLib() {
    if (module_ != 0) platform::FreeLibrary(module_);
}

void* DynLib::GetProc(const std::string& function) const {
    if (module_ == 0 || asData_) return nullptr;
    return platform::GetProcAddress(module_, function);
}
