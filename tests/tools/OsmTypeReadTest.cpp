#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/visitor.hpp>
#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tests/tools/UntypedBlock.h"
#include "tools/OsmTiledExtract.h"
#include "tools/OsmTypeRead.h"

namespace {

using Objects = std::vector<std::pair<int, int64_t>>;  // type, id, in the order read

struct Collect : osmium::handler::Handler {
    Objects objects;
    void osm_object(const osmium::OSMObject& o) {
        objects.emplace_back(static_cast<int>(o.type()), o.id());
    }
};

Objects PlainRead(const std::string& path, osmium::osm_entity_bits::type types) {
    Collect collect;
    osmium::io::Reader reader{path, types, osmium::io::read_meta::no};
    osmium::apply(reader, collect);
    reader.close();
    return collect.objects;
}

// A 2 x 2 country of Monaco copies (about a hundred blocks of nodes, a
// dozen of ways, one of relations, sorted by type as extracts are), and the
// same objects written again with a header that does not say they are
// sorted.
class OsmTypeReadTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        root_ = new TempDeviceRoot;
        sorted_ = root_->HostPath("\\sorted.osm.pbf");
        unsorted_ = root_->HostPath("\\unsorted.osm.pbf");
        std::string error;
        if (!WriteTiledExtract(MonacoExtract(), sorted_, 2, nullptr, error)) {
            error_ = error;
            return;
        }
        osmium::io::Reader reader{sorted_};
        osmium::io::Header header;
        header.add_box(reader.header().box());
        osmium::io::Writer writer{unsorted_, header};
        while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
        writer.close();
        reader.close();
    }
    static void TearDownTestSuite() { delete root_; }
    void SetUp() override {
        if (root_ == nullptr) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        ASSERT_TRUE(error_.empty()) << error_;
    }

    static TempDeviceRoot* root_;
    static std::string sorted_, unsorted_, error_;
};

TempDeviceRoot* OsmTypeReadTest::root_ = nullptr;
std::string OsmTypeReadTest::sorted_, OsmTypeReadTest::unsorted_, OsmTypeReadTest::error_;

// One PBF block as a file holds it: its header's length, its header, the
// block (left unpacked), its size given as a number or, with `sizeFixed32`,
// as a field of another wire type.
std::string PbfBlock(const char* type, const std::string& data, bool sizeFixed32 = false) {
    std::string blob, header;
    {
        protozero::pbf_writer w{blob};
        w.add_bytes(1, data);  // raw
        if (sizeFixed32) {
            w.add_fixed32(2, static_cast<uint32_t>(data.size()));
        } else {
            w.add_int32(2, static_cast<int32_t>(data.size()));
        }
    }
    {
        protozero::pbf_writer w{header};
        w.add_string(1, type);
        w.add_int32(3, static_cast<int32_t>(blob.size()));
    }
    const auto n = static_cast<uint32_t>(header.size());
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + header + blob;
}

// A block of objects: its string table (no strings but the empty one) and
// its groups, each already written.
std::string ObjectBlock(const std::vector<std::string>& groups) {
    std::string block;
    protozero::pbf_writer w{block};
    {
        protozero::pbf_writer table{w, 1};
        table.add_string(1, "");
    }
    for (const std::string& group : groups) w.add_message(2, group);
    return block;
}

std::string NodeGroup(int64_t id) {
    std::string group, node;
    {
        protozero::pbf_writer n{node};
        n.add_sint64(1, id);
        n.add_sint64(8, 437000000 + id);  // lat, in 100 nanodegrees
        n.add_sint64(9, 74000000 + id);
    }
    protozero::pbf_writer{group}.add_message(1, node);
    return group;
}

std::string WayGroup(int64_t id, std::vector<int64_t> refs) {
    for (size_t i = refs.size(); i-- > 1;) refs[i] -= refs[i - 1];  // stored as differences
    std::string group, way;
    {
        protozero::pbf_writer w{way};
        w.add_int64(1, id);
        w.add_packed_sint64(8, refs.begin(), refs.end());
    }
    protozero::pbf_writer{group}.add_message(3, way);
    return group;
}

std::string RelationGroup(int64_t id, int64_t member, int type) {
    std::string group, relation;
    {
        protozero::pbf_writer r{relation};
        r.add_int64(1, id);
        const int32_t roles[] = {0};
        const int64_t members[] = {member};
        const int32_t types[] = {type};
        r.add_packed_int32(8, std::begin(roles), std::end(roles));
        r.add_packed_sint64(9, std::begin(members), std::end(members));
        r.add_packed_int32(10, std::begin(types), std::end(types));
    }
    protozero::pbf_writer{group}.add_message(4, relation);
    return group;
}

// A file sorted by type whose second block holds a way and then a relation,
// as a writer that fills each block to its size rather than ending it at a
// new kind writes them.
TEST(OsmTypeReadBlocksTest, ABlockThatEndsWithTheWantedKindIsRead) {
    TempDeviceRoot root;
    const std::string path = root.HostPath("\\mixed.osm.pbf");
    std::string header;
    {
        protozero::pbf_writer w{header};
        w.add_string(4, "OsmSchema-V0.6");
        w.add_string(5, "Sort.Type_then_ID");
    }
    std::ofstream(path, std::ios::binary)
        << PbfBlock("OSMHeader", header)
        << PbfBlock("OSMData", ObjectBlock({NodeGroup(1), NodeGroup(2), NodeGroup(3)}))
        << PbfBlock("OSMData", ObjectBlock({WayGroup(10, {1, 2, 3}), RelationGroup(20, 10, 1)}))
        << PbfBlock("OSMData", ObjectBlock({RelationGroup(21, 1, 0)}));
    const Objects relations = {{static_cast<int>(osmium::item_type::relation), 20},
                               {static_cast<int>(osmium::item_type::relation), 21}};
    ASSERT_EQ(PlainRead(path, osmium::osm_entity_bits::relation), relations);
    Collect collect;
    OsmTypeRead read{path, osmium::osm_entity_bits::relation};
    read.Apply(collect);
    EXPECT_EQ(collect.objects, relations);
    EXPECT_GT(read.Skipped(), 0u);  // the nodes' block
}

// The header block of a file that says it is sorted by type, or not.
std::string HeaderBlock(bool saysSorted) {
    std::string header;
    protozero::pbf_writer w{header};
    w.add_string(4, "OsmSchema-V0.6");
    if (saysSorted) w.add_string(5, "Sort.Type_then_ID");
    return PbfBlock("OSMHeader", header);
}

Objects ByKind(const std::string& path) {
    Objects all;
    for (const auto kind : {osmium::osm_entity_bits::node, osmium::osm_entity_bits::way,
                            osmium::osm_entity_bits::relation}) {
        const Objects some = PlainRead(path, kind);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

// A read as stored stops at the first kind that comes after a later one,
// saying whether the header promised otherwise; a read by kind hands over
// every object, nodes first, and leaves no block out.
TEST(OsmTypeReadBlocksTest, AKindAfterALaterOneStopsAReadAsStoredAndAReadByKindPutsThemInOrder) {
    const std::string nodes = PbfBlock("OSMData", ObjectBlock({NodeGroup(1), NodeGroup(2)}));
    const std::string fallingNodes = PbfBlock("OSMData", ObjectBlock({NodeGroup(2), NodeGroup(1)}));
    const std::string ways = PbfBlock("OSMData", ObjectBlock({WayGroup(10, {1, 2})}));
    const std::string relations = PbfBlock("OSMData", ObjectBlock({RelationGroup(20, 10, 1)}));
    struct Case {
        const char* name;
        std::string bytes;
        const char* stopsAt;  // null: read through
        bool saidSorted;
    };
    const Case cases[] = {
        {"sorted", HeaderBlock(true) + nodes + ways + relations, nullptr, false},
        {"node ids falling", HeaderBlock(true) + fallingNodes + ways + relations, nullptr, false},
        {"ways first", HeaderBlock(false) + ways + nodes + relations, "a node after a way", false},
        {"ways first, said sorted", HeaderBlock(true) + ways + nodes + relations,
         "a node after a way", true},
        // The relations' read as stored would skip the relations' block.
        {"relations first, said sorted", HeaderBlock(true) + relations + nodes + ways,
         "a node after a relation", true},
    };
    TempDeviceRoot root;
    const std::string path = root.HostPath("\\kinds.osm.pbf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const Objects stored = PlainRead(path, osmium::osm_entity_bits::nwr);
        ASSERT_EQ(stored.size(), 4u);
        Collect asStored;
        try {
            OsmTypeRead{path, osmium::osm_entity_bits::nwr}.Apply(asStored);
            EXPECT_EQ(c.stopsAt, nullptr);
            EXPECT_EQ(asStored.objects, stored);
        } catch (const OsmObjectsOutOfOrder& e) {
            EXPECT_STREQ(e.what(), c.stopsAt ? c.stopsAt : "");
            EXPECT_EQ(e.SaidSorted(), c.saidSorted);
        }
        Collect byKind, relationsByKind;
        OsmTypeRead{path, osmium::osm_entity_bits::nwr, OsmReadOrder::kByKind}.Apply(byKind);
        EXPECT_EQ(byKind.objects, ByKind(path));
        OsmTypeRead relations{path, osmium::osm_entity_bits::relation, OsmReadOrder::kByKind};
        relations.Apply(relationsByKind);
        EXPECT_EQ(relationsByKind.objects, PlainRead(path, osmium::osm_entity_bits::relation));
        EXPECT_EQ(relations.Skipped(), 0u);
    }
}

// A block whose raw size is written as another wire type than a number is
// read as libosmium reads it: the field is passed over.
TEST(OsmTypeReadBlocksTest, ABlockSizeOfAnotherWireTypeIsPassedOver) {
    TempDeviceRoot root;
    const std::string path = root.HostPath("\\fixed.osm.pbf");
    std::ofstream(path, std::ios::binary)
        << HeaderBlock(true) << PbfBlock("OSMData", ObjectBlock({NodeGroup(1), NodeGroup(2)}), true)
        << PbfBlock("OSMData", ObjectBlock({WayGroup(10, {1, 2})}), true)
        << PbfBlock("OSMData", ObjectBlock({RelationGroup(20, 10, 1)}), true);
    Collect collect;
    OsmTypeRead read{path, osmium::osm_entity_bits::relation};
    read.Apply(collect);
    EXPECT_EQ(collect.objects, PlainRead(path, osmium::osm_entity_bits::relation));
    EXPECT_GT(read.Skipped(), 0u);
}

// A coordinate written with an exponent passes the check where it is in
// range, and is read as libosmium reads it; far out of it, the check
// refuses the file with the reader's words, before libosmium's conversion
// overflows. Other files pass: the reader checks them.
TEST(OsmTypeReadXmlTest, ACoordinateFarOutOfRangeIsRefusedBeforeTheReaderConvertsIt) {
    struct Case {
        const char* minlon;
        const char* lon;
        const char* refused;  // null: read
    };
    const Case cases[] = {
        {"7.39", "7.4e0", nullptr},       {"7.39", "74E-1", nullptr},
        {"7.39", "7.E900", "7.E900"},     {"7.39", "-1e99999", "-1e99999"},
        {"7.&#x45;900", "7.4", "7.E900"},  // the reader sees the E
    };
    TempDeviceRoot root;
    const std::string path = root.HostPath("\\coordinates.osm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lon);
        std::ofstream(path, std::ios::trunc)
            << "<osm version=\"0.6\">\n <bounds minlat=\"43.7\" minlon=\"" << c.minlon
            << "\" maxlat=\"43.8\" maxlon=\"7.5\"/>\n <node id=\"1\" lat=\"43.75\" lon=\"" << c.lon
            << "\"/>\n</osm>\n";
        std::string error;
        if (!CheckOsmCoordinates(path, error)) {
            EXPECT_EQ(error, "wrong format for coordinate: '" +
                                 std::string(c.refused != nullptr ? c.refused : "") + "'");
            continue;
        }
        EXPECT_EQ(c.refused, nullptr);
        Collect collect;
        OsmTypeRead{path, osmium::osm_entity_bits::nwr}.Apply(collect);
        EXPECT_EQ(collect.objects.size(), 1u);
    }
    std::string error;
    EXPECT_TRUE(CheckOsmCoordinates(root.HostPath("\\missing.osm"), error));
    EXPECT_TRUE(CheckOsmCoordinates(root.HostPath("\\coordinates.osm.pbf"), error));
}

TEST_F(OsmTypeReadTest, ReadsWhatTheWholeFileHoldsOfEachKindLeavingOutOnlyBlocksBeforeThem) {
    namespace fs = std::filesystem;
    const uint64_t bytes = fs::file_size(sorted_);
    struct Case {
        const char* name;
        const std::string* file;
        osmium::osm_entity_bits::type types;
        bool skips;
    };
    const Case cases[] = {
        {"relations", &sorted_, osmium::osm_entity_bits::relation, true},
        {"ways", &sorted_, osmium::osm_entity_bits::way, true},
        {"ways and relations", &sorted_,
         osmium::osm_entity_bits::way | osmium::osm_entity_bits::relation, true},
        {"nodes and relations", &sorted_,
         osmium::osm_entity_bits::node | osmium::osm_entity_bits::relation, false},
        {"relations, not said to be sorted", &unsorted_, osmium::osm_entity_bits::relation, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Objects expected = PlainRead(*c.file, c.types);
        ASSERT_FALSE(expected.empty());
        Collect collect;
        OsmTypeRead read{*c.file, c.types};
        read.Apply(collect);
        EXPECT_EQ(collect.objects, expected);
        if (c.skips) {
            // The nodes are most of the file: all their blocks are left out.
            EXPECT_GT(read.Skipped(), bytes / 2);
        } else {
            EXPECT_EQ(read.Skipped(), 0u);
        }
    }
    // The relations' read leaves out the ways' blocks too.
    OsmTypeRead relations{sorted_, osmium::osm_entity_bits::relation};
    OsmTypeRead ways{sorted_, osmium::osm_entity_bits::way};
    EXPECT_GT(relations.Skipped(), ways.Skipped());
}

TEST_F(OsmTypeReadTest, AReaderThatStopsEarlyEndsTheRead) {
    // The ways' blocks are megabytes, far more than a pipe holds: the feed
    // is still writing when the handler gives up. The read ends, and the
    // handler's error reaches the caller.
    struct GiveUp : osmium::handler::Handler {
        void way(const osmium::Way&) { throw std::runtime_error("enough"); }
    };
    for (int i = 0; i < 3; ++i) {
        GiveUp handler;
        OsmTypeRead read{sorted_, osmium::osm_entity_bits::way};
        ASSERT_GT(read.Skipped(), 0u);
        EXPECT_THROW(read.Apply(handler), std::runtime_error);
    }
}

TEST_F(OsmTypeReadTest, AFileThatDoesNotFrameCleanlyIsReadWholeWithTheReadersOwnError) {
    namespace fs = std::filesystem;
    std::ifstream in(sorted_, std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), {}};
    const std::string cut = root_->HostPath("\\cut.osm.pbf");
    // Cut inside the ways' blocks: the framing does not reach the end.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() * 9 / 10);
    const std::string missing = root_->HostPath("\\missing.osm.pbf");
    for (const std::string* file : {&cut, &missing}) {
        SCOPED_TRACE(*file);
        std::string plainError, typeError;
        try {
            PlainRead(*file, osmium::osm_entity_bits::relation);
        } catch (const std::exception& e) {
            plainError = e.what();
        }
        try {
            OsmTypeRead read{*file, osmium::osm_entity_bits::relation};
            EXPECT_EQ(read.Skipped(), 0u);
            Collect collect;
            read.Apply(collect);
        } catch (const std::exception& e) {
            typeError = e.what();
        }
        EXPECT_FALSE(plainError.empty());
        EXPECT_EQ(typeError, plainError);
    }
}

// libosmium's PBF reader closes its descriptor only at a clean end; the
// reads that fail here, of the file or of the pipe of a skipped read, on
// the framing, the header or in a handler, leave none open.
TEST_F(OsmTypeReadTest, AReadThatFailsLeavesNoDescriptorOpen) {
    namespace fs = std::filesystem;
    const auto descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    std::ifstream in(sorted_, std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), {}};
    const std::string half = root_->HostPath("\\half.osm.pbf");
    std::ofstream(half, std::ios::binary) << whole.substr(0, whole.size() / 2);
    // Sorted and framed cleanly, so that the relations' read is skipped, but
    // asking for a feature libosmium does not have.
    std::string header;
    {
        protozero::pbf_writer w{header};
        w.add_string(4, "OsmSchema-V0.6");
        w.add_string(4, "Unheard-Of");
        w.add_string(5, "Sort.Type_then_ID");
    }
    const std::string unheard = root_->HostPath("\\unheard.osm.pbf");
    std::ofstream(unheard, std::ios::binary)
        << PbfBlock("OSMHeader", header)
        << PbfBlock("OSMData", ObjectBlock({NodeGroup(1), NodeGroup(2)}))
        << PbfBlock("OSMData", ObjectBlock({WayGroup(10, {1, 2})}))
        << PbfBlock("OSMData", ObjectBlock({RelationGroup(20, 10, 1)}));
    struct GiveUp : osmium::handler::Handler {
        void way(const osmium::Way&) { throw std::runtime_error("enough"); }
    };
    const auto before = descriptors();
    for (int i = 0; i < 5; ++i) {
        for (const auto types : {osmium::osm_entity_bits::relation, osmium::osm_entity_bits::nwr}) {
            Collect collect;
            EXPECT_THROW(OsmTypeRead(half, types).Apply(collect), std::exception);
        }
        GiveUp handler;
        EXPECT_THROW(OsmTypeRead(sorted_, osmium::osm_entity_bits::way).Apply(handler),
                     std::runtime_error);
    }
    // The skipped read's pipe is so short that its feed is written and its
    // end closed at once, as the reader opens the pipe: many times over, so
    // that the two meet.
    for (int i = 0; i < 300; ++i) {
        Collect collect;
        OsmTypeRead skipped{unheard, osmium::osm_entity_bits::relation};
        EXPECT_GT(skipped.Skipped(), 0u);
        EXPECT_THROW(skipped.Apply(collect), std::exception);
    }
    EXPECT_EQ(descriptors(), before);
}

TEST_F(OsmTypeReadTest, ABlockWhoseHeaderNamesNoTypeIsRefused) {
    std::ifstream in(sorted_, std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), {}};
    const std::string untyped = root_->HostPath("\\untyped.osm.pbf");
    std::ofstream(untyped, std::ios::binary) << WithUntypedFirstBlock(whole);
    for (const auto types : {osmium::osm_entity_bits::relation, osmium::osm_entity_bits::nwr}) {
        try {
            OsmTypeRead read{untyped, types};
            ADD_FAILURE() << "read";
        } catch (const osmium::pbf_error& e) {
            EXPECT_NE(std::string(e.what()).find("expected type"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
