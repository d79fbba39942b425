// The six 4 x 4 matrices at the base of the 3D pipeline's matrix stack and
// scene transforms (and of the vehicle preview), identity before start-up.
// Row-major, 16 floats each.
#pragma once

inline constexpr int kMatrixStackDepth = 6;

extern float MatrixStack[kMatrixStackDepth][16];
