#include "base/AllocatorRegistry.h"

#include <cctype>
#include <vector>

#include "base/ChunkPool.h"
#include "base/GrowingVmArena.h"
#include "base/HeapAllocator.h"
#include "base/MultiChunkPool.h"
#include "base/NumberText.h"
#include "base/VmArena.h"

namespace {

// Decimal value of the text's start: blanks and a sign allowed, stopping at
// the first other character; 0 without digits.
int ParseArgument(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::unique_ptr<Allocator> CreateAllocatorFromSpec(std::string_view spec) {
    const std::vector<std::string> pieces = SplitString(spec, ",");
    const std::string_view word = pieces.empty() ? std::string_view() : pieces.front();
    std::vector<int> args;
    for (size_t i = 1; i < pieces.size(); ++i) args.push_back(ParseArgument(pieces[i]));
    if (word == "std") return std::make_unique<HeapAllocator>();
    if (word == "mmap-lmt") return std::make_unique<VmArena>(args.empty() ? 32 : args[0]);
    if (word == "mmap-chunk" || word == "mmap-multi-chunk") {
        // A block size below one byte describes no block.
        if (args.size() < 2 || args[0] <= 0) return nullptr;
        std::size_t blockSize = static_cast<std::size_t>(args[0]);
        if (word == "mmap-chunk")
            return std::make_unique<ChunkPool>(blockSize, static_cast<int>(args[1] & 0xFFFF));
        return std::make_unique<MultiChunkPool>(blockSize, args[1]);
    }
    if (word == "mmap-grow") return std::make_unique<GrowingVmArena>(args.empty() ? 2 : args[0]);
    return nullptr;
}

AllocatorRegistry::~AllocatorRegistry() = default;

AllocatorRegistry& AllocatorRegistry::Instance() {
    static AllocatorRegistry registry;
    return registry;
}

Allocator* AllocatorRegistry::GetAllocator(std::string_view spec) {
    auto it = allocators_.find(spec);
    if (it != allocators_.end()) return it->second.get();
    std::size_t colon = spec.find(':');
    std::string_view untagged = colon == std::string_view::npos ? spec : spec.substr(colon + 1);
    std::unique_ptr<Allocator> created = CreateAllocatorFromSpec(untagged);
    if (!created) return nullptr;
    Allocator* result = created.get();
    allocators_.emplace(std::string(spec), std::move(created));
    return result;
}
