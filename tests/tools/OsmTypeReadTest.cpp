#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/visitor.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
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
        osmium::apply(read.Reader(), collect);
        read.Reader().close();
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
        EXPECT_THROW(osmium::apply(read.Reader(), handler), std::runtime_error);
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
            osmium::apply(read.Reader(), collect);
        } catch (const std::exception& e) {
            typeError = e.what();
        }
        EXPECT_FALSE(plainError.empty());
        EXPECT_EQ(typeError, plainError);
    }
}

}  // namespace
