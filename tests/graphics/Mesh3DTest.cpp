/*
 * Fills meshes from plain arrays, puts them into a ModelObject and checks what is stored, drawn
 * and reported as visible. Vertices, indices and face colours have to be set in that order,
 * because colours are dropped until there are faces to carry them. Drawing goes through the shared
 * MatrixStack into a small scene whose pixels the test reads back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/MatrixStack.h"
#include "graphics/Mesh3D.h"
#include "graphics/ModelFixtures.h"

namespace {

// A triangle 10 units ahead of a viewer at the origin looking along +z.
const float kTriangle[9] = {-2, -2, 10, 2, -2, 10, 0, 2, 10};
const int32_t kOneFace[3] = {0, 1, 2};
const uint32_t kGreen = Rgba(0, 200, 0);

TEST(Mesh3DTest, IndicesAndColoursAreTakenOnlyWhenTheyFit) {
    Mesh3D mesh;
    const uint32_t colours[2] = {kGreen, kGreen};
    // The call is handed no count, so the mesh must already know its faces before it can take
    // colours.
    mesh.SetFaceColours(colours);  // before vertices and indices: nothing
    EXPECT_EQ(mesh.GetStream()->faceColours, nullptr);

    mesh.SetVertices(kTriangle, 3);
    ASSERT_EQ(mesh.GetArrays()->vertexCount, 3);
    EXPECT_EQ(mesh.GetArrays()->positions[2].y, 2.0f);
    mesh.SetFaceColours(colours);  // vertices but no indices: nothing
    EXPECT_EQ(mesh.GetStream()->faceColours, nullptr);

    mesh.SetIndices(kOneFace, 3);
    EXPECT_EQ(mesh.GetFaceCount(), 1);
    const int32_t ten[10] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    // Ten indices do not divide into whole triangles. The face count stays 1 instead of becoming
    // 3, so the call is refused outright and the earlier indices remain.
    mesh.SetIndices(ten, 10);
    EXPECT_EQ(mesh.GetFaceCount(), 1);
    EXPECT_EQ(mesh.GetStream()->VertexIndices()[2], 2);
    mesh.SetFaceColours(colours);
    EXPECT_EQ(mesh.GetStream()->FaceColour(), kGreen);

    mesh.Release();
    EXPECT_EQ(mesh.GetFaceCount(), 0);
    EXPECT_EQ(mesh.GetArrays()->positions, nullptr);
    EXPECT_EQ(mesh.GetStream()->VertexIndices(), nullptr);
    // A mesh filled from arrays still reports itself loaded when emptied, unlike a file's part
    // after Unload, and it counts no loaded bytes.
    EXPECT_TRUE(mesh.IsLoaded());
    EXPECT_EQ(mesh.GetLoadedBytes(), 0);
}

TEST(Mesh3DTest, ObjectDrawsItsPartsAndTellsWhetherTheirBoxesAreInView) {
    ModelScene scene(40, 30);
    ASSERT_TRUE(scene.attached);
    RenderState3D state = StraightViewState();
    state.vertexTransform = static_cast<int32_t>(VertexTransform::kMatrix);
    // With kMatrix the vertices pass through the current matrix, which is static state, so the
    // camera must be loaded before anything is drawn.
    MatrixStack::LoadCamera(state.pose);

    ModelObject object;
    auto mesh = std::make_unique<Mesh3D>();
    mesh->SetVertices(kTriangle, 3);
    mesh->SetIndices(kOneFace, 3);
    const uint32_t colour[1] = {kGreen};
    mesh->SetFaceColours(colour);
    // The object takes ownership here, and mesh is null from this line on.
    object.AddPart(std::move(mesh));
    object.AddPart(std::make_unique<Mesh3D>());  // no faces: skipped
    EXPECT_EQ(object.PartCount(), 2);
    EXPECT_EQ(object.PartAt(2), nullptr);
    EXPECT_EQ(object.PartAt(-1), nullptr);

    object.Draw(state, scene.r);
    EXPECT_GT(scene.Drawn(), 20u);
    // Column 20 of row 16 lies near the middle of the 40 by 30 picture, inside the triangle, so it
    // must have the face's colour.
    EXPECT_EQ(scene.colour[static_cast<size_t>(16 * 40 + 20)], kGreen);

    // A Mesh3D keeps zero bounds: a box at the viewer's own position is
    // in no view, so each case puts the triangle's box where it wants it.
    struct Case {
        const char* name;
        float z0, z1, x0, x1;
        bool visible;
    };
    // The last case spans x from -200 to -3, so a box may count as visible without lying wholly in
    // view.
    const Case cases[] = {
        {"ahead", 8, 12, -2, 2, true},
        {"behind the viewer", -12, -8, -2, 2, false},
        {"beside the view", 8, 12, 200, 210, false},
        {"reaching into the view from the side", 8, 12, -200, -3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the box's corners matter for the test.
        class BoxOnly : public Mesh3D {
        public:
            MeshBounds bounds;
            // Answers the address of the member, so corners written after construction are the
            // ones the visibility test sees.
            const MeshBounds* GetBounds() const override { return &bounds; }
        };
        ModelObject boxed;
        auto part = std::make_unique<BoxOnly>();
        // The two entries are opposite corners, lowest then highest. The y range stays at -1 to 1,
        // leaving x and z to decide the result.
        part->bounds.corners[0] = {c.x0, -1, c.z0, 0};
        part->bounds.corners[1] = {c.x1, 1, c.z1, 0};
        boxed.AddPart(std::move(part));
        std::vector<uint32_t> before = scene.colour;
        EXPECT_EQ(boxed.IsVisible(state, scene.r), c.visible);
        EXPECT_EQ(scene.colour, before) << "the test draws nothing";
    }
    // An object without parts has no box to test and counts as not visible.
    EXPECT_FALSE(ModelObject().IsVisible(state, scene.r));
}

}  // namespace
