// A test allocator over the heap that records what it is asked for and what
// it gets back, and can refuse: always (failing) or once a number of blocks
// has been handed out.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <set>
#include <vector>

#include "base/Allocator.h"

class CountingAllocator : public Allocator {
public:
    CountingAllocator() = default;
    // Hands out `blocks` blocks, then refuses.
    explicit CountingAllocator(int blocks) : left_(blocks) {}

    void* Allocate(std::size_t size) override {
        ++allocations;
        sizes.push_back(size);
        if (failing || left_ == 0) return nullptr;
        if (left_ > 0) --left_;
        void* p = std::malloc(size);
        if (p != nullptr) live.insert(p);
        return p;
    }
    void Free(void* p) override {
        if (p == nullptr) return;
        ++frees;
        EXPECT_EQ(live.erase(p), 1u) << "freed twice or never allocated";
        std::free(p);
    }

    bool failing = false;
    int allocations = 0;             // requests, refused ones included
    std::vector<std::size_t> sizes;  // the byte size of every request
    int frees = 0;                   // blocks given back
    std::set<void*> live;            // handed out and not yet given back

private:
    int left_ = -1;  // blocks still to hand out; negative: no limit
};
