// A library loaded at run time by name. Callers treat a library or function
// that is missing as an absent optional feature.
#pragma once

#include <string>

#include "platform/dynlib.h"

class DynLib {
public:
    // `asData`: only the library's data is wanted; no function is looked up.
    explicit DynLib(const std::string& name, bool asData = false);
    ~DynLib();
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    bool IsLoaded() const { return module_ != 0; }
    // The function's address; null when nothing was loaded, the library was
    // loaded as data, or it has no such function.
    void* GetProc(const std::string& function) const;

    template <typename Fn>
    Fn GetProcAs(const std::string& function) const {
        return reinterpret_cast<Fn>(GetProc(function));
    }

private:
    bool asData_;
    platform::LibHandle module_;
};
