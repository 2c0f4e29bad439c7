#include "Runtime/Math/MatrixVectorUnit.h"

#include "Runtime/Utilities/ProcessorFeatures.h"

#include <cmath>
#include <cstring>

// std::fma is a library call unless the compiler may use the processor's
// fused multiply-add, so each product comes in a generic form and, on x86,
// one compiled for the FMA extension, chosen by a run-time check. Both
// compute the same fused operations in the same order: results are identical.

#if defined(__x86_64__) || defined(__i386__)
#define VORLA_MATRIX_FMA_VARIANT 1
#define VORLA_TARGET_FMA __attribute__((target("fma")))
#else
#define VORLA_MATRIX_FMA_VARIANT 0
#endif

namespace
{
// One column of a * b: the columns of a weighted by column c of b, summed
// with fused multiply-add from column 0 to column 3.
__attribute__((always_inline)) inline void ProductColumn(const float* a, const float* bColumn, float* outColumn)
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

__attribute__((always_inline)) inline void Product(const float* a, const float* b, float* out)
{
    float tmp[16];
    for (int c = 0; c < 4; ++c)
        ProductColumn(a, b + 4 * c, tmp + 4 * c);
    std::memcpy(out, tmp, sizeof(tmp));
}

__attribute__((always_inline)) inline void ProductArray(const float* a, const float* b, float* out, int count)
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

__attribute__((always_inline)) inline void ProductArrayWithBase(const float* base, const float* a, const float* b, float* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float baseA[16];
        Product(base, a + 16 * i, baseA);
        Product(baseA, b + 16 * i, out + 16 * i);
    }
}

#if VORLA_MATRIX_FMA_VARIANT
VORLA_TARGET_FMA void ProductFMA(const float* a, const float* b, float* out) { Product(a, b, out); }
VORLA_TARGET_FMA void ProductArrayFMA(const float* a, const float* b, float* out, int count) { ProductArray(a, b, out, count); }
VORLA_TARGET_FMA void ProductArrayWithBaseFMA(const float* base, const float* a, const float* b, float* out, int count)
{
    ProductArrayWithBase(base, a, b, out, count);
}
#endif
} // namespace

namespace matrix_detail
{
void MultiplyMatrices4x4_Generic(const float* a, const float* b, float* out)
{
    Product(a, b, out);
}

void MultiplyMatrixArray4x4_Generic(const float* a, const float* b, float* out, int count)
{
    ProductArray(a, b, out, count);
}

bool ProcessorHasFMA()
{
#if VORLA_MATRIX_FMA_VARIANT
    return gProcessorHasFMA;
#else
    return false;
#endif
}
} // namespace matrix_detail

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
#if VORLA_MATRIX_FMA_VARIANT
    if (gProcessorHasFMA)
        return ProductFMA(a, b, out);
#endif
    Product(a, b, out);
}

void MultiplyMatrixArray4x4_NEON(const float* a, const float* b, float* out, int count)
{
#if VORLA_MATRIX_FMA_VARIANT
    if (gProcessorHasFMA)
        return ProductArrayFMA(a, b, out, count);
#endif
    ProductArray(a, b, out, count);
}

void MultiplyMatrixArrayWithBase4x4_NEON(const float* base, const float* a, const float* b, float* out, int count)
{
#if VORLA_MATRIX_FMA_VARIANT
    if (gProcessorHasFMA)
        return ProductArrayWithBaseFMA(base, a, b, out, count);
#endif
    ProductArrayWithBase(base, a, b, out, count);
}
