#include "base/OutOfMemoryHandler.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/LowMemoryRegistry.h"
#include "base/TuneMemoryDivision.h"

int OutOfMemoryHandler(std::size_t bytes) {
    TuneMemoryDivision();
    if (!LowMemoryRegistry::Instance().Release(bytes, nullptr)) std::_Exit(kOutOfMemoryExitCode);
    return 1;
}

namespace {

std::atomic<bool> g_installed{false};
std::atomic<int> g_failingBlocks{0};

// One heap request, or null when a test asked for a failure.
void* TryHeapBlock(std::size_t bytes) {
    int failing = g_failingBlocks.load();
    while (failing > 0) {
        if (g_failingBlocks.compare_exchange_weak(failing, failing - 1)) return nullptr;
    }
    return std::malloc(bytes);
}

}  // namespace

void InstallOutOfMemoryHandler() {
    std::set_new_handler([] { OutOfMemoryHandler(1024 * 1024); });
    g_installed = true;
}

void* AllocateHeapBlock(std::size_t bytes) {
    for (;;) {
        void* block = TryHeapBlock(bytes);
        if (block != nullptr || !g_installed) return block;
        // Returns only when the clients freed what was asked; retry then,
        // as failed `new` does.
        OutOfMemoryHandler(bytes);
    }
}

void FailNextHeapBlocksForTest(int count) { g_failingBlocks = count > 0 ? count : 0; }
