#pragma once
// The global matrix stacks: world, view, projection and the six stereo
// stacks. Each holds up to 16 matrices; all start reset. Main thread.

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class MatrixStack
{
public:
    static constexpr int kMaxDepth = 16;

    MatrixStack() { Reset(); }
    // Depth 1 with the identity on top.
    void Reset();
    int GetDepth() const { return m_Depth; }
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }

private:
    Matrix4x4f m_Matrices[kMaxDepth];
    int32_t m_Depth;
};

extern MatrixStack g_WorldMatrixStack;
extern MatrixStack g_ViewMatrixStack;
extern MatrixStack g_ProjectionMatrixStack;
extern MatrixStack g_MatrixStackStereo[6];
