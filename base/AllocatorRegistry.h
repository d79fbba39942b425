// The process-wide allocators, each made from a short specification text.
//
// A specification is an optional tag and ":", a word, then decimal arguments
// separated by ",":
//   "std"                       the general heap
//   "mmap-lmt[,MB]"             one reserved region of MB MiB (default 32)
//   "mmap-grow[,MB]"            growing regions of MB MiB (default 2)
//   "mmap-chunk,SIZE,MB"        one region of equal blocks
//   "mmap-multi-chunk,SIZE,MB"  a growing list of such regions
// The tag is not interpreted; it only makes a distinct instance, so
// "lc:mmap-grow,2" is an allocator of its own beside "mmap-grow,2".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/Allocator.h"

// A new allocator for a specification without its tag, or null when the word
// is unknown or a required argument is missing.
std::unique_ptr<Allocator> CreateAllocatorFromSpec(std::string_view spec);

class AllocatorRegistry {
public:
    AllocatorRegistry() = default;
    AllocatorRegistry(const AllocatorRegistry&) = delete;
    AllocatorRegistry& operator=(const AllocatorRegistry&) = delete;
    // Deletes every allocator, which gives their address space back.
    ~AllocatorRegistry();

    // The process-wide registry, built on first use, destroyed at exit.
    static AllocatorRegistry& Instance();

    // The allocator registered under exactly this text, created on first
    // request and owned by the registry; null for a text that names no
    // allocator (nothing is registered then). Takes no lock: callers on
    // several threads serialise their use.
    Allocator* GetAllocator(std::string_view spec);

    std::size_t Count() const { return allocators_.size(); }

private:
    std::map<std::string, std::unique_ptr<Allocator>, std::less<>> allocators_;
};
