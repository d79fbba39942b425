#include "base/ReplacingSave.h"

#include <atomic>
#include <cstdint>

#include "base/File.h"
#include "base/Path.h"
#include "platform/filereplace.h"

namespace {

std::atomic<SaveFault> g_fault{SaveFault::kNone};

}  // namespace

bool SaveFileReplacing(const std::string& path, const void* data, size_t size) {
    const SaveFault fault = g_fault.load();
    if (fault == SaveFault::kTemporaryFile || size > static_cast<size_t>(INT32_MAX)) return false;
    const std::string temporary = path + kReplacingSaveSuffix;
    File file;
    if (file.Open(temporary, File::kModeCreateAlways) != File::kOk) return false;
    const int n = static_cast<int>(size);
    const int toWrite = fault == SaveFault::kShortWrite ? n / 2 : n;
    bool written = (n == 0 || file.Write(data, toWrite) == n) && file.GetStatus() == File::kOk;
    written = written && file.Flush() == 1;
    written = file.Close() == File::kOk && written;
    if (!written || fault == SaveFault::kReplace || platform::ReplaceFile(temporary, path) != 0) {
        DeletePath(temporary);
        return false;
    }
    return true;
}

ScopedSaveFault::ScopedSaveFault(SaveFault fault) : previous_(g_fault.exchange(fault)) {}

ScopedSaveFault::~ScopedSaveFault() { g_fault.store(previous_); }
