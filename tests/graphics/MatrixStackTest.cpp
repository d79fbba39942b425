#include <gtest/gtest.h>

#include <cstring>

#include "graphics/MatrixStack.h"

namespace {

struct Point {
    float x, y, z;
};

Point Apply(Point p) {
    const float in[3] = {p.x, p.y, p.z};
    float out[3];
    MatrixStack::TransformPoint(in, out);
    return {out[0], out[1], out[2]};
}

Matrix4 Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

// Every test starts from identity with nothing saved.
class MatrixStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        while (MatrixStack::Pop()) {
        }
        MatrixStack::LoadIdentity();
    }
    void TearDown() override {
        while (MatrixStack::Pop()) {
        }
        MatrixStack::LoadIdentity();
    }
};

}  // namespace

TEST_F(MatrixStackTest, TransformsComposeWithTheLastNamedAppliedFirst) {
    struct Case {
        const char* name;
        void (*build)();
        Point in, expected;
        float tolerance;
    };
    const Case cases[] = {
        {"rotate y 90", [] { MatrixStack::RotateY(90); }, {1, 0, 0}, {0, 0, -1}, 1e-6f},
        {"rotate x 90", [] { MatrixStack::RotateX(90); }, {0, 1, 0}, {0, 0, 1}, 1e-6f},
        {"rotate y -90", [] { MatrixStack::RotateY(-90); }, {0, 0, 1}, {-1, 0, 0}, 1e-6f},
        {"translate then scale: the scale acts first",
         [] {
             MatrixStack::Translate(1, 2, 3);
             MatrixStack::Scale(2, 2, 2);
         },
         {1, 1, 1},
         {3, 4, 5},
         0.0f},
        {"scale then translate: the translation acts first",
         [] {
             MatrixStack::Scale(2, 3, 4);
             MatrixStack::Translate(1, 1, 1);
         },
         {1, 1, 1},
         {4, 6, 8},
         0.0f},
        // (1, 0, 0) turned 90 degrees about y lands on -z, then moves by 5 in x.
        {"translate then rotate",
         [] {
             MatrixStack::Translate(5, 0, 0);
             MatrixStack::RotateY(90);
         },
         {1, 0, 0},
         {5, 0, -1},
         1e-6f},
        {"camera at (1, 2, 3) looking down +z",
         [] {
             MatrixStack::LoadCamera({0, 1, 0, 1, 1, 2, 3});
         },
         {1, 2, 3},
         {0, 0, 0},
         0.0f},
        // B = 90: x' = -dz, z' = dx, so a point on +x is straight ahead.
        {"camera turned to look along +x",
         [] {
             MatrixStack::LoadCamera({0, 1, 1, 0, 0, 0, 0});
         },
         {7, 0, 0},
         {0, 0, 7},
         0.0f},
        // A = 90 then: y'' = z', z'' = -dy, the viewer looks straight down.
        {"camera looking down",
         [] {
             MatrixStack::LoadCamera({1, 0, 0, 1, 0, 10, 0});
         },
         {0, 0, 2},
         {0, 2, 10},
         0.0f},
        {"loaded matrix read by rows",
         [] {
             Matrix4 m = Identity();
             m.m[1] = 2;   // x' gains 2y
             m.m[11] = 9;  // z' gains 9
             MatrixStack::Load(m);
         },
         {1, 1, 1},
         {3, 1, 10},
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixStack::LoadIdentity();
        c.build();
        const Point out = Apply(c.in);
        EXPECT_NEAR(out.x, c.expected.x, c.tolerance);
        EXPECT_NEAR(out.y, c.expected.y, c.tolerance);
        EXPECT_NEAR(out.z, c.expected.z, c.tolerance);
    }
}

TEST_F(MatrixStackTest, RotationUsesTheSinglePrecisionDegreeAndADoubleCosine) {
    // 90 x 0.017453292f falls just short of pi / 2; its double cosine rounded
    // to float is -4.371139e-8, not 0.
    MatrixStack::RotateY(90);
    const Matrix4& m = MatrixStack::Current();
    EXPECT_EQ(m.m[0], -4.371138828673793e-08f);
    EXPECT_EQ(m.m[2], 1.0f);
    EXPECT_EQ(m.m[8], -1.0f);
    EXPECT_EQ(m.m[10], -4.371138828673793e-08f);
    EXPECT_EQ(m.m[5], 1.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST_F(MatrixStackTest, SumsRunFromTheHighestTermDown) {
    // Row 0 of current against a matrix whose column 0 is all ones: the
    // product's entry 0 is C3 + C2 + C1 + C0. Summed from the top the large
    // terms cancel first (2); from the bottom the ones vanish in 1e8 (0).
    Matrix4 c = Identity();
    c.m[0] = 1;
    c.m[1] = 1;
    c.m[2] = 1e8f;
    c.m[3] = -1e8f;
    Matrix4 ones = Identity();
    ones.m[4] = ones.m[8] = ones.m[12] = 1;
    MatrixStack::Load(c);
    MatrixStack::Multiply(ones);
    EXPECT_EQ(MatrixStack::Current().m[0], 2.0f);

    // TransformPoint: ((z*C2 + y*C1) + x*C0) + C3.
    Matrix4 sum = Identity();
    sum.m[1] = 1;
    sum.m[2] = 1;
    MatrixStack::Load(sum);
    EXPECT_EQ(Apply({1, 1e8f, -1e8f}).x, 1.0f);
}

TEST_F(MatrixStackTest, MultiplyMayTakeTheCurrentMatrixItself) {
    MatrixStack::Translate(1, 2, 3);
    MatrixStack::Multiply(MatrixStack::Current());
    const Point p = Apply({0, 0, 0});
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.y, 4.0f);
    EXPECT_EQ(p.z, 6.0f);
}

TEST_F(MatrixStackTest, StackHoldsTwoSavesAndRefusesMore) {
    MatrixStack::Translate(1, 0, 0);
    const Matrix4 first = MatrixStack::Current();
    EXPECT_TRUE(MatrixStack::Push());
    MatrixStack::Translate(10, 0, 0);
    const Matrix4 second = MatrixStack::Current();
    EXPECT_TRUE(MatrixStack::Push());
    MatrixStack::Translate(100, 0, 0);
    EXPECT_FALSE(MatrixStack::Push());
    EXPECT_EQ(MatrixStack::State().depth, 2);
    EXPECT_EQ(Apply({0, 0, 0}).x, 111.0f) << "a refused push leaves the matrix";

    EXPECT_TRUE(MatrixStack::Pop());
    EXPECT_EQ(0, std::memcmp(&MatrixStack::Current(), &second, sizeof second));
    EXPECT_TRUE(MatrixStack::Pop());
    EXPECT_EQ(0, std::memcmp(&MatrixStack::Current(), &first, sizeof first));
    MatrixStack::Translate(5, 0, 0);
    EXPECT_FALSE(MatrixStack::Pop());
    EXPECT_EQ(Apply({0, 0, 0}).x, 6.0f) << "a refused pop leaves the matrix";
    EXPECT_EQ(MatrixStack::State().depth, 0);
}
