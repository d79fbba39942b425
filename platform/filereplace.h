// Replacing a file in one step. The device's own move never overwrites; a
// file that must survive a crash in the middle of its rewrite is written
// under a temporary name first and then put in place with ReplaceFile, so
// that its name always holds either the complete old or the complete new
// contents.
#pragma once

#include <string_view>

namespace platform {

// Moves the file `source` over `target` (device paths in the same folder),
// replacing an existing target atomically. The folder entry is flushed to
// storage before the call returns. 0, or the device's error: 2 or 3 when the
// source or the folder is missing, 5 when access is denied (also when the
// target is a folder), 31 for any other failure.
int ReplaceFile(std::string_view source, std::string_view target);

}  // namespace platform
