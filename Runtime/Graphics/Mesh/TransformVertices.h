#pragma once
// CPU vertex transformation for dynamic batching and sprite drawing: strided
// source vertices through one matrix into tightly packed output, with
// default normals, tangents, colours or UVs where asked. The common layouts
// go to the fixed-shape routines, everything else to the reference routine,
// which defines the results. Plus one-, two- and four-bone CPU skinning.
// Pure functions; any thread, each call on its own destination range.
//
// Output vertex: position (3 floats); normal (3 floats, the source's or the
// default); colour (4 bytes, kTransformVertexColor); copySize / 4 words of
// copy data; a zero UV (2 floats, kTransformDefaultUV); tangent (4 floats,
// the source's with w copied, or the default).

#include "Runtime/GfxDevice/VertexBufferData.h"

#include <cstdint>

class Matrix4x4f;

// The entry point: picks the sprite path, a fixed-shape routine or the
// reference routine. Offsets below 0 are absent; source buffers stay
// readable 12 bytes past the last vertex.
void TransformVerticesStridedARM(uint8_t* dst, const Matrix4x4f& matrix, uint32_t count, const uint8_t* src,
                                 int normalOffset, int tangentOffset, int stride, const uint8_t* copySrc,
                                 int copyStride, int copySize, uint32_t flags, uint32_t colour);
void TransformVerticesStridedREF(uint8_t* dst, const Matrix4x4f& matrix, uint32_t count, const uint8_t* src,
                                 int normalOffset, int tangentOffset, int stride, const uint8_t* copySrc,
                                 int copyStride, int copySize, uint32_t flags, uint32_t colour);

// Fixed-shape routines: source, source end, copy source (advancing by the
// source stride), matrix, destination, stride [, tangent source]. The normal
// is read at byte 12 of each source vertex and goes through the 3x3 part of
// the matrix; routine k of a table copies k 32-bit words per vertex.
namespace TransformStrided
{
typedef void (*XYZFunc)(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc, const Matrix4x4f& m,
                        uint8_t* dst, int stride);
typedef void (*XYZNTFunc)(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc, const Matrix4x4f& m,
                          uint8_t* dst, int stride, const uint8_t* tangentSrc);
extern const XYZFunc TransformXYZ[6];
extern const XYZFunc TransformXYZN[6];
extern const XYZNTFunc TransformXYZNT[6];
} // namespace TransformStrided

// Sprite routines over 20-byte vertices (position, UV); the matrix has the
// flips applied. XYZ writes position, colour, UV (24 bytes); XYZN adds the
// normal = -column 2 (36); XYZNT adds the tangent = column 0 with w = -1 (52).
void TransformSpriteVertices_XYZ(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& m, uint8_t* dst,
                                 uint32_t colour);
void TransformSpriteVertices_XYZN(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& m, uint8_t* dst,
                                  uint32_t colour);
void TransformSpriteVertices_XYZNT(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f& m, uint8_t* dst,
                                   uint32_t colour);

// One influence per vertex.
void SkinVertices(const Matrix4x4f* bones, const float* src, const float* srcEnd, const int32_t* indices, float* dst);
void SkinVertices_NoNormals(const Matrix4x4f* bones, const float* src, const float* srcEnd, const int32_t* indices,
                            float* dst);
void SkinVertices_Tangents(const Matrix4x4f* bones, const float* src, const float* srcEnd, const int32_t* indices,
                           float* dst);
// Two: 16-byte records (weight 0, weight 1, index 0, index 1).
void SkinVertices2Bones(const Matrix4x4f* bones, const float* src, const float* srcEnd, const void* influences,
                        float* dst);
void SkinVertices2Bones_NoNormals(const Matrix4x4f* bones, const float* src, const float* srcEnd,
                                  const void* influences, float* dst);
void SkinVertices2Bones_Tangents(const Matrix4x4f* bones, const float* src, const float* srcEnd,
                                 const void* influences, float* dst);
// Four: 32-byte records (four weights, four indices).
void SkinVertices4Bones(const Matrix4x4f* bones, const float* src, const float* srcEnd, const void* influences,
                        float* dst);
void SkinVertices4Bones_NoNormals(const Matrix4x4f* bones, const float* src, const float* srcEnd,
                                  const void* influences, float* dst);
void SkinVertices4Bones_Tangents(const Matrix4x4f* bones, const float* src, const float* srcEnd,
                                 const void* influences, float* dst);

void CopyMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination);
