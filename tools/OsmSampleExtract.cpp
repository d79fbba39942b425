/*
 * Supplies one tiny hand-written map as XML text, as PBF bytes and as the files the map compiler
 * makes of it. Both conversions work in a fresh temporary folder, read the results back into
 * memory and remove the folder before they return. Failure is reported by an empty result: a
 * folder that cannot be made, data that libosmium rejects or a compile that fails.
 * CompiledSmallExtract feeds the compiler the XML itself, not the PBF form.
 */
#include "tools/OsmSampleExtract.h"

// libosmium's builders trip a false -Wstringop-overread of gcc once inlined
// (clang has no such warning and would warn about the unknown name).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#pragma GCC diagnostic pop

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include "tools/OsmMapCompiler.h"

// A small hand-made extract (1 map unit = 0.00001 degree):
//
//   43.7010  n1 ---- Rue Haute (w10) ---- n2 ---- n3
//   43.7000  n4 ---> Boulevard (w11 drawn n5 -> n4, oneway=-1) ---> n5
//                         cafe n30 (7.4005, 43.7005)
//   forest r20: outer w13 square 7.4100..7.4200 x 43.7100..43.7200 with the
//   hole w14 7.4140..7.4160 x 43.7140..43.7160; w15 a building of 4 levels;
//   w12 a service bridge with a limit of 30; n31 the suburb "Quartier".
std::string SmallOsmExtract() {
    // Closed ways repeat their first node at the end, as w13 does with n11. Ways 13 and 14 carry
    // no tags of their own: the forest and its hole exist only through relation 20, so they test
    // the assembly of multipolygons. Way 11 lists n5 before n4 and has oneway=-1, so traffic runs
    // from n4 to n5. The longitude of n3 has a fifth decimal, which is one whole map unit.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
 <bounds minlat="43.6900" minlon="7.3900" maxlat="43.7300" maxlon="7.4300"/>
 <node id="1" version="1" lat="43.7010" lon="7.4000"/>
 <node id="2" version="1" lat="43.7010" lon="7.4010"/>
 <node id="3" version="1" lat="43.7012" lon="7.40205"/>
 <node id="4" version="1" lat="43.7000" lon="7.4000"/>
 <node id="5" version="1" lat="43.7000" lon="7.4030"/>
 <node id="6" version="1" lat="43.7020" lon="7.4000"/>
 <node id="7" version="1" lat="43.7020" lon="7.4005"/>
 <node id="11" version="1" lat="43.7100" lon="7.4100"/>
 <node id="12" version="1" lat="43.7100" lon="7.4200"/>
 <node id="13" version="1" lat="43.7200" lon="7.4200"/>
 <node id="14" version="1" lat="43.7200" lon="7.4100"/>
 <node id="21" version="1" lat="43.7140" lon="7.4140"/>
 <node id="22" version="1" lat="43.7140" lon="7.4160"/>
 <node id="23" version="1" lat="43.7160" lon="7.4160"/>
 <node id="24" version="1" lat="43.7160" lon="7.4140"/>
 <node id="41" version="1" lat="43.7050" lon="7.4050"/>
 <node id="42" version="1" lat="43.7050" lon="7.4052"/>
 <node id="43" version="1" lat="43.7052" lon="7.4052"/>
 <node id="44" version="1" lat="43.7052" lon="7.4050"/>
 <node id="30" version="1" lat="43.7005" lon="7.4005">
  <tag k="amenity" v="cafe"/><tag k="name" v="Café Central"/>
  <tag k="addr:street" v="Rue Haute"/><tag k="addr:housenumber" v="7"/>
 </node>
 <node id="31" version="1" lat="43.7030" lon="7.4020">
  <tag k="place" v="suburb"/><tag k="name" v="Quartier"/>
 </node>
 <way id="10" version="1"><nd ref="1"/><nd ref="2"/><nd ref="3"/>
  <tag k="highway" v="residential"/><tag k="name" v="Rue Haute"/></way>
 <way id="11" version="1"><nd ref="5"/><nd ref="4"/>
  <tag k="highway" v="primary"/><tag k="oneway" v="-1"/><tag k="name" v="Boulevard"/></way>
 <way id="12" version="1"><nd ref="6"/><nd ref="7"/>
  <tag k="highway" v="service"/><tag k="bridge" v="yes"/><tag k="maxspeed" v="30"/></way>
 <way id="13" version="1"><nd ref="11"/><nd ref="12"/><nd ref="13"/><nd ref="14"/><nd ref="11"/></way>
 <way id="14" version="1"><nd ref="21"/><nd ref="22"/><nd ref="23"/><nd ref="24"/><nd ref="21"/></way>
 <way id="15" version="1"><nd ref="41"/><nd ref="42"/><nd ref="43"/><nd ref="44"/><nd ref="41"/>
  <tag k="building" v="yes"/><tag k="building:levels" v="4"/></way>
 <relation id="20" version="1">
  <member type="way" ref="13" role="outer"/><member type="way" ref="14" role="inner"/>
  <tag k="type" v="multipolygon"/><tag k="landuse" v="forest"/><tag k="name" v="Bois"/>
 </relation>
</osm>
)";
}

std::string OsmXmlToPbf(const std::string& xml) {
    namespace fs = std::filesystem;
    // mkdtemp overwrites the six X in place, so the pattern must be a writable string and holds
    // the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "trovika-osm-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    const fs::path folder = pattern;
    const fs::path pbf = folder / "extract.osm.pbf";
    std::string bytes;
    try {
        // The reader works on the caller's bytes without a file of its own, so `xml` has to
        // outlive it; "osm" selects the XML format.
        osmium::io::Reader reader{osmium::io::File{xml.data(), xml.size(), "osm"}};
        osmium::io::Writer writer{pbf.string()};
        while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
        // Closing by hand finishes the file before it is read back below, and lets a late write
        // error arrive as an exception, which a destructor could not pass on.
        writer.close();
        reader.close();
        std::ifstream in(pbf, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        bytes = text.str();
    } catch (const std::exception&) {
        // A failure at any step ends up here, so the caller sees either the whole file or nothing.
        bytes.clear();
    }
    std::error_code ec;
    // The overload with an error code does not throw when the folder cannot be removed, so the
    // bytes already read are still returned.
    fs::remove_all(folder, ec);
    return bytes;
}

std::map<std::string, std::vector<uint8_t>> CompiledSmallExtract() {
    namespace fs = std::filesystem;
    std::map<std::string, std::vector<uint8_t>> files;
    std::string pattern = (fs::temp_directory_path() / "trovika-osm-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return files;
    const fs::path folder = pattern;
    const std::string xml = SmallOsmExtract();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // compiler opens the file.
    std::ofstream(folder / "small.osm", std::ios::binary) << xml;
    OsmCompileOptions options;
    options.input = (folder / "small.osm").string();
    options.target = (folder / "map").string();
    std::string error;
    // The folder is listed only after a successful compile, so files left by a failed one are not
    // returned.
    if (CompileOsmMap(options, nullptr, error)) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder / "map")) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration.
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            // The key has '/' between its parts on every platform. The map orders the files by
            // path, so the order in which the directory lists them does not matter.
            files[fs::relative(e.path(), folder / "map").generic_string()] = std::move(bytes);
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return files;
}
