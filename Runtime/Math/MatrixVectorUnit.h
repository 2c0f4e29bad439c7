#pragma once
// 4x4 matrix routines over raw 16-float column-major arrays, used for every
// matrix copy and general product in the engine. Each product element is
// accumulated with fused multiply-add over columns 0, 1, 2, 3 of the left
// factor, so results are identical on every processor.

void CopyMatrix4x4_NEON(const float* src, float* dst);
void TransposeMatrix4x4_NEON(const float* src, float* dst);
// out = a * b; out may alias a or b.
void MultiplyMatrices4x4_NEON(const float* a, const float* b, float* out);
// out[i] = a[i] * b[i] for count >= 1 matrices of 16 floats each.
void MultiplyMatrixArray4x4_NEON(const float* a, const float* b, float* out, int count);
// out[i] = (base * a[i]) * b[i] for count >= 1.
void MultiplyMatrixArrayWithBase4x4_NEON(const float* base, const float* a, const float* b, float* out, int count);

// The forms that never use the processor's FMA instructions, for checking
// that both paths agree; and whether the FMA path is taken.
namespace matrix_detail
{
void MultiplyMatrices4x4_Generic(const float* a, const float* b, float* out);
void MultiplyMatrixArray4x4_Generic(const float* a, const float* b, float* out, int count);
bool ProcessorHasFMA();
} // namespace matrix_detail
