/*
 * Builds one shared transform by multiplying each new step onto the right of the current matrix,
 * so the step added last acts on a point first. The translate, rotate and scale calls prepare a
 * scratch matrix and pass it to Multiply, which replaces the current one. Push and Pop copy it to
 * and from the saved slots, and TransformPoint applies it to a point.
 */
#include "graphics/MatrixStack.h"

#include <cmath>

namespace {

constexpr Matrix4 kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// The scratch slots start right after the saved ones, 1 and 2, so a larger kMaxDepth would need
// these moved too.
constexpr int kTranslation = 3;
constexpr int kRotation = 4;
constexpr int kProduct = 5;

// Stored initialised in the program image: no constructor runs.
constinit MatrixStackState state = {
    {kIdentity, kIdentity, kIdentity, kIdentity, kIdentity, kIdentity},
    0,
};

Matrix4& At(int i) { return state.matrices[i]; }

// The single-precision value nearest to pi / 180.
constexpr float kRadiansPerDegree = 0.017453292f;

// Cosine and sine of the float angle, computed in double and rounded once.
void CosSin(float degrees, float& c, float& s) {
    const float a = degrees * kRadiansPerDegree;
    c = static_cast<float>(std::cos(static_cast<double>(a)));
    s = static_cast<float>(std::sin(static_cast<double>(a)));
}

// RotateX leaves sines in m[6] and m[9]; without the clearing, a later Scale would carry them into
// its product.
Matrix4& ClearedRotation() {
    Matrix4& r = At(kRotation);
    for (float& e : r.m) e = 0.0f;
    r.m[15] = 1.0f;
    return r;
}

}  // namespace

namespace MatrixStack {

const MatrixStackState& State() { return state; }

const Matrix4& Current() { return At(kCurrent); }

void LoadIdentity() {
    At(kCurrent) = kIdentity;
    At(kTranslation) = kIdentity;
}

void Load(const Matrix4& m) { At(kCurrent) = m; }

void Multiply(const Matrix4& m) {
    const float* c = At(kCurrent).m;
    // A separate slot keeps c, and an m that is the current matrix itself, intact until all 16
    // sums are done.
    float* p = At(kProduct).m;
    // Highest k first: the order is part of the result.
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            p[4 * r + col] = c[4 * r + 3] * m.m[12 + col] + c[4 * r + 2] * m.m[8 + col] +
                             c[4 * r + 1] * m.m[4 + col] + c[4 * r] * m.m[col];
    At(kCurrent) = At(kProduct);
}

void Translate(float x, float y, float z) {
    // Only the offsets are written, so the rest of this slot must still be identity.
    Matrix4& t = At(kTranslation);
    t.m[3] = x;
    t.m[7] = y;
    t.m[11] = z;
    Multiply(t);
}

void RotateY(float degrees) {
    float c, s;
    CosSin(degrees, c, s);
    Matrix4& r = ClearedRotation();
    r.m[5] = 1.0f;
    r.m[0] = c;
    r.m[2] = s;
    r.m[8] = -s;
    r.m[10] = c;
    Multiply(r);
}

void RotateX(float degrees) {
    float c, s;
    CosSin(degrees, c, s);
    Matrix4& r = ClearedRotation();
    r.m[0] = 1.0f;
    r.m[5] = c;
    r.m[6] = -s;
    r.m[9] = s;
    r.m[10] = c;
    Multiply(r);
}

void Scale(float sx, float sy, float sz) {
    Matrix4& r = ClearedRotation();
    r.m[0] = sx;
    r.m[5] = sy;
    r.m[10] = sz;
    Multiply(r);
}

bool Push() {
    // Depth 0 saves to slot 1 and depth 1 to slot 2; at depth 2 the target would be the
    // translation scratch.
    if (state.depth >= kMaxDepth) return false;
    At(kSaved0 + state.depth) = At(kCurrent);
    ++state.depth;
    return true;
}

bool Pop() {
    if (state.depth < 1) return false;
    --state.depth;
    At(kCurrent) = At(kSaved0 + state.depth);
    return true;
}

void TransformPoint(const float in[3], float out[3]) {
    const float* c = At(kCurrent).m;
    const float x = in[0], y = in[1], z = in[2];
    for (int i = 0; i < 3; ++i)
        out[i] = z * c[4 * i + 2] + y * c[4 * i + 1] + x * c[4 * i] + c[4 * i + 3];
}

// The last step acts first: a point is moved by the negated position, then turned by B, then by A.
void LoadCamera(const CameraPose& pose) {
    LoadIdentity();
    Matrix4& r = At(kRotation);
    r = kIdentity;
    r.m[5] = pose.cosA;
    r.m[6] = pose.sinA;
    r.m[9] = -pose.sinA;
    r.m[10] = pose.cosA;
    Multiply(r);
    r = kIdentity;
    r.m[0] = pose.cosB;
    r.m[2] = -pose.sinB;
    r.m[8] = pose.sinB;
    r.m[10] = pose.cosB;
    Multiply(r);
    Translate(-pose.x, -pose.y, -pose.z);
}

}  // namespace MatrixStack
