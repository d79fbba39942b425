// Saving a whole file so that its name always holds either the complete old
// or the complete new contents: the bytes go to a temporary file beside it
// (the name with ".new" appended), which is flushed, closed and put in place
// with the platform's replace. Whatever step fails, the temporary file is
// removed and the old file is left byte for byte as it was. Any thread may
// save, as long as no two save the same name at once.
#pragma once

#include <cstddef>
#include <string>

inline constexpr const char* kReplacingSaveSuffix = ".new";

// True when `path` now holds exactly the `size` bytes at `data`; false, with
// the old file untouched, when the temporary file cannot be made or written
// completely or the replace is refused.
bool SaveFileReplacing(const std::string& path, const void* data, size_t size);

// The step at which every SaveFileReplacing fails while a ScopedSaveFault
// lives (tests of the callers' failure paths).
enum class SaveFault {
    kNone,
    kTemporaryFile,  // the temporary file cannot be created
    kShortWrite,     // only half of the bytes reach it
    kReplace,        // the replace is refused
};

// Installs a fault for the lifetime of the object (tests); the one installed
// before comes back afterwards.
class ScopedSaveFault {
public:
    explicit ScopedSaveFault(SaveFault fault);
    ~ScopedSaveFault();
    ScopedSaveFault(const ScopedSaveFault&) = delete;
    ScopedSaveFault& operator=(const ScopedSaveFault&) = delete;

private:
    SaveFault previous_;
};
