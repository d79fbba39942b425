// Run-time libraries of the device. Nothing is ever loaded from disk: a
// library name maps to an in-process stand-in that a part of the program has
// registered, and a name without one is absent, as the library would be on a
// device without it. Names compare by their file name, ignoring case and an
// optional ".dll".
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

using LibHandle = uintptr_t;  // 0: not loaded

// Makes `function` of `library` answer with `address` (null removes it).
void RegisterLibraryFunction(std::string_view library, std::string_view function, void* address);

// 0 when no stand-in of that name exists.
LibHandle LoadLibrary(std::string_view name);
// A library as a data file: a handle when the file exists in the device
// namespace, though no code is ever looked up in it.
LibHandle LoadLibraryAsData(std::string_view devicePath);
// The function's address; null when unknown or for a data library.
void* GetProcAddress(LibHandle library, std::string_view function);
void FreeLibrary(LibHandle library);

}  // namespace platform
