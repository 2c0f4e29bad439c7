#pragma once
// The vertex buffers of one material of a rich text and the engine mesh they
// are uploaded to. Each character is a quad of four vertices and six indices
// (a box of eight and 36 when the text is volumetric). The index list is
// written when the buffers are made or grown and depends only on where a
// vertex lies, so layout rewrites vertex data alone. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>
#include <span>

class Mesh;

namespace Scrivo
{
enum VertexSortingOrder : int32_t
{
    kVertexSortingNormal = 0,
    kVertexSortingReverse = 1,
};

constexpr int32_t kMaxMeshInfoCharacters = 16383;
constexpr int32_t kMaxVolumetricMeshInfoCharacters = 8191;

struct SCV_MeshInfo
{
    static const ColorRGBA32 s_defaultColor;
    static const Vector3f s_defaultNormal;
    static const Vector4f s_defaultTangent;

    Mesh* mesh = nullptr;
    int32_t vertexCount = 0;
    dynamic_array<Vector3f> vertices;
    dynamic_array<Vector3f> normals;
    dynamic_array<Vector4f> tangents;
    dynamic_array<Vector2f> uvs0;
    dynamic_array<Vector2f> uvs2;
    dynamic_array<ColorRGBA32> colors32;
    dynamic_array<int32_t> triangles;

    SCV_MeshInfo();
    // A null mesh makes a new one; a given one is cleared. Sizes are
    // characters, cut to the cap.
    SCV_MeshInfo(Mesh* mesh, int32_t size);
    SCV_MeshInfo(Mesh* mesh, int32_t size, bool isVolumetric);

    void ResizeMeshInfo(int32_t size);
    void ResizeMeshInfo(int32_t size, bool isVolumetric);
    void Clear();
    void Clear(bool uploadChanges);
    void ClearUnusedVertices();
    void ClearUnusedVertices(int32_t startIndex);
    void ClearUnusedVertices(int32_t startIndex, bool updateMesh);
    void SortGeometry(VertexSortingOrder order);
    // Quad i takes the quad sortingOrder[i] held.
    void SortGeometry(std::span<const int32_t> sortingOrder);
    void SwapVertexData(int32_t src, int32_t dst);
    // Hands every stream the canvas and mesh renderers draw to the mesh
    // (nothing without one): positions with normals and tangents, both
    // texture coordinate sets and the colours.
    void UploadVertexData() { UploadVertices(kUploadAll); }
    // Only the streams the flags name: 1 positions (with normals and
    // tangents), 2 first and 4 second texture coordinates, 16 colours.
    void UploadVertexData(int32_t flags) { UploadVertices(flags); }

    static constexpr int32_t kUploadPositions = 1;
    static constexpr int32_t kUploadUV0 = 2;
    static constexpr int32_t kUploadUV2 = 4;
    static constexpr int32_t kUploadColors = 16;
    static constexpr int32_t kUploadAll = kUploadPositions | kUploadUV0 | kUploadUV2 | kUploadColors;

private:
    // The normals and tangents never change once written: the mesh that
    // holds them as they are, and at how many vertices.
    Mesh* m_constantStreamsMesh = nullptr;
    size_t m_constantStreamsCount = 0;

    void Build(Mesh* given, int32_t size, bool isVolumetric, float depth);
    void UploadVertices(int32_t flags);
    void UploadTriangles();
};
} // namespace Scrivo
