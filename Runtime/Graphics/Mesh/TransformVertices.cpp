/*
 * Turns source vertices into packed output, one vertex at a time. TransformVerticesStridedARM
 * sorts each call: matching sprite calls go to TransformSprite, flag-free layouts to a Strided_
 * routine picked from a table by copy size, the rest to TransformVerticesStridedREF, which picks
 * one of eight TransformVerticesInnerLoop versions. The skinning functions are thin wrappers that
 * fix the vertex width and bone count of Skin1 or SkinN. All routes move positions through Point,
 * so they agree on the column-major matrix layout.
 */
#include "Runtime/Graphics/Mesh/TransformVertices.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstring>

namespace
{
// Goes through memcpy because strides and offsets are arbitrary byte counts, so the floats may not
// be aligned for a direct read.
inline void Load(const uint8_t* p, float* out, int n)
{
    memcpy(out, p, sizeof(float) * size_t(n));
}

// Moves the caller's dst past what was written, so the order of Store calls is the output layout
// and a skipped one leaves no gap.
inline void Store(uint8_t*& dst, const float* v, int n)
{
    memcpy(dst, v, sizeof(float) * size_t(n));
    dst += sizeof(float) * size_t(n);
}

// Elements 12 to 14 are the translation; the bottom row is ignored, so there is no divide by w.
// With scale 2 on x and m[12] = 5, x = 3 gives 11. out must not overlap p: out[0] is written
// before p[0] is read again for out[1].
inline void Point(const float* m, const float* p, float* out)
{
    out[0] = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    out[1] = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    out[2] = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
}

// Leaves out the translation, which must not affect normals and tangents. Nothing is normalised: a
// matrix that scales by 2 doubles the length.
inline void Direction(const float* m, const float* v, float* out)
{
    out[0] = m[0] * v[0] + m[4] * v[1] + m[8] * v[2];
    out[1] = m[1] * v[0] + m[5] * v[1] + m[9] * v[2];
    out[2] = m[2] * v[0] + m[6] * v[1] + m[10] * v[2];
}

inline void Direction3x3(const float* n, const float* v, float* out)
{
    out[0] = n[0] * v[0] + n[3] * v[1] + n[6] * v[2];
    out[1] = n[1] * v[0] + n[4] * v[1] + n[7] * v[2];
    out[2] = n[2] * v[0] + n[5] * v[1] + n[8] * v[2];
}

// Works on a copy, because the inner loop still needs the unflipped matrix for tangents. Both flip
// bits together scale by (-1, -1, 1).
Matrix4x4f Flipped(const Matrix4x4f& m, uint32_t flags)
{
    Matrix4x4f flipped = m;
    if ((flags & (kTransformFlipX | kTransformFlipY)) != 0)
        flipped.Scale(Vector3f((flags & kTransformFlipX) != 0 ? -1.0f : 1.0f,
                               (flags & kTransformFlipY) != 0 ? -1.0f : 1.0f, 1.0f));
    return flipped;
}

// The template flags remove the branches for streams a call does not have. A source normal or
// tangent wins over the matching default, which sits in the else branch.
template<bool kHasNormal, bool kHasTangent, bool kHasDefaults>
void TransformVerticesInnerLoop(uint8_t* dst, const Matrix4x4f& matrix, const Matrix3x3f& normalMatrix,
                                uint32_t count, const uint8_t* src, int normalOffset, int tangentOffset, int stride,
                                const uint8_t* copySrc, int copyStride, int copySize, uint32_t flags,
                                uint32_t colour)
{
    const Matrix4x4f flipped = Flipped(matrix, flags);
    const float* p = flipped.m_Data;
    const float* u = matrix.m_Data;
    const float* n = normalMatrix.m_Data;
    const float sign = (flags & kTransformSpriteVertices) != 0 ? -1.0f : 1.0f;
    // The default normal is the transformed z axis, which is column 2 of the normal matrix; the
    // default tangent is the transformed x axis. Neither depends on the vertex, so both are built
    // before the loop.
    const float defaultNormal[3] = { sign * n[6], sign * n[7], sign * n[8] };
    const float defaultTangent[4] = { u[0], u[1], u[2], sign };
    const float zeroUV[2] = { 0.0f, 0.0f };
    // Whole words only: a copySize of 11 gives 2 words and the last 3 bytes are not copied. A null
    // copySrc gives 0, so the loop does not touch it.
    const int words = copySrc != nullptr ? copySize / 4 : 0;
    for (uint32_t i = 0; i < count; ++i, src += stride)
    {
        float in[4], out[4];
        Load(src, in, 3);
        Point(p, in, out);
        Store(dst, out, 3);
        if constexpr (kHasNormal)
        {
            Load(src + normalOffset, in, 3);
            Direction3x3(n, in, out);
            Store(dst, out, 3);
        }
        else if constexpr (kHasDefaults)
        {
            if ((flags & kTransformDefaultNormal) != 0)
                Store(dst, defaultNormal, 3);
        }
        if constexpr (kHasDefaults)
        {
            if ((flags & kTransformVertexColor) != 0)
            {
                memcpy(dst, &colour, 4);
                dst += 4;
            }
        }
        if (words != 0)
        {
            memcpy(dst, copySrc, size_t(words) * 4);
            dst += size_t(words) * 4;
            copySrc += copyStride;
        }
        if constexpr (kHasDefaults)
        {
            if ((flags & kTransformDefaultUV) != 0)
                Store(dst, zeroUV, 2);
        }
        if constexpr (kHasTangent)
        {
            Load(src + tangentOffset, in, 4);
            Direction(u, in, out);
            out[3] = in[3];
            Store(dst, out, 4);
        }
        else if constexpr (kHasDefaults)
        {
            if ((flags & kTransformDefaultTangent) != 0)
                Store(dst, defaultTangent, 4);
        }
    }
}

typedef void (*InnerLoopFunc)(uint8_t*, const Matrix4x4f&, const Matrix3x3f&, uint32_t, const uint8_t*, int, int, int,
                              const uint8_t*, int, int, uint32_t, uint32_t);

// Indexed by the bits built in TransformVerticesStridedREF: 4 for a normal, 2 for a tangent, 1 for
// defaults. The order has to match them; entry 5 is <true, false, true>.
const InnerLoopFunc kInnerLoops[8] = {
    &TransformVerticesInnerLoop<false, false, false>, &TransformVerticesInnerLoop<false, false, true>,
    &TransformVerticesInnerLoop<false, true, false>,  &TransformVerticesInnerLoop<false, true, true>,
    &TransformVerticesInnerLoop<true, false, false>,  &TransformVerticesInnerLoop<true, false, true>,
    &TransformVerticesInnerLoop<true, true, false>,   &TransformVerticesInnerLoop<true, true, true>,
};

// Routine k of the strided families: k words of copy data per vertex.
template<int kWords>
void Strided_XYZ(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc, const Matrix4x4f& matrix,
                 uint8_t* dst, int stride)
{
    const Matrix4x4f m = matrix;
    for (; src < srcEnd; src += stride)
    {
        float in[3], out[3];
        Load(src, in, 3);
        Point(m.m_Data, in, out);
        Store(dst, out, 3);
        if constexpr (kWords > 0)
        {
            memcpy(dst, copySrc, kWords * 4);
            dst += kWords * 4;
            // Moves by the vertex stride, so the copy data must be spaced like src. With kWords =
            // 0 copySrc is not read and may be null.
            copySrc += stride;
        }
    }
}

template<int kWords>
void Strided_XYZN(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc, const Matrix4x4f& matrix,
                  uint8_t* dst, int stride)
{
    const Matrix4x4f m = matrix;
    for (; src < srcEnd; src += stride)
    {
        float in[6], out[6];
        // One read takes position and normal together, so the normal has to sit directly behind
        // the position.
        Load(src, in, 6);
        Point(m.m_Data, in, out);
        Direction(m.m_Data, in + 3, out + 3);
        Store(dst, out, 6);
        if constexpr (kWords > 0)
        {
            memcpy(dst, copySrc, kWords * 4);
            dst += kWords * 4;
            copySrc += stride;
        }
    }
}

template<int kWords>
void Strided_XYZNT(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc, const Matrix4x4f& matrix,
                   uint8_t* dst, int stride, const uint8_t* tangentSrc)
{
    const Matrix4x4f m = matrix;
    // tangentSrc already points at the first tangent and keeps pace with src, so the caller
    // applies the offset once.
    for (; src < srcEnd; src += stride, tangentSrc += stride)
    {
        float in[6], out[6], t[4];
        Load(src, in, 6);
        Point(m.m_Data, in, out);
        Direction(m.m_Data, in + 3, out + 3);
        Store(dst, out, 6);
        if constexpr (kWords > 0)
        {
            memcpy(dst, copySrc, kWords * 4);
            dst += kWords * 4;
            copySrc += stride;
        }
        Load(tangentSrc, t, 4);
        Direction(m.m_Data, t, out);
        out[3] = t[3];
        Store(dst, out, 4);
    }
}

template<bool kNormal, bool kTangent>
void TransformSprite(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& matrix, uint8_t* dst,
                     uint32_t colour)
{
    const Matrix4x4f m = matrix;
    const float* e = m.m_Data;
    const float normal[3] = { -e[8], -e[9], -e[10] };
    const float tangent[4] = { e[0], e[1], e[2], -1.0f };
    // Each step is 12 bytes of position and 8 of UV. The UV, in[3] and in[4], passes through
    // unchanged and is written after the colour.
    for (; src < srcEnd; src += 20)
    {
        float in[5], out[3];
        Load(src, in, 5);
        Point(e, in, out);
        Store(dst, out, 3);
        if constexpr (kNormal)
            Store(dst, normal, 3);
        memcpy(dst, &colour, 4);
        dst += 4;
        Store(dst, in + 3, 2);
        if constexpr (kTangent)
            Store(dst, tangent, 4);
    }
}
} // namespace

namespace TransformStrided
{
// Valid indices are 0 to 5. The caller keeps copySize at 23 or below, and 23 / 4 = 5.
const XYZFunc TransformXYZ[6] = { &Strided_XYZ<0>, &Strided_XYZ<1>, &Strided_XYZ<2>,
                                  &Strided_XYZ<3>, &Strided_XYZ<4>, &Strided_XYZ<5> };
const XYZFunc TransformXYZN[6] = { &Strided_XYZN<0>, &Strided_XYZN<1>, &Strided_XYZN<2>,
                                   &Strided_XYZN<3>, &Strided_XYZN<4>, &Strided_XYZN<5> };
const XYZNTFunc TransformXYZNT[6] = { &Strided_XYZNT<0>, &Strided_XYZNT<1>, &Strided_XYZNT<2>,
                                      &Strided_XYZNT<3>, &Strided_XYZNT<4>, &Strided_XYZNT<5> };
} // namespace TransformStrided

// No flags reach the sprite routines, so any flip must already be in m.
void TransformSpriteVertices_XYZ(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& m, uint8_t* dst,
                                 uint32_t colour)
{
    TransformSprite<false, false>(src, srcEnd, m, dst, colour);
}

void TransformSpriteVertices_XYZN(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& m, uint8_t* dst,
                                  uint32_t colour)
{
    TransformSprite<true, false>(src, srcEnd, m, dst, colour);
}

void TransformSpriteVertices_XYZNT(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& m, uint8_t* dst,
                                   uint32_t colour)
{
    TransformSprite<true, true>(src, srcEnd, m, dst, colour);
}

void TransformVerticesStridedREF(uint8_t* dst, const Matrix4x4f& matrix, uint32_t count, const uint8_t* src,
                                 int normalOffset, int tangentOffset, int stride, const uint8_t* copySrc,
                                 int copyStride, int copySize, uint32_t flags, uint32_t colour)
{
    Matrix3x3f normalMatrix(matrix);
    // The inverse transpose keeps normals perpendicular to the surface under uneven scale: scaling
    // x by 2 scales the normal's x by 0.5.
    if ((flags & kTransformNormalsInverseTranspose) != 0)
        normalMatrix.InvertTranspose();
    // Offset 0 counts as present. A normal at 12, no tangent and one of the low four flag bits
    // give 4 | 0 | 1 = 5.
    const int index = (normalOffset >= 0 ? 4 : 0) | (tangentOffset >= 0 ? 2 : 0) | ((flags & 0x0F) != 0 ? 1 : 0);
    kInnerLoops[index](dst, matrix, normalMatrix, count, src, normalOffset, tangentOffset, stride, copySrc, copyStride,
                       copySize, flags, colour);
}

void TransformVerticesStridedARM(uint8_t* dst, const Matrix4x4f& matrix, uint32_t count, const uint8_t* src,
                                 int normalOffset, int tangentOffset, int stride, const uint8_t* copySrc,
                                 int copyStride, int copySize, uint32_t flags, uint32_t colour)
{
    if (count == 0)
        return;
    // Higher bits are dropped first, or they would push a plain layout to the reference routine
    // below.
    flags &= 0xFF;
    const bool hasNormal = normalOffset >= 0;
    const bool hasTangent = tangentOffset >= 0;
    const bool copyInSourceStream = copySrc == nullptr || copyStride == stride;
    // Has to come before the next test, which hands every call with a flag to the reference
    // routine. A default tangent without a default normal has no sprite routine and falls through.
    if ((flags & kTransformSpriteVertices) != 0 && !hasNormal && !hasTangent && stride == 20 && copySize >= 8 &&
        copySize <= 11 && copyInSourceStream && (flags & kTransformVertexColor) != 0 &&
        !((flags & kTransformDefaultTangent) != 0 && (flags & kTransformDefaultNormal) == 0))
    {
        const Matrix4x4f m = Flipped(matrix, flags);
        const uint8_t* end = src + size_t(count) * 20;
        if ((flags & kTransformDefaultNormal) != 0 && (flags & kTransformDefaultTangent) != 0)
            TransformSpriteVertices_XYZNT(src, end, m, dst, colour);
        else if ((flags & kTransformDefaultNormal) != 0)
            TransformSpriteVertices_XYZN(src, end, m, dst, colour);
        else
            TransformSpriteVertices_XYZ(src, end, m, dst, colour);
        return;
    }
    // These are the cases the tables cannot serve: 24 copy bytes would be index 6, and no table
    // takes a tangent without a normal.
    if (copySize > 23 || !copyInSourceStream || (flags != 0) || (hasTangent && !hasNormal))
    {
        TransformVerticesStridedREF(dst, matrix, count, src, normalOffset, tangentOffset, stride, copySrc, copyStride,
                                    copySize, flags, colour);
        return;
    }
    const int words = copySrc != nullptr ? copySize / 4 : 0;
    const uint8_t* end = src + size_t(count) * size_t(stride);
    if (hasTangent)
        TransformStrided::TransformXYZNT[words](src, end, copySrc, matrix, dst, stride, src + tangentOffset);
    else if (hasNormal)
        TransformStrided::TransformXYZN[words](src, end, copySrc, matrix, dst, stride);
    else
        TransformStrided::TransformXYZ[words](src, end, copySrc, matrix, dst, stride);
}

namespace
{
// Laid over the caller's raw bytes by a cast in SkinN, so member order and size are a data format
// and must not change.
struct Influence2
{
    float weight[2];
    int32_t index[2];
};

struct Influence4
{
    float weight[4];
    int32_t index[4];
};

// Sums whole matrices: weights 0.75 and 0.25 on bones with x translations 4 and 8 give 3 + 2 = 5.
// Weights are used as given, so a sum other than 1 scales the vertex. A bone with weight 0 is
// still read, so its index must be valid too.
void Blend(const Matrix4x4f* bones, const float* weights, const int32_t* indices, int n, float* out)
{
    for (int e = 0; e < 16; ++e)
        out[e] = 0.0f;
    for (int b = 0; b < n; ++b)
    {
        const float* m = bones[indices[b]].m_Data;
        for (int e = 0; e < 16; ++e)
            out[e] += weights[b] * m[e];
    }
}

// Floats per vertex: 3 position, 6 with the normal, 10 with the tangent.
template<int kFloats>
void SkinOne(const float* m, const float* src, float* dst)
{
    // src and dst must not overlap, since Point writes before it has finished reading.
    Point(m, src, dst);
    if constexpr (kFloats >= 6)
        Direction(m, src + 3, dst + 3);
    if constexpr (kFloats == 10)
    {
        Direction(m, src + 6, dst + 6);
        dst[9] = src[9];
    }
}

template<int kFloats>
void Skin1(const Matrix4x4f* bones, const float* src, const float* srcEnd, const int32_t* indices, float* dst)
{
    for (; src < srcEnd; src += kFloats, dst += kFloats, ++indices)
        SkinOne<kFloats>(bones[*indices].m_Data, src, dst);
}

// kBones has to equal the array length in Record; the record pointer steps by sizeof(Record), one
// record per vertex.
template<int kFloats, int kBones, class Record>
void SkinN(const Matrix4x4f* bones, const float* src, const float* srcEnd, const void* influences, float* dst)
{
    const Record* record = static_cast<const Record*>(influences);
    for (; src < srcEnd; src += kFloats, dst += kFloats, ++record)
    {
        float m[16];
        Blend(bones, record->weight, record->index, kBones, m);
        SkinOne<kFloats>(m, src, dst);
    }
}
} // namespace

// src to srcEnd must hold whole vertices, here of 6 floats, because a remainder would be processed
// as a full vertex.
void SkinVertices(const Matrix4x4f* bones, const float* src, const float* srcEnd, const int32_t* indices, float* dst)
{
    Skin1<6>(bones, src, srcEnd, indices, dst);
}

void SkinVertices_NoNormals(const Matrix4x4f* bones, const float* src, const float* srcEnd, const int32_t* indices,
                            float* dst)
{
    Skin1<3>(bones, src, srcEnd, indices, dst);
}

void SkinVertices_Tangents(const Matrix4x4f* bones, const float* src, const float* srcEnd, const int32_t* indices,
                           float* dst)
{
    Skin1<10>(bones, src, srcEnd, indices, dst);
}

void SkinVertices2Bones(const Matrix4x4f* bones, const float* src, const float* srcEnd, const void* influences,
                        float* dst)
{
    SkinN<6, 2, Influence2>(bones, src, srcEnd, influences, dst);
}

void SkinVertices2Bones_NoNormals(const Matrix4x4f* bones, const float* src, const float* srcEnd,
                                  const void* influences, float* dst)
{
    SkinN<3, 2, Influence2>(bones, src, srcEnd, influences, dst);
}

void SkinVertices2Bones_Tangents(const Matrix4x4f* bones, const float* src, const float* srcEnd,
                                 const void* influences, float* dst)
{
    SkinN<10, 2, Influence2>(bones, src, srcEnd, influences, dst);
}

void SkinVertices4Bones(const Matrix4x4f* bones, const float* src, const float* srcEnd, const void* influences,
                        float* dst)
{
    SkinN<6, 4, Influence4>(bones, src, srcEnd, influences, dst);
}

void SkinVertices4Bones_NoNormals(const Matrix4x4f* bones, const float* src, const float* srcEnd,
                                  const void* influences, float* dst)
{
    SkinN<3, 4, Influence4>(bones, src, srcEnd, influences, dst);
}

void SkinVertices4Bones_Tangents(const Matrix4x4f* bones, const float* src, const float* srcEnd,
                                 const void* influences, float* dst)
{
    SkinN<10, 4, Influence4>(bones, src, srcEnd, influences, dst);
}

// sizeof covers all the elements only while m_Data is an array member; for a pointer it would be
// the pointer's size.
void CopyMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination)
{
    memcpy(destination.m_Data, source.m_Data, sizeof(source.m_Data));
}
