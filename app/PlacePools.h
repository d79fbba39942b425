// The files of the place pools ("hpool.txt", "phpool.txt") and of the
// location history ("lochist.txt") in the program folder: each is read whole,
// at most 14998 bytes, and written whole through a temporary file that
// replaces it only when complete.
//
// A file that exists but cannot be read (it cannot be opened, is too long,
// or its text does not parse cleanly) is the user's data all the same: it is
// kept as it is, its pool or history starts empty, and nothing is saved over
// it for as long as the program runs. Saving happens only over a file that
// was read successfully, was empty or did not exist.
#pragma once

#include <string>

#include "app/PlaceStores.h"

class PlacePools {
public:
    // Longest file read, and longest text written.
    static constexpr int kMaxFileSize = 14998;

    enum class FileState {
        kNotLoaded,  // not read yet: nothing is saved
        kWritable,   // read, empty or missing: saved at will
        kKept,       // there but unreadable: left alone
    };

    // The stores (not owned) are filled from and saved to files in
    // `programDir`.
    PlacePools(std::string programDir, PlacePoolStore& historyPool, PlacePoolStore& personalPool,
               LocationHistoryStore& locationHistory);

    // Each starts its store empty, then reads its file.
    void LoadHistoryPool();
    void LoadPersonalPool();
    // Takes the entries (of a kind other than 0) into the history only when
    // the opened map set has map data, the file's first entry ending up in
    // front. Without map data the file is kept as it is.
    void LoadLocationHistory(bool hasMapData);

    // Write each loaded pool, or the history, to its file anew, unless the
    // file is kept.
    void SavePlacePools();
    void SaveLocationHistory();

    FileState HistoryPoolState() const { return historyPoolState_; }
    FileState PersonalPoolState() const { return personalPoolState_; }
    FileState LocationHistoryState() const { return locationHistoryState_; }

    static constexpr const char* kHistoryPoolFile = "hpool.txt";
    static constexpr const char* kPersonalPoolFile = "phpool.txt";
    static constexpr const char* kLocationHistoryFile = "lochist.txt";

private:
    // Reads a file of the program folder whole; its text ends at its first
    // zero byte. False when there is no text to take in, with `state` set to
    // what that leaves: writable for a missing or empty file, kept for an
    // unreadable or oversized one.
    bool ReadFile(const char* name, std::string& text, FileState& state) const;
    void LoadPool(const char* name, PlacePoolStore& pool, FileState& state);
    void SavePool(const char* name, PlacePoolStore& pool, FileState state);
    bool WriteFile(const char* name, const std::string& text) const;

    std::string programDir_;
    PlacePoolStore& historyPool_;
    PlacePoolStore& personalPool_;
    LocationHistoryStore& locationHistory_;
    FileState historyPoolState_ = FileState::kNotLoaded;
    FileState personalPoolState_ = FileState::kNotLoaded;
    FileState locationHistoryState_ = FileState::kNotLoaded;
};
