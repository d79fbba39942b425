// The process-wide current matrix of the software 3D rasteriser and its save
// stack. Model drawers build the model-to-camera transform here (translate,
// rotate, scale, multiply), save and restore it around each model, and the
// rasteriser's vertex set-up applies it to every vertex through
// TransformPoint.
//
// One instance only, held in six matrices that are identity before the
// program's entry code runs (constant-initialised, no constructor): the
// current matrix, two saved entries, and three scratch matrices. All
// arithmetic is single precision with a fixed summation order, so results
// are reproducible bit for bit. The stack is two deep; deeper saves are
// refused, not grown. UI thread only: the state is global and unguarded.
#pragma once

#include <cstdint>

// 16 floats, row-major: element (r, c) is m[4 * r + c]. Points are column
// vectors, so a translation lives in m[3], m[7] and m[11].
struct Matrix4 {
    float m[16];
};

// The viewer of the built-in camera transform: sine and cosine of the
// rotation A about the x axis and of the rotation B about the y axis, and
// the viewer's position.
struct CameraPose {
    float sinA = 0.0f;
    float cosA = 0.0f;
    float sinB = 0.0f;
    float cosB = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline constexpr int kMatrixStackMatrices = 6;

struct MatrixStackState {
    // kCurrent, kSaved0 .. kSaved1, then the translation, rotation/scale and
    // product scratch matrices.
    Matrix4 matrices[kMatrixStackMatrices];
    int32_t depth;  // saved entries in use, 0 .. 2
};

namespace MatrixStack {

inline constexpr int kCurrent = 0;
inline constexpr int kSaved0 = 1;
inline constexpr int kMaxDepth = 2;

// The six matrices and the depth, for inspection.
const MatrixStackState& State();
const Matrix4& Current();

// current := identity, and the translation scratch := identity.
void LoadIdentity();
// current := m.
void Load(const Matrix4& m);
// current := current x m; m may be any matrix, a scratch one included.
void Multiply(const Matrix4& m);
// current := current x T(x, y, z).
void Translate(float x, float y, float z);
// current := current x Ry(degrees): x' = c*x + s*z, z' = -s*x + c*z.
void RotateY(float degrees);
// current := current x Rx(degrees): y' = c*y - s*z, z' = s*y + c*z.
void RotateX(float degrees);
// current := current x diag(sx, sy, sz, 1).
void Scale(float sx, float sy, float sz);
// Saves the current matrix: true; false with nothing saved when two are
// saved already.
bool Push();
// Restores the last saved matrix: true; false with nothing changed when none
// is saved.
bool Pop();
// out = the top three rows of current applied to (in, 1); no division. in
// and out must not overlap.
void TransformPoint(const float in[3], float out[3]);
// current := Ra x Rb x T(-position): world to camera space, depth along +z
// in front of the viewer and screen-up along +y.
void LoadCamera(const CameraPose& pose);

}  // namespace MatrixStack
