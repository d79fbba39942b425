// A registry key opened by a textual path: a root name ("LMachine",
// "CUser" or "CRoot"), a backslash and the sub-key path, e.g.
// "LMachine\Software\Velmor\Trovika". Names and texts are UTF-8.
// Every operation on a closed key fails without touching the store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

class RegKey {
public:
    RegKey() = default;
    // Opens the path for reading; IsOpen tells whether that worked.
    explicit RegKey(const std::string& path);
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Closes the current key, then opens the path. An unknown root name fails.
    bool Open(const std::string& path, uint32_t access = 0);
    // True when nothing was open or the close succeeded.
    bool Close();
    bool IsOpen() const { return handle_ != 0; }

    // A second handle to the same key in `out`; false when this key is closed.
    bool Duplicate(RegKey& out) const;
    // Creates `path` (backslash-separated) below `parent` one level at a time
    // and opens its last level in `out`. False on any failure or a closed
    // parent.
    static bool CreatePath(const RegKey& parent, const std::string& path, RegKey& out);

    bool QueryDword(const std::string& name, uint32_t& value) const;
    bool SetDword(const std::string& name, uint32_t value);
    // At most 255 characters (a 512-byte buffer with the terminating NUL).
    bool QueryString(const std::string& name, std::string& value) const;
    bool SetString(const std::string& name, const std::string& value);
    // The names of the sub-keys; false when closed.
    bool EnumSubKeys(std::vector<std::string>& names) const;

    platform::RegHandle Handle() const { return handle_; }

private:
    platform::RegHandle handle_ = 0;
};
