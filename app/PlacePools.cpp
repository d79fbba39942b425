/*
 * Moves two place pools and a location history between their stores and text files, with a state
 * for each file deciding whether it may be overwritten. Loading empties the store, reads and
 * parses the text, then records that state; saving consults it first. A load must therefore come
 * before a save, or the save does nothing.
 */
#include "app/PlacePools.h"

#include <cstring>
#include <vector>

#include "base/File.h"
#include "base/Path.h"
#include "base/ReplacingSave.h"

namespace {

// The files are read through one buffer with room for two terminating zeros.
constexpr int kBufferSize = 15000;

}  // namespace

PlacePools::PlacePools(std::string programDir, PlacePoolStore& historyPool,
                       PlacePoolStore& personalPool, LocationHistoryStore& locationHistory)
    : programDir_(std::move(programDir)),
      historyPool_(historyPool),
      personalPool_(personalPool),
      locationHistory_(locationHistory) {}

// On success `state` is left untouched, since only the caller's parse can tell whether the file
// may be overwritten.
bool PlacePools::ReadFile(const char* name, std::string& text, FileState& state) const {
    const std::string path = JoinPath(programDir_, name);
    File file;
    if (file.Open(path, File::kModeRead) != File::kOk) {
        state = PathExists(path) ? FileState::kKept : FileState::kWritable;
        return false;
    }
    const uint32_t size = file.GetSize();
    if (size == 0) {
        state = FileState::kWritable;
        return false;
    }
    std::vector<char> buffer(kBufferSize, '\0');
    // The size test must come first: it keeps the read inside the buffer, and 14998 bytes still
    // leave two zeros at the end.
    if (size > kMaxFileSize ||
        file.Read(buffer.data(), static_cast<int>(size)) != static_cast<int>(size)) {
        state = FileState::kKept;
        return false;
    }
    // Ten bytes with a zero at index 4 give four characters.
    text.assign(buffer.data(), strnlen(buffer.data(), size));
    return true;
}

bool PlacePools::WriteFile(const char* name, const std::string& text) const {
    // Through a temporary file: a failed save leaves the old file as it was.
    return SaveFileReplacing(JoinPath(programDir_, name), text.data(), text.size());
}

void PlacePools::LoadPool(const char* name, PlacePoolStore& pool, FileState& state) {
    pool.Reset();
    std::string text;
    if (!ReadFile(name, text, state)) return;
    std::vector<std::string> errors;
    const bool ok = pool.FromText(text, errors);
    // A parse that succeeds but reports errors is refused too, and the reset drops whatever
    // entries it had already put in the pool.
    if (!ok || !errors.empty()) {
        pool.Reset();
        state = FileState::kKept;
        return;
    }
    state = FileState::kWritable;
}

void PlacePools::LoadHistoryPool() { LoadPool(kHistoryPoolFile, historyPool_, historyPoolState_); }

void PlacePools::LoadPersonalPool() {
    LoadPool(kPersonalPoolFile, personalPool_, personalPoolState_);
}

void PlacePools::SavePool(const char* name, PlacePoolStore& pool, FileState state) {
    // This also stops a pool not loaded yet, whose save would replace the file's places with an
    // empty pool.
    if (state != FileState::kWritable) return;
    WriteFile(name, pool.ToText());
}

void PlacePools::SavePlacePools() {
    SavePool(kHistoryPoolFile, historyPool_, historyPoolState_);
    SavePool(kPersonalPoolFile, personalPool_, personalPoolState_);
}

void PlacePools::LoadLocationHistory(bool hasMapData) {
    locationHistory_.Clear();
    std::string text;
    if (!ReadFile(kLocationHistoryFile, text, locationHistoryState_)) return;
    std::vector<std::unique_ptr<ParsedLocation>> entries;
    if (!locationHistory_.ParseText(text, entries) || !hasMapData) {
        // Not taken in: saving the empty history would lose the file's entries.
        locationHistoryState_ = FileState::kKept;
        return;
    }
    // Added from last to first: entries A, B, C go in as C, B, A.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if ((*it)->Kind() != 0) locationHistory_.Add(**it);
    }
    locationHistoryState_ = FileState::kWritable;
}

void PlacePools::SaveLocationHistory() {
    if (locationHistoryState_ != FileState::kWritable) return;
    // The limit matches the longest file ReadFile accepts, so the next load can take the text
    // back.
    WriteFile(kLocationHistoryFile, locationHistory_.ToText(kMaxFileSize));
}
