#pragma once
// The compressed stored form of a mesh: every attribute quantized to a
// fixed number of bits and packed least significant bit first (item i of
// bit size b takes stream bits i*b to i*b+b-1, bit k in byte k/8), normals
// and tangents as two components plus signs, skin weights in 31ths with an
// implied last weight, indices at the width of the largest.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>

class Mesh;

struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    // floatsPerChunk floats from each of chunkCount chunks chunkStride bytes
    // apart; adjust grows the bit size by ceil(log2(range)).
    void PackFloats(const float* data, int floatsPerChunk, int chunkStride, int chunkCount, int bitSize, bool adjust);
    // chunkCount -1: every item; never reads past the stored items.
    void UnpackFloats(float* data, int floatsPerChunk, int chunkStride, int start = 0, int chunkCount = -1) const;
    void Clear();

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    template<class T>
    void PackInts(const T* data, size_t count);
    // Writes m_NumItems values.
    template<class T>
    void UnpackInts(T* data) const;
    void Clear();

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Bit sizes per attribute, indexed by "m_MeshCompression".
struct CompressedMeshQuality
{
    int32_t positions;
    int32_t normals;
    int32_t uvs;
    int32_t colors;
};
extern const CompressedMeshQuality s_CompressedMeshQualities[4];
// The most vertices and indices a compressed record may describe; meshes
// beyond them are stored plainly.
extern const uint32_t kMaxCompressedMeshVertices;
extern const uint32_t kMaxCompressedMeshIndices;

class CompressedMesh
{
public:
    void Compress(Mesh& mesh, const CompressedMeshQuality& quality);
    // Refused records log "Corrupt compressed mesh" and leave the mesh as it was.
    void Decompress(Mesh& mesh) const;
    // Counts that agree with one another, packed bytes that cover their items,
    // bit sizes a reader can use and enough bone indices for the weights.
    bool Validate() const;
    void Clear();

    static const char* GetTypeString() { return "CompressedMesh"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;
};
