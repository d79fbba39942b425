// The process-wide objects that exist before the entry point runs, checked in
// a fresh process in which nothing but the static initialisers has run (no
// start-up, no other test).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/AllocatorRegistry.h"
#include "base/DeviceDefaults.h"
#include "base/LogChannel.h"
#include "base/LogManager.h"
#include "base/LowMemoryRegistry.h"
#include "base/SettingsKeys.h"
#include "gps/BaudRates.h"
#include "graphics/MatrixStack.h"
#include "graphics/ModelLoaderQueue.h"
#include "graphics/ScratchArena.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/DataKeyProvider.h"
#include "mapdata/MapDataLogs.h"
#include "mapdata/MapFolder.h"
#include "maprender/LandmarkMeshes.h"
#include "maprender/RendererLogs.h"
#include "maprender/RendererMemory.h"
#include "navigation/AutoZoomLog.h"
#include "routing/MapObjectStore.h"
#include "search/PoiDetectLog.h"
#include "ui/EmptyText.h"
#include "ui/KeyBindingTable.h"
#include "ui/LayoutNode.h"

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::fprintf(stderr, "not as before start-up: %s\n", what.c_str());
}

void CheckChannel(LogChannel* channel, const char* name) {
    Check(channel != nullptr && channel == LogManager::Instance().GetChannel(name),
          std::string("channel ") + name);
    if (channel == nullptr) return;
    Check(channel->GetThreshold() == 5 && channel->GetFlags() == 7,
          std::string("threshold and flags of ") + name);
}

void CheckArena(const ScratchArena& arena, int n, const char* name) {
    Check(arena.BlockWords() == (1u << n), std::string("block size of ") + name);
    Check(arena.Blocks().size() == 1 && arena.Blocks()[0] != nullptr && arena.Current() == 0 &&
              arena.Used() == 0,
          std::string("first block of ") + name);
}

void CheckBlocks(const BlockArena& arena, uint32_t elements, const char* name) {
    Check(arena.ElementsPerBlock() == elements, std::string("block size of ") + name);
    Check(arena.Blocks().size() == 1 && arena.Blocks()[0] != nullptr && arena.CurrentBlock() == 0 &&
              arena.Used() == 0,
          std::string("first block of ") + name);
}

void CheckPool(const FrameChunkPool& pool, uint32_t units, FrameChunkPool::Unit unit,
               const char* name) {
    Check(pool.ChunkSize() == units && pool.GetUnit() == unit,
          std::string("chunk size of ") + name);
    Check(pool.ChunkCount() == 1 && pool.CurrentChunk() == 0 && pool.Used() == 0,
          std::string("first chunk of ") + name);
}

// Everything is read before anything is made on demand (the baud-rate table
// and the allocators last).
int CheckGlobals() {
    Check(EmptyText.empty(), "shared empty text");

    CheckBlocks(ItemArena, 32768, "item arena");  // 16384 draw items of two elements
    CheckBlocks(RecordArena, 512, "record arena");

    Check(KeyBindingTable.empty(), "key bindings empty");
    Check(LoadedLayoutTable.empty(), "layout table empty");

    CheckChannel(AutoZoomerLog, "AUTO_ZOOMER");

    int rows = 0;
    const SettingDefault* row = BuiltInSettingDefaults();
    while (row[rows].key != kNoSettingKey) ++rows;
    // 203 rows of the program's keys and the end row, and the two secrets of
    // the map data files.
    Check(rows + 1 == 205, "205 rows of built-in defaults, " + std::to_string(rows + 1));
    Check(row[0].section == SettingSection::Route && row[0].key == SettingKey::RouteVehicle,
          "first built-in default");

    const DeviceDefaultsEntry* devices = DeviceDefaultsTable();
    Check(devices != nullptr && devices[0].oemInfo != nullptr && devices[0].overrides != nullptr,
          "per-device defaults");

    CheckChannel(PoiDetectLog, "POI_DETECT");

    Check(LowMemoryRegistry::Instance().ClientCount() == 0, "no low-memory client registered");

    for (int m = 0; m < kMatrixStackMatrices; ++m)
        for (int i = 0; i < 16; ++i)
            Check(MatrixStack::State().matrices[m].m[i] == (i % 5 == 0 ? 1.0f : 0.0f),
                  "identity matrix " + std::to_string(m) + " element " + std::to_string(i));
    Check(MatrixStack::State().depth == 0, "matrix stack empty");

    CheckChannel(ObjectTransformLog, "OBJ_TRANSF");
    CheckChannel(MapViewLog, "MAP_VIEW");

    CheckPool(RenderPool.PoolA(), 32768, FrameChunkPool::kWords, "render pool A");
    CheckPool(RenderPool.PoolB(), 10240, FrameChunkPool::kBytes, "render pool B");
    CheckPool(RenderPool.PoolC(), 16384, FrameChunkPool::kBytes, "render pool C");
    CheckPool(DecorationArena, 256, FrameChunkPool::kWords, "decoration arena");
    CheckPool(WordPool, 2500, FrameChunkPool::kWords, "word pool");
    CheckPool(VertexPool, 20000, FrameChunkPool::kBytes, "vertex pool");
    CheckPool(MeshPool, 5 * sizeof(ExtrudedMesh), FrameChunkPool::kBytes, "mesh pool");

    Check(ModelLoader.queue.empty() && ModelLoader.loaded.empty(), "model loader lists empty");
    Check(!ModelLoader.work.Wait(0), "model loader signal not set");
    Check(ModelLoader.loaderThread == nullptr, "no model loader thread");

    CheckChannel(ObjectTransform3DLog, "OBJ_TRANSF_3D");

    CheckArena(PointPool, 14, "point pool");
    CheckArena(ListPool, 11, "point-list pool");

    CheckChannel(ReaderLog, "Reader");
    CheckPool(ClippingPool, 65536, FrameChunkPool::kBytes, "clipping pool");
    CheckChannel(LabelCacheLog, "LCACHE");
    CheckChannel(LibMapLog, "LIBMAP2");
    CheckChannel(LayersLog, "LAYERS");

    Check(!AllowedBaudRatesFilled(), "baud-rate table empty");
    const auto& rates = AllowedBaudRates();
    Check(rates.size() == 15 && rates.begin()->second == 110 && rates.at(12) == 115200 &&
              rates.rbegin()->second == 256000,
          "baud-rate table filled on first use");

    // The off-road routes' fixed map: units of 1/100000 degree and a map
    // folder named by the map-reader value, which names no folder.
    const MapObjectStore& store = MapObjectStore::Instance();
    Check(store.GetCoordinateSystem() != nullptr &&
              store.GetCoordinateSystem()->GetUnitsPerDegree() == 100000,
          "map object store's coordinate system");
    Check(store.Product() != nullptr &&
              store.Product()->name == BuiltInDataKeys().MapReaderPassword() &&
              store.Product()->productInfo.fmtVersion == 1,
          "map object store's product");

    // The allocator specifications in use name allocators of their own.
    AllocatorRegistry& allocators = AllocatorRegistry::Instance();
    Allocator* heap = allocators.GetAllocator("std");
    Allocator* pages = allocators.GetAllocator("mmap-grow,2");
    Allocator* labels = allocators.GetAllocator("lc:mmap-grow,2");
    Check(heap != nullptr && pages != nullptr && labels != nullptr && pages != labels &&
              heap != pages,
          "allocator specifications");
    return failures;
}

TEST(StaticInitialisationTest, GlobalsHoldTheirValuesBeforeStartUp) {
    // A new process that runs only this check: the state the entry point
    // finds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(CheckGlobals()), testing::ExitedWithCode(0), "");
}

}  // namespace
