// Fuzz target of the map compiler's reads: a PBF file of arbitrary bytes
// read for its ways, for its relations and for everything, as stored and a
// kind at a time. Whatever the input, each read either hands over objects or
// throws the reader's error (or that the objects are out of order); it never
// crashes, never waits for ever, never ends the process and keeps no file
// descriptor.
//
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <osmium/handler.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/visitor.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "tools/OsmSampleExtract.h"
#include "tools/OsmTypeRead.h"
#include "tools/fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

// The small extract as a PBF file whose header says it is sorted by type,
// its blocks packed with zlib or left as they are; with `waysFirst` its ways
// come before its nodes all the same.
std::string SortedPbf(bool packed, bool waysFirst = false) {
    const fs::path file = FuzzFolder() / "seed.osm.pbf";
    const std::string xml = SmallOsmExtract();
    const auto kinds =
        waysFirst ? std::vector{osmium::osm_entity_bits::way, osmium::osm_entity_bits::node,
                                osmium::osm_entity_bits::relation}
                  : std::vector{osmium::osm_entity_bits::nwr};
    try {
        osmium::io::Header header;
        header.set("sorting", "Type_then_ID");
        header.set("pbf_compression", packed ? "zlib" : "none");
        osmium::io::Writer writer{file.string(), header, osmium::io::overwrite::allow};
        for (const auto kind : kinds) {
            osmium::io::Reader reader{osmium::io::File{xml.data(), xml.size(), "osm"}, kind};
            while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
            reader.close();
        }
        writer.close();
    } catch (const std::exception&) {
        return {};
    }
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return {};
    std::string bytes;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
    return {SortedPbf(true), SortedPbf(false), SortedPbf(true, true)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path input = FuzzFile("in.osm.pbf", data, size);
    struct Count : osmium::handler::Handler {
        size_t objects = 0;
        void osm_object(const osmium::OSMObject&) { ++objects; }
    };
    const struct {
        osmium::osm_entity_bits::type types;
        OsmReadOrder order;
    } reads[] = {
        {osmium::osm_entity_bits::way, OsmReadOrder::kAsStored},
        {osmium::osm_entity_bits::relation, OsmReadOrder::kAsStored},
        {osmium::osm_entity_bits::nwr, OsmReadOrder::kAsStored},
        {osmium::osm_entity_bits::nwr, OsmReadOrder::kByKind},
    };
    for (const auto& r : reads) {
        try {
            OsmTypeRead read{input.string(), r.types, r.order};
            Count count;
            read.Apply(count);
        } catch (const std::exception&) {
            // The reader's error, as the compiler reports it.
        }
    }
    FuzzCheckDescriptors();
    return 0;
}
