#include "Runtime/Math/MatrixVectorUnit.h"

#include <cmath>
#include <cstring>

namespace
{
// One column of a * b: the columns of a weighted by column c of b, summed
// with fused multiply-add from column 0 to column 3.
inline void ProductColumn(const float* a, const float* bColumn, float* outColumn)
{
    for (int r = 0; r < 4; ++r)
    {
        float acc = a[r] * bColumn[0];
        acc = std::fma(a[4 + r], bColumn[1], acc);
        acc = std::fma(a[8 + r], bColumn[2], acc);
        acc = std::fma(a[12 + r], bColumn[3], acc);
        outColumn[r] = acc;
    }
}

inline void Product(const float* a, const float* b, float* out)
{
    float tmp[16];
    for (int c = 0; c < 4; ++c)
        ProductColumn(a, b + 4 * c, tmp + 4 * c);
    std::memcpy(out, tmp, sizeof(tmp));
}
} // namespace

void CopyMatrix4x4_NEON(const float* src, float* dst)
{
    std::memmove(dst, src, 16 * sizeof(float));
}

void TransposeMatrix4x4_NEON(const float* src, float* dst)
{
    float tmp[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            tmp[4 * r + c] = src[4 * c + r];
    std::memcpy(dst, tmp, sizeof(tmp));
}

void MultiplyMatrices4x4_NEON(const float* a, const float* b, float* out)
{
    Product(a, b, out);
}

void MultiplyMatrixArray4x4_NEON(const float* a, const float* b, float* out, int count)
{
    int i = 0;
    for (; i + 1 < count; i += 2)
    {
        Product(a + 16 * i, b + 16 * i, out + 16 * i);
        Product(a + 16 * (i + 1), b + 16 * (i + 1), out + 16 * (i + 1));
    }
    if (i < count)
        Product(a + 16 * i, b + 16 * i, out + 16 * i);
}

void MultiplyMatrixArrayWithBase4x4_NEON(const float* base, const float* a, const float* b, float* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float baseA[16];
        Product(base, a + 16 * i, baseA);
        Product(baseA, b + 16 * i, out + 16 * i);
    }
}
