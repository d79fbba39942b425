#pragma once
// A named block of shared memory that another process on this machine opens
// by its name: the remote-control server puts a rendered map image into one
// for its client. Names are single words ("MapViewImage"): no "/", never
// "." or "..", so a name cannot reach outside the system's shared-memory
// folder. A created block is new, readable and writable by this user only
// (mode 0600), and its name is removed again when the block is closed; a
// block whose name exists already is never taken over. A process that still
// maps a closed block keeps reading it. One thread uses an object at a time.
//
// While its creator holds it open a block carries a lock, which the system
// lets go when the creator ends in whatever way: a block whose lock can be
// had was left by a process that is gone (one that crashed with it open),
// and RemoveAbandoned clears such blocks away.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory() { Close(); }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // A new zero-filled block of `size` bytes under the name. False, leaving
    // the object as it was, when it is open already, when the name is not a
    // single word or `size` is 0, when a block of that name exists (another
    // process still holds one), or when the system has no room.
    bool Create(std::string_view name, size_t size);
    // Maps an existing block of at least `size` bytes for reading and
    // writing, without owning its name (a client's side). False when open
    // already, for a bad name, or when no such block exists or it is smaller.
    bool Open(std::string_view name, size_t size);
    // Copies size bytes to offset; false when not open or when the range
    // does not lie inside the block.
    bool Write(const void* data, size_t offset, size_t size);
    // Unmaps the block and, when this object created it, removes its name.
    // False when it was not open.
    bool Close();
    bool IsOpen() const { return view_ != nullptr; }
    // The mapped bytes; null and 0 while closed.
    const uint8_t* Data() const { return view_; }
    size_t Size() const { return size_; }

    // A single word as above.
    static bool IsValidName(std::string_view name);

    // Removes the blocks named `prefix` followed by exactly 16 hexadecimal
    // digits that belong to this process's user and whose creator is gone.
    // A block that a live process created (whichever), another user's, or
    // one of any other name stays. Answers how many were removed.
    static size_t RemoveAbandoned(std::string_view prefix);

private:
    bool Map(std::string_view name, size_t size, bool create);

    uint8_t* view_ = nullptr;
    size_t size_ = 0;
    // Set while this object owns the name.
    std::string ownedName_;
    // The created block's descriptor, which holds its lock; -1 otherwise.
    int lockFd_ = -1;
};

}  // namespace platform
