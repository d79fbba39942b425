/*
 * Maps library names to tables of registered function addresses and hands out numbered handles to
 * them. A handle stores the name's key rather than the table, so GetProcAddress looks both up
 * afresh and sees functions registered or removed after loading. One mutex guards both maps and
 * the handle counter.
 */
#include "platform/dynlib.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/asciicase.h"
#include "platform/files.h"

namespace platform {

namespace {

struct Loaded {
    std::string library;  // key of the stand-in; empty for data
    int references = 0;
};

std::mutex g_mutex;
std::map<std::string, std::map<std::string, void*>> g_libraries;  // by key, then by function
std::map<LibHandle, Loaded> g_loaded;
LibHandle g_next = 0x100;

std::string KeyOf(std::string_view name) {
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string key = AsciiLowered(name);
    // "\Sub\Abc.DLL" has become "abc.dll" here and ends as "abc". A name that is only ".dll" stays
    // whole, so the cut cannot leave an empty key.
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0) key.resize(key.size() - 4);
    return key;
}

}  // namespace

void RegisterLibraryFunction(std::string_view library, std::string_view function, void* address) {
    std::lock_guard<std::mutex> guard(g_mutex);
    auto& functions = g_libraries[KeyOf(library)];
    if (address == nullptr) {
        functions.erase(std::string(function));
    } else {
        functions[std::string(function)] = address;
    }
}

LibHandle LoadLibrary(std::string_view name) {
    std::lock_guard<std::mutex> guard(g_mutex);
    std::string key = KeyOf(name);
    auto it = g_libraries.find(key);
    // A library whose functions were all removed still has an empty table in the map, and counts
    // as absent.
    if (key.empty() || it == g_libraries.end() || it->second.empty()) return 0;
    LibHandle h = g_next++;
    g_loaded[h] = Loaded{key, 1};
    return h;
}

LibHandle LoadLibraryAsData(std::string_view devicePath) {
    uint32_t attributes = 0;
    // Done before the lock is taken, which keeps file access outside it.
    if (GetAttributes(devicePath, attributes) != 0 || (attributes & kAttrDirectory)) return 0;
    std::lock_guard<std::mutex> guard(g_mutex);
    LibHandle h = g_next++;
    g_loaded[h] = Loaded{std::string(), 1};
    return h;
}

void* GetProcAddress(LibHandle library, std::string_view function) {
    std::lock_guard<std::mutex> guard(g_mutex);
    auto loaded = g_loaded.find(library);
    if (loaded == g_loaded.end() || loaded->second.library.empty()) return nullptr;
    auto lib = g_libraries.find(loaded->second.library);
    if (lib == g_libraries.end()) return nullptr;
    auto fn = lib->second.find(std::string(function));
    return fn == lib->second.end() ? nullptr : fn->second;
}

// Every load gets its own handle, so freeing one leaves others on the same library valid; an
// unknown handle is ignored.
void FreeLibrary(LibHandle library) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_loaded.erase(library);
}

}  // namespace platform
