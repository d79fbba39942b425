/*
 * Checks reading, refusing, loading and drawing of model files. A ModelFileObject description is
 * turned into bytes by BuildModelFile, written under a temporary device root and read back by
 * ReadModelFile, which at first gives parts with just a layout. Vertices, faces and texture follow
 * when a part is first used, and their size is added to a byte count shared by the whole process.
 * That count is why the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "graphics/ModelFile.h"
#include "graphics/ModelFixtures.h"
#include "graphics/ModelSet.h"
#include "graphics/Rasterizer3D.h"

namespace {

using Objects = std::vector<std::unique_ptr<ModelObject>>;

// One object with one part, worked out from the layout by hand:
//   0 header; 8 object record (79 bytes); 87 part record (34 bytes);
//   121 vertices (3 x 12); 157 texture coordinates (3 x 4); 169 per-vertex
//   words (3 x 2); 175 the face (12); 187 material block; 199 texture size;
//   203 texture bytes; 207 end.
const std::vector<uint8_t> kHandMade = {
    0x44, 0x58, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,  // "DX", unused, first object at 8
    0x00, 0x00, 0x00, 0x00,                          // no next object
    // Transform columns: identity with column 3 = (5, 6, 7, 1).
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40, 0x00, 0x00, 0xE0, 0x40, 0x00, 0x00, 0x80, 0x3F,
    0x96, 0x00, 0x00, 0x00,  // x 150 hundredths
    0x06, 0xFF, 0xFF, 0xFF,  // z -250 hundredths
    0x01, 0x00, 0x02,        // one part, kind 2
    // Part: V 3, T 3, F 1, material at 187.
    0x03, 0x00, 0x03, 0x00, 0x01, 0x00, 0xBB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,                                      // min (1, 0, 1)
    0x00, 0x00, 0xE0, 0x40, 0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40,  // max (7, 5, 6)
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // (1, 2, 3)
    0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40,  // (4, 5, 6)
    0x00, 0x00, 0xE0, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // (7, 0, 1)
    0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0xFE, 0x00,
    0x08,                                // (0,0) (1024,0) (-512,2048)
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // per-vertex words
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00,  // face
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC7, 0x00, 0x00, 0x00,  // material: N = 199
    0x04, 0x00, 0x00, 0x00, 0x89, 0x50, 0x4E, 0x47,                          // texture size 4
};

// Describes the same object as kHandMade. The transform is listed by columns, so the translation
// (5, 6, 7) sits in entries 12 to 14, and x and z are in hundredths of a unit.
ModelFileObject HandMadeObject() {
    ModelFileObject o;
    o.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    o.x = 150;
    o.z = -250;
    o.kind = 2;
    ModelFilePart p;
    p.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 0, 1}};
    p.texCoords = {{0, 0}, {1024, 0}, {-512, 2048}};
    // Vertex and texture-coordinate indices alternate, so the even places of a face index vertices
    // and the odd ones texture coordinates.
    p.faces = {{0, 0, 1, 1, 2, 2}};
    p.boundsMin = {1, 0, 1};
    p.boundsMax = {7, 5, 6};
    // Four bytes are enough here, because the test using this object looks at the part's layout
    // and never loads it.
    p.texture = {0x89, 0x50, 0x4E, 0x47};
    o.parts.push_back(p);
    return o;
}

class ModelFileTest : public ::testing::Test {
protected:
    // The count outlives a single test, so it is cleared both before and after. Otherwise a part
    // loaded elsewhere would shift the expected totals.
    void SetUp() override { SetLoadedModelBytesForTests(0); }
    void TearDown() override { SetLoadedModelBytesForTests(0); }

    // Each call overwrites the same file, so parts from an earlier Read should not be loaded after
    // a new one. Callers that expect success may leave ok out.
    Objects Read(const std::vector<uint8_t>& bytes, bool* ok = nullptr) {
        WriteModel(root_, "\\m.dx", bytes);
        Objects objects;
        const bool read = ReadModelFile("\\m.dx", objects);
        if (ok != nullptr) *ok = read;
        return objects;
    }

    // Pixels covered when the object is drawn 10 units ahead of the viewer.
    size_t DrawnPixels(const ModelFileObject& object) {
        ModelScene scene(40, 30);
        EXPECT_TRUE(scene.attached);
        const RenderState3D state = StraightViewState();
        ModelSet set;
        // Uses a file name of its own, so drawing does not replace the file behind parts that came
        // from Read and may still have to load.
        WriteModel(root_, "\\d.dx", BuildModelFile({object}));
        EXPECT_TRUE(set.AddModelFile("\\d.dx", 0));
        set.RequestDraw(0, 0);
        set.Render(&state, scene.r, false);
        return scene.Drawn();
    }

    TempDeviceRoot root_;
};

TEST_F(ModelFileTest, HandMadeFileIsReadAndWrittenAgainByteForByte) {
    // Ties the writer to the hand-worked bytes, since the tests below get their files from it. A
    // layout mistake shared by writer and reader would otherwise go unnoticed.
    EXPECT_EQ(BuildModelFile({HandMadeObject()}), kHandMade);

    bool ok = false;
    Objects objects = Read(kHandMade, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(objects.size(), 1u);
    const ModelObject& o = *objects[0];
    EXPECT_DOUBLE_EQ(o.x, 1.5);
    // The record holds just x and z, so y stays 0.
    EXPECT_DOUBLE_EQ(o.y, 0.0);
    EXPECT_DOUBLE_EQ(o.z, -2.5);
    EXPECT_EQ(o.kind, 2);
    // Rows with their second and third element exchanged, the first three
    // columns scaled by 0.01.
    const float expected[16] = {0.01f, 0, 0, 5, 0, 0, 0.01f, 6, 0, 0.01f, 0, 7, 0, 0, 0, 1};
    // The exchange matches the vertices, whose y and z also change places on loading. The file's
    // second row (0, 1, 0) picks y from (x, y, z), and the new row (0, 0, 0.01) picks the same y,
    // scaled, from (x, z, y). The translation in the fourth column keeps its size.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(o.transform.m[i], expected[i]) << i;

    ASSERT_EQ(o.PartCount(), 1);
    const auto* part = static_cast<const ModelPart*>(o.PartAt(0));
    const ModelPartLayout& l = part->Layout();
    EXPECT_EQ(l.vertexCount, 3);
    EXPECT_EQ(l.texCoordCount, 3);
    EXPECT_EQ(l.faceCount, 1);
    EXPECT_EQ(l.vertexOffset, 121u);
    EXPECT_EQ(l.texCoordOffset, 157u);
    EXPECT_EQ(l.faceOffset, 175u);
    // The texture bytes begin after their four-byte size at 199, so the stored offset is 203.
    EXPECT_EQ(l.textureOffset, 203u);
    EXPECT_EQ(l.textureSize, 4u);
    // Corners (a, b, c) become (a, c, b).
    EXPECT_EQ(l.bounds.corners[0].x, 1.0f);
    EXPECT_EQ(l.bounds.corners[0].y, 1.0f);
    EXPECT_EQ(l.bounds.corners[0].z, 0.0f);
    EXPECT_EQ(l.bounds.corners[1].x, 7.0f);
    EXPECT_EQ(l.bounds.corners[1].y, 6.0f);
    EXPECT_EQ(l.bounds.corners[1].z, 5.0f);
    // Reading the file must leave the part unloaded.
    EXPECT_FALSE(part->IsLoaded());
    EXPECT_EQ(part->FileName(), "\\m.dx");
}

TEST_F(ModelFileTest, StructurallyValidFilesAreAccepted) {
    struct Case {
        const char* name;
        std::vector<ModelFileObject> objects;
        std::vector<int32_t> partCounts;
    };
    ModelFileObject empty;
    const Case cases[] = {
        {"no objects: first offset 0", {}, {}},
        {"an object without parts is still appended", {empty}, {0}},
        {"a chain of three objects", {BoxObject(), empty, BoxObject(100, 100)}, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        Objects objects = Read(BuildModelFile(c.objects), &ok);
        // A file without objects succeeds with an empty list, so the result flag is what separates
        // it from a refused file.
        EXPECT_TRUE(ok);
        std::vector<int32_t> counts;
        for (const auto& o : objects) counts.push_back(o->PartCount());
        // Comparing part counts checks the number of objects and their order in the chain
        // together.
        EXPECT_EQ(counts, c.partCounts);
    }
}

TEST_F(ModelFileTest, RefusedFilesAddNothing) {
    const std::vector<uint8_t> good = BuildModelFile({BoxObject(), BoxObject(200, 0)});
    // The first object record starts at 8 with the offset of the next object, so this is where the
    // second record begins.
    const uint32_t second = ReadLe32(&good[8]);
    // Changes one four-byte word in a fresh copy, so each bad file differs from a good one in a
    // single place.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        StoreLe32(&b[at], value);
        return b;
    };
    // 8 bytes of header, 79 of object record and three two-byte counts lead to 93, the part's
    // material offset.
    const size_t material = 8 + 79 + 6;  // where the first part names its material block
    // The word 8 bytes into the material block says where the texture size is stored. In the
    // hand-made file that is 187 + 8 = 195, which holds 199.
    const uint32_t texture = ReadLe32(&good[ReadLe32(&good[material]) + 8]);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> reversed = good;
    std::swap(reversed[0], reversed[1]);
    // The two pointer cases form loops that a reader merely following offsets would never leave.
    // The cut at 200 falls inside the first part's vertices, which run from 121 to 217. An offset
    // of size - 2 leaves two bytes where the four-byte texture size should be.
    const Case cases[] = {
        {"magic reversed (0x58, 0x44)", reversed},
        {"empty file", {}},
        {"header cut short", {0x44, 0x58, 0, 0, 0}},
        {"first object beyond the end", patched(4, static_cast<uint32_t>(good.size()))},
        {"object record cut by the end", patched(4, static_cast<uint32_t>(good.size() - 40))},
        {"object pointing at itself", patched(8, 8)},
        {"second object pointing back at the first", patched(second, 8)},
        {"file cut inside a part", {good.begin(), good.begin() + 200}},
        {"material block beyond the end", patched(material, static_cast<uint32_t>(good.size()))},
        {"texture offset beyond the end",
         patched(ReadLe32(&good[material]) + 8, static_cast<uint32_t>(good.size() - 2))},
        {"texture size beyond the end", patched(texture, 0x7FFFFFFF)},
        {"transform entry of 1e35", patched(8 + 4 + 4, 0x799A130C)},  // 1e35f
        {"box corner not a number", patched(8 + 79 + 10, 0x7FC00000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteModel(root_, "\\m.dx", c.bytes);
        Objects objects;
        // An object already in the list shows that a refused file neither adds to it nor clears
        // it. This matters when the first object is sound and the second is not, as nothing may be
        // kept from a half-read file.
        objects.push_back(std::make_unique<ModelObject>());
        EXPECT_FALSE(ReadModelFile("\\m.dx", objects));
        EXPECT_EQ(objects.size(), 1u);
    }
    Objects objects;
    EXPECT_FALSE(ReadModelFile("\\missing.dx", objects));
    EXPECT_TRUE(objects.empty());
}

TEST_F(ModelFileTest, PartLoadsOnFirstUseAndUnloadsItsCountedBytes) {
    ModelFileObject object = BoxObject();
    // Given in file order. The checks below expect y = 2 and z = -0.25, because loading exchanges
    // the two.
    object.parts[0].vertices[5] = {0.5f, -0.25f, 2.0f};
    Objects objects = Read(BuildModelFile({object}));
    ASSERT_EQ(objects.size(), 1u);
    auto* part = static_cast<ModelPart*>(objects[0]->PartAt(0));
    // A starting value other than 0 shows that loading adds to the count and unloading subtracts
    // from it.
    SetLoadedModelBytesForTests(1000);

    // Asking for the arrays is what triggers the load, without an explicit call to Load.
    const MeshArrays* arrays = part->GetArrays();
    ASSERT_TRUE(part->IsLoaded());
    // 8 vertices x 12 + 12 faces x 12 + 4 coordinates x 4 + 8 x 8 texels x 4.
    EXPECT_EQ(part->GetLoadedBytes(), 96 + 144 + 16 + 256);
    EXPECT_EQ(LoadedModelBytes(), 1000 + 512);
    ASSERT_EQ(arrays->vertexCount, 8);
    EXPECT_EQ(arrays->positions[5].x, 0.5f);
    EXPECT_EQ(arrays->positions[5].y, 2.0f);
    EXPECT_EQ(arrays->positions[5].z, -0.25f);
    ASSERT_EQ(arrays->texCoordCount, 4);
    EXPECT_EQ(arrays->texCoords[2].u, 1.0f);
    EXPECT_EQ(arrays->texCoords[2].v, 1.0f);
    VertexStream* stream = part->GetStream();
    EXPECT_EQ(stream->VertexCount(), 3);
    ASSERT_NE(stream->FaceTexture(), nullptr);
    EXPECT_EQ(stream->FaceTexture()->width, 8);
    EXPECT_EQ(stream->FaceTexture()->pixels[0], kTexRed);
    // Pixels 0 and 7 are the two ends of the first row of the 8-wide texture, so the row order is
    // checked as well as the colour.
    EXPECT_EQ(stream->FaceTexture()->pixels[7], kTexBlue);

    part->Unload();
    EXPECT_FALSE(part->IsLoaded());
    EXPECT_EQ(part->GetLoadedBytes(), 0);
    EXPECT_EQ(LoadedModelBytes(), 1000);
    EXPECT_EQ(part->GetArrays()->vertexCount, 8) << "loads again on the next use";

    // A count below the part's bytes stops at 0.
    SetLoadedModelBytesForTests(100);
    // The part is loaded again at this point because GetArrays was called above. Its 512 bytes
    // taken from 100 would give -412 without the stop.
    part->Unload();
    EXPECT_EQ(LoadedModelBytes(), 0);
}

TEST_F(ModelFileTest, PartsThatCannotLoadHoldNothingAndDrawNothing) {
    struct Case {
        const char* name;
        void (*damage)(ModelFilePart&);
    };
    // The box has 8 vertices and 4 texture coordinates, so 8 and 4 are the first indices out of
    // range. Such damage lies in the part's data, so the file itself is still accepted and the
    // failure shows up on loading.
    const Case cases[] = {
        {"vertex index equal to V", [](ModelFilePart& p) { p.faces[3][2] = 8; }},
        {"texture-coordinate index equal to T", [](ModelFilePart& p) { p.faces[7][5] = 4; }},
        {"vertex of 1e35", [](ModelFilePart& p) { p.vertices[6][1] = 1e35f; }},
        {"vertex not a number", [](ModelFilePart& p) { p.vertices[0][2] = std::nanf(""); }},
        {"texture that is not a PNG", [](ModelFilePart& p) { p.texture.resize(20); }},
        {"no texture bytes", [](ModelFilePart& p) { p.texture.clear(); }},
    };
    // Proves that the view and the distance of 1000 hundredths, 10 units, do show the box. Without
    // it the zero counts below could come from a box out of sight.
    EXPECT_GT(DrawnPixels(BoxObject(0, 1000)), 20u) << "the undamaged box is drawn";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFileObject object = BoxObject(0, 1000);
        c.damage(object.parts[0]);
        Objects objects = Read(BuildModelFile({object}));
        ASSERT_EQ(objects.size(), 1u);
        auto* part = static_cast<ModelPart*>(objects[0]->PartAt(0));
        EXPECT_EQ(part->Load(), -1);
        // Repeated use must keep giving empty arrays instead of null or half-filled ones, as the
        // accessors try to load on use.
        for (int use = 0; use < 3; ++use) {
            const MeshArrays* arrays = part->GetArrays();
            EXPECT_EQ(arrays->positions, nullptr);
            EXPECT_EQ(arrays->vertexCount, 0);
            EXPECT_EQ(part->GetStream()->VertexIndices(), nullptr);
            EXPECT_EQ(part->GetStream()->FaceTexture(), nullptr);
        }
        EXPECT_FALSE(part->IsLoaded());
        // A failed load must not leave bytes in the shared count, even if it got part of the way.
        EXPECT_EQ(LoadedModelBytes(), 0);

        EXPECT_EQ(DrawnPixels(object), 0u);
    }
}

}  // namespace
