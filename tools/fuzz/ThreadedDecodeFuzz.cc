// Fuzz target of the layers' background decoding: the input is an object
// container image (the first byte's bit 0 set: header and sums rewritten
// before opening, as in fuzz_containers), and every block it announces is
// queued on the decoder thread, into memory of exactly the announced size,
// while some are asked for at once (taken back from the queue or waited
// for) and the rest collected as they finish. Each block must come back
// once, with the result and the bytes that decoding it on the calling
// thread gives.
// fuzz-max-len: 65536
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/SlotCache.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/ObjectDecoderThread.h"
#include "tools/ObjectContainerWriter.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr uint32_t kMaxBlocks = 32;

ObjectDecoderThread& Decoder() {
    static SlotCache cache(64 * 512, 512);
    struct Running {
        ObjectDecoderThread thread{&cache};
        Running() {
            if (!thread.StartDecoding()) std::abort();
        }
        ~Running() {
            thread.RequestStop();
            thread.Join();
        }
    };
    static Running running;
    return running.thread;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> image(data + 1, data + size);
    if ((data[0] & 1) != 0 && image.size() >= ObjectContainer::kHeaderBytes) {
        WriteContainerHeader(image.data(), kObjectContainerMagic, 3u << 16);
        WriteTailSum(image.data(), ObjectContainer::kHeaderBytes);
    }
    ObjectContainer container;
    if (container.OpenImage(image.data(), image.size()) != 0) return 0;
    ObjectDecoderThread& decoder = Decoder();

    // Each block gets memory of its own, a byte even for an empty one, so
    // that every request names different memory (as the cache's slots do).
    struct Block {
        uint32_t number;
        size_t size;
        std::vector<uint8_t> out;
        int result = 1;  // 1 until it came back
    };
    std::vector<Block> blocks;
    for (uint32_t b = 1; b <= container.BlockCount() && b <= kMaxBlocks; ++b) {
        const int bytes = container.GetBlockSize(b);
        if (bytes >= 0) {
            blocks.push_back({b, size_t(bytes), std::vector<uint8_t>(std::max<size_t>(bytes, 1)), 1});
        }
    }
    auto collect = [&](const DecodeResults& results) {
        for (const DecodeRequest& r : results) {
            Block* found = nullptr;
            for (Block& block : blocks) {
                if (block.out.data() == r.output && block.number == r.keyLo) found = &block;
            }
            if (found == nullptr || found->result != 1) std::abort();  // unknown or twice
            found->result = r.result;
        }
    };
    for (Block& block : blocks) {
        decoder.Enqueue({block.number, 0, block.out.data(), block.size, &container, 0});
    }
    // Every third block asked for at once, the rest as they come.
    for (size_t i = 0; i < blocks.size(); i += 3) {
        if (blocks[i].result == 1) collect(decoder.WaitFor(blocks[i].out.data()));
    }
    for (Block& block : blocks) {
        if (block.result == 1) collect(decoder.WaitFor(block.out.data()));
    }
    if (decoder.PendingCount() != 0 || !decoder.TakeResults().empty()) std::abort();

    for (const Block& block : blocks) {
        std::vector<uint8_t> here(block.out.size());
        const int result = container.DecodeBlock(block.number, here.data(), block.size);
        if (result != block.result || (result == 0 && here != block.out)) std::abort();
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    // Containers of a few shapes: group sizes, columns and coordinate shifts
    // as the map compiler writes them, blocks of one to a few dozen objects.
    std::vector<std::string> seeds;
    for (int seed = 0; seed < 3; ++seed) {
        ObjectContainerOptions o;
        o.sizeUnit = 8;
        o.groupSize = uint32_t(1 + seed * 4);
        o.coordShift = uint32_t(seed);
        o.columns = {{"", 5, kColumnGamma, false, {}}};
        if (seed > 0) o.columns.push_back({"speed", 6, kColumnSignedDelta, false, {}});
        ObjectContainerWriter writer(o);
        for (int b = 0; b < 2 + seed * 2; ++b) {
            std::vector<WrittenObject> objects(size_t(1 + b * 5));
            for (size_t i = 0; i < objects.size(); ++i) {
                objects[i].values = {uint32_t(i % 32)};
                if (seed > 0) objects[i].values.push_back(uint32_t(i % 64));
                objects[i].geometry.type = i % 2 == 0 ? 1 : 2;
                const int32_t step = 1 << seed;
                objects[i].geometry.points = {{int32_t(i) * 16 * step, b * 64 * step},
                                              {int32_t(i + 1) * 16 * step, b * 64 * step}};
                if (objects[i].geometry.type == 1) objects[i].geometry.points.resize(1);
            }
            writer.AddBlock(objects);
        }
        const std::string image = FuzzBytes(writer.Finish());
        for (const char selector : {0, 1}) seeds.push_back(selector + image);
    }
    return seeds;
}
