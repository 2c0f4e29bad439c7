#pragma once
// Script side of meshes: VorlaEngine.Mesh copies vertex channels and index
// lists between script arrays or lists and the native mesh (lists hand over
// their backing array and count, no copy), guarded by the mesh's
// readability; MeshFilter assigns meshes. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"

#include <cstdint>

struct MeshVertexRecords;

namespace VorlaEngineScripts
{
struct MeshScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Mesh";
};

struct MeshFilterScript
{
    ComponentScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.MeshFilter";
};

// Mesh/InternalShaderChannel.
enum ScriptShaderChannel : int32_t
{
    kScriptChannelVertex = 0,
    kScriptChannelNormal = 1,
    kScriptChannelColor = 2,
    kScriptChannelTexCoord0 = 3,
    kScriptChannelTangent = 7,
};

// Mesh/InternalVertexChannelType.
enum ScriptVertexChannelType : int32_t
{
    kScriptChannelTypeFloat = 0,
    kScriptChannelTypeColor = 2,
};

MeshScript* NewMesh();
DravikArray* MeshVertices(MeshScript* self);
void MeshSetVertices(MeshScript* self, DravikArray* vertices);
void MeshSetVerticesList(MeshScript* self, DravikObject* vertices);
DravikArray* MeshColors32(MeshScript* self);
void MeshSetColors32(MeshScript* self, DravikArray* colors);
DravikArray* MeshUV3(MeshScript* self);
void MeshSetUVs(MeshScript* self, int32_t channel, DravikObject* uvs);
// SetVertices, SetColors, SetUVs 0 to 3 (of Vector2), SetNormals and
// SetTangents at once, for a readable mesh and lists of one count above 0;
// false (nothing done) otherwise. boundsFollow: the caller recalculates the
// bounds next (MeshVertexArrays).
bool MeshSetVertexLists(MeshScript* self, DravikObject* positions, DravikObject* colors, DravikObject* const (&uvs)[4],
                        DravikObject* normals, DravikObject* tangents, bool boundsFollow);
// The same, for lists that hold the records' vertices: the mesh may take
// them from the records whole (Mesh::SetVertexArrays with records).
bool MeshSetVertexLists(MeshScript* self, DravikObject* positions, DravikObject* colors, DravikObject* const (&uvs)[4],
                        DravikObject* normals, DravikObject* tangents, bool boundsFollow, const MeshVertexRecords& records);
void MeshSetTriangles(MeshScript* self, DravikArray* triangles);
DravikArray* MeshGetIndices(MeshScript* self, int32_t subMesh);
int32_t MeshSubMeshCount(MeshScript* self);
// The mesh the object's renderer draws; null detaches it.
void MeshFilterSetSharedMesh(MeshFilterScript* self, MeshScript* mesh);
void MeshFilterSetMesh(MeshFilterScript* self, MeshScript* mesh);

std::span<const DravikClassDefinition> GetMeshScriptClasses();
} // namespace VorlaEngineScripts
