// Fuzz target of what the traffic worker thread reads: the input's first two
// bytes (little-endian) are the first element key asked for, the rest is the
// detail file "ti.1" of area 1 of a map folder set. Payload jobs for eight
// keys from there, in classes 2 and 6 and levels 0 to 2, go to a running
// worker one at a time. Each must come back once, and as the detail file read
// on the calling thread answers: found (within the worker's budget) with the
// same bytes, or not found; nothing may stay handed out.
// fuzz-max-len: 65536
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "mapdata/MapFolderSet.h"
#include "routing/TrafficDetailFile.h"
#include "routing/TrafficFiles.h"
#include "routing/TrafficWorker.h"
#include "tools/TrafficFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr uint32_t kMapId = 0x00ABCD00;

void Check(bool promise) {
    if (!promise) std::abort();
}

TrafficJob Job(uint32_t key, int classCode, int level) {
    const TrafficObjectId id = TrafficObjectId::Pattern(key, 1, classCode, level);
    TrafficJob job;
    job.idLo = id.lo;
    job.idHi = id.hi;
    return job;
}

std::vector<uint8_t> Payload(size_t items, uint8_t fill) {
    return EncodeTrafficPayload({{1, std::vector<std::array<uint8_t, 3>>(items, {fill, fill, fill})}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t first = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    const std::string path = WriteFuzzFile("ti.1", data + 2, size - 2, "tw\\pol");
    MapFolderSet folders;
    folders.Scan("\\tw");
    TrafficDetailFile direct;
    // The worker finds an area's file by the area its header names.
    const bool opened = direct.Open(path, kMapId) == 0 && direct.Header().area == 1;

    TrafficWorker worker(&folders, kMapId);
    Check(worker.Start());
    for (const int classCode : {2, 6}) {
        for (int level = 0; level <= 2; ++level) {
            for (uint32_t key = first; key < first + 8; ++key) {
                const TrafficJob job = Job(key, classCode, level);
                worker.PostJob(job);
                std::vector<TrafficJob> done;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (done.empty() && std::chrono::steady_clock::now() < deadline) {
                    worker.TakeFinished(done);
                    if (done.empty()) std::this_thread::yield();
                }
                Check(done.size() == 1 && done[0].idLo == job.idLo && done[0].idHi == job.idHi);
                Check(worker.BytesHandedOut() == 0);
                uint32_t offset = 0;
                uint16_t length = 0;
                std::vector<uint8_t> bytes;
                const bool found = opened && direct.Find({job.idLo, job.idHi}, offset, length) &&
                                   length <= TrafficWorker::kPayloadBudget &&
                                   direct.Read(offset, length, bytes);
                if (found) {
                    Check(done[0].status == 0 && done[0].length == length &&
                          done[0].data == bytes);
                } else {
                    Check(done[0].status == TrafficJob::kNotFound && done[0].data.empty());
                }
            }
        }
    }
    worker.Stop();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    DetailFileContents pol;
    pol.area = 1;
    pol.mapId = kMapId | 0x3C;
    pol.levels = 2;
    pol.classes = {2, 6};
    pol.payloads[{1, 2}] = {{10, Payload(1, 7)}, {11, Payload(40, 1)}, {13, Payload(3, 3)}};
    pol.payloads[{0, 1}] = {{12, Payload(2, 9)}};
    std::vector<std::string> seeds;
    for (const uint32_t first : {8u, 10u}) {
        seeds.push_back(std::string{char(first), 0} + FuzzBytes(WriteDetailFile(pol)));
    }
    return seeds;
}
