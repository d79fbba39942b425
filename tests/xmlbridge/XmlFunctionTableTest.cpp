#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "xmlbridge/XmlFunctionTable.h"

// These tests use the bridge the way its clients do: load libxmlbridge.so by
// path, find fillFields by name and reach libxml2 only through the table and
// the library's handle. The test program links neither.

namespace {

namespace fs = std::filesystem;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : "<null>"; }

class XmlBridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        handle_ = dlopen(XMLBRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        fill_ = reinterpret_cast<decltype(&fillFields)>(dlsym(handle_, "fillFields"));
        ASSERT_NE(fill_, nullptr) << dlerror();
    }
    static void TearDownTestSuite() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
    }

    // A libxml2 name looked up through the bridge's handle.
    template <typename T>
    static T Lookup(const char* name) {
        void* p = dlsym(handle_, name);
        EXPECT_NE(p, nullptr) << name << ": " << dlerror();
        return reinterpret_cast<T>(p);
    }

    static XmlFunctionTable Filled() {
        XmlFunctionTable t;
        std::memset(&t, 0, sizeof t);
        fill_(&t);
        return t;
    }

    static std::array<std::uintptr_t, 15> Slots(const XmlFunctionTable& t) {
        std::array<std::uintptr_t, 15> slots;
        std::memcpy(slots.data(), &t, sizeof t);
        return slots;
    }

    fs::path TempFile(const std::string& name) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fs::path dir = fs::path(::testing::TempDir()) / ("xmlbridge_" + std::string(info->name()));
        fs::create_directories(dir);
        return dir / name;
    }

    static inline void* handle_ = nullptr;
    static inline decltype(&fillFields) fill_ = nullptr;
};

// Output of a command, with its exit status.
std::pair<int, std::string> RunCommand(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {-1, out};
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    return {status, out};
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST_F(XmlBridge, SlotsHoldLibxml2FunctionsInTheirFixedOrder) {
    // Clients address the slots by position, so each position is checked
    // against the name libxml2 itself exports through the bridge's handle.
    static constexpr std::array<const char*, 15> kNames = {
        "xmlHasProp",        "xmlParseMemory",       "xmlNewChild",
        "xmlNewNode",        "xmlDocGetRootElement", "xmlParseFile",
        "xmlNewTextChild",   "xmlNewProp",           "xmlFree",
        "xmlFreeDoc",        "xmlGetProp",           "xmlDocDumpFormatMemoryEnc",
        "xmlNodeGetContent", "xmlDocSetRootElement", "xmlNewDoc"};
    const auto slots = Slots(Filled());
    for (size_t i = 0; i < kNames.size(); ++i) {
        SCOPED_TRACE(std::string("slot ") + std::to_string(i) + " " + kNames[i]);
        std::uintptr_t expected;
        if (i == 8) {
            // xmlFree is a variable: the slot holds its value, not its address.
            expected = reinterpret_cast<std::uintptr_t>(*Lookup<xmlFreeFunc*>("xmlFree"));
        } else {
            expected = reinterpret_cast<std::uintptr_t>(Lookup<void*>(kNames[i]));
        }
        EXPECT_NE(slots[i], 0u);
        EXPECT_EQ(slots[i], expected);
    }
}

TEST_F(XmlBridge, EveryCallWritesTheWholeTableAlike) {
    // Tables start from different garbage, so a slot left unwritten shows up
    // as a difference.
    XmlFunctionTable a, b;
    std::memset(&a, 0xAA, sizeof a);
    std::memset(&b, 0x55, sizeof b);
    fill_(&a);
    fill_(&b);
    EXPECT_EQ(Slots(a), Slots(b));
    fill_(&a);  // again on a used table
    EXPECT_EQ(Slots(a), Slots(b));
}

TEST_F(XmlBridge, OtherLibxml2NamesAreReachableThroughTheHandle) {
    for (const char* name : {"xmlMemSetup", "xmlMemGet", "xmlReadMemory", "xmlSaveFormatFileEnc",
                             "xmlCleanupParser", "xmlXPathEval", "xmlMalloc"}) {
        EXPECT_NE(dlsym(handle_, name), nullptr) << name;
    }
}

// Counting memory functions a client may install in libxml2; they hand the
// work to the C library, so blocks stay compatible with libxml2's defaults.
int gFrees = 0;
void CountingFree(void* p) {
    ++gFrees;
    std::free(p);
}
void* CountingMalloc(size_t n) { return std::malloc(n); }
void* CountingRealloc(void* p, size_t n) { return std::realloc(p, n); }
char* CountingStrdup(const char* s) {
    size_t n = std::strlen(s) + 1;
    char* d = static_cast<char*>(std::malloc(n));
    if (d) std::memcpy(d, s, n);
    return d;
}

TEST_F(XmlBridge, FreeSlotFollowsTheMemoryFunctionsCurrentAtTheCall) {
    auto memSetup = Lookup<decltype(&xmlMemSetup)>("xmlMemSetup");
    auto memGet = Lookup<decltype(&xmlMemGet)>("xmlMemGet");
    ASSERT_TRUE(memSetup && memGet);
    xmlFreeFunc oldFree;
    xmlMallocFunc oldMalloc;
    xmlReallocFunc oldRealloc;
    xmlStrdupFunc oldStrdup;
    ASSERT_EQ(memGet(&oldFree, &oldMalloc, &oldRealloc, &oldStrdup), 0);
    ASSERT_NE(oldFree, &CountingFree);

    const XmlFunctionTable before = Filled();
    ASSERT_EQ(memSetup(&CountingFree, &CountingMalloc, &CountingRealloc, &CountingStrdup), 0);
    const XmlFunctionTable during = Filled();
    // Restore before any assertion can leave the test early.
    ASSERT_EQ(memSetup(oldFree, oldMalloc, oldRealloc, oldStrdup), 0);
    const XmlFunctionTable after = Filled();

    EXPECT_EQ(before.free, oldFree);
    EXPECT_EQ(during.free, &CountingFree);
    EXPECT_EQ(after.free, oldFree);
    // Only the deallocation slot moves with the memory functions.
    auto slots = Slots(during);
    auto plain = Slots(after);
    slots[8] = plain[8] = 0;
    EXPECT_EQ(slots, plain);

    // A string handed out while the replacement is installed goes back
    // through the replacement.
    ASSERT_EQ(memSetup(&CountingFree, &CountingMalloc, &CountingRealloc, &CountingStrdup), 0);
    const char kDoc[] = "<a k=\"v\"/>";
    xmlDocPtr doc = during.parseMemory(kDoc, sizeof kDoc - 1);
    xmlChar* value = doc ? during.getProp(during.docGetRootElement(doc), X("k")) : nullptr;
    std::string got = Text(value);
    int frees = gFrees;
    if (value) during.free(value);
    int freedValue = gFrees - frees;
    if (doc) during.freeDoc(doc);
    memSetup(oldFree, oldMalloc, oldRealloc, oldStrdup);
    EXPECT_EQ(got, "v");
    EXPECT_EQ(freedValue, 1);
}

TEST_F(XmlBridge, ReadsDocumentsFromFileAndMemory) {
    const std::string kDoc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<place name=\"Port Hercule\" kind=\"\">"
        "<street>Quai <b>Albert</b> 1er</street><town>Monaco</town></place>\n";
    const fs::path file = TempFile("place.xml");
    std::ofstream(file, std::ios::binary) << kDoc;

    const XmlFunctionTable t = Filled();
    xmlDocPtr fromFile = t.parseFile(file.c_str());
    xmlDocPtr fromMemory = t.parseMemory(kDoc.data(), static_cast<int>(kDoc.size()));
    for (xmlDocPtr doc : {fromFile, fromMemory}) {
        ASSERT_NE(doc, nullptr);
        xmlNodePtr root = t.docGetRootElement(doc);
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "place");

        struct Attr {
            const char* name;
            bool present;
            const char* value;
        };
        for (const Attr& a : {Attr{"name", true, "Port Hercule"}, Attr{"kind", true, ""},
                              Attr{"missing", false, "<null>"}}) {
            SCOPED_TRACE(a.name);
            EXPECT_EQ(t.hasProp(root, X(a.name)) != nullptr, a.present);
            xmlChar* v = t.getProp(root, X(a.name));
            EXPECT_EQ(Text(v), a.value);
            if (v) t.free(v);
        }
        // The content of an element is all its text, nested elements included.
        xmlChar* content = t.nodeGetContent(root);
        EXPECT_EQ(Text(content), "Quai Albert 1erMonaco");
        if (content) t.free(content);
        t.freeDoc(doc);
    }

    // Missing files and damaged text give no document.
    EXPECT_EQ(t.parseFile((file.parent_path() / "absent.xml").c_str()), nullptr);
    const char kBroken[] = "<place><town>Monaco</place>";
    EXPECT_EQ(t.parseMemory(kBroken, sizeof kBroken - 1), nullptr);
}

TEST_F(XmlBridge, BuildsAndSavesADocumentThatXmllintReads) {
    const XmlFunctionTable t = Filled();
    xmlDocPtr doc = t.newDoc(X("1.0"));
    ASSERT_NE(doc, nullptr);
    xmlNodePtr root = t.newNode(nullptr, X("route"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(t.docSetRootElement(doc, root), nullptr);  // no previous root
    t.newProp(root, X("name"), X("Côte d'Azur"));
    xmlNodePtr first = t.newChild(root, nullptr, X("point"), X("Port Hercule"));
    t.newProp(first, X("lat"), X("43.734"));
    xmlNodePtr second = t.newChild(root, nullptr, X("point"), nullptr);
    t.newProp(second, X("lat"), X("43.739"));
    // newTextChild escapes its content; markup characters must survive.
    t.newTextChild(root, nullptr, X("note"), X("tolls < 5 € & no ferries"));

    xmlChar* buf = nullptr;
    int size = 0;
    t.docDumpFormatMemoryEnc(doc, &buf, &size, "UTF-8", 1);
    t.freeDoc(doc);
    ASSERT_NE(buf, nullptr);
    ASSERT_GT(size, 0);
    const std::string text(reinterpret_cast<const char*>(buf), static_cast<size_t>(size));
    t.free(buf);

    const fs::path file = TempFile("route.xml");
    std::ofstream(file, std::ios::binary) << text;

    auto [status, errors] = RunCommand("xmllint --noout " + Quoted(file) + " 2>&1");
    EXPECT_EQ(status, 0) << errors << "\n" << text;

    struct Query {
        const char* xpath;
        const char* expected;
    };
    for (const Query& q : {
             Query{"string(/route/@name)", "Côte d'Azur"},
             Query{"count(/route/point)", "2"},
             Query{"string(/route/point[1])", "Port Hercule"},
             Query{"string(/route/point[2]/@lat)", "43.739"},
             Query{"string(/route/note)", "tolls < 5 € & no ferries"},
         }) {
        SCOPED_TRACE(q.xpath);
        auto [rc, out] =
            RunCommand("xmllint --xpath '" + std::string(q.xpath) + "' " + Quoted(file));
        EXPECT_EQ(rc, 0);
        if (!out.empty() && out.back() == '\n') out.pop_back();
        EXPECT_EQ(out, q.expected);
    }

    // The saved text reads back through the same table.
    xmlDocPtr again = t.parseMemory(text.data(), static_cast<int>(text.size()));
    ASSERT_NE(again, nullptr);
    xmlChar* name = t.getProp(t.docGetRootElement(again), X("name"));
    EXPECT_EQ(Text(name), "Côte d'Azur");
    if (name) t.free(name);
    t.freeDoc(again);
}

}  // namespace
