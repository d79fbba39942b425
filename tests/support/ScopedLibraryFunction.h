// Registers a stand-in function of a device library for the life of the
// object, so that a test ending early leaves no stand-in behind for the next.
#pragma once

#include <string>
#include <utility>

#include "platform/dynlib.h"

class ScopedLibraryFunction {
public:
    template <class Function>
    ScopedLibraryFunction(std::string library, std::string function, Function* address)
        : library_(std::move(library)), function_(std::move(function)) {
        platform::RegisterLibraryFunction(library_, function_, reinterpret_cast<void*>(address));
    }
    ~ScopedLibraryFunction() { platform::RegisterLibraryFunction(library_, function_, nullptr); }
    ScopedLibraryFunction(const ScopedLibraryFunction&) = delete;
    ScopedLibraryFunction& operator=(const ScopedLibraryFunction&) = delete;

private:
    std::string library_;
    std::string function_;
};
