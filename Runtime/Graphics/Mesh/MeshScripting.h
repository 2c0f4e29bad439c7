#pragma once
// The native side of the script mesh's internal calls: creating the native
// mesh, copying one channel or one sub-mesh's indices into new script arrays
// and back, and the channel queries. Channel numbers are the shader
// channels; -1 is none. Main thread; a count above the array's length
// raises the script argument exception.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class Mesh;
struct MeshVertexRecords;

namespace MeshScripting
{
void CreateMesh(ScriptingObjectPtr self);
bool HasChannel(const Mesh* mesh, int channel);
void PrintErrorCantAccessChannel(const Mesh* mesh, int channel);
} // namespace MeshScripting

// Channel type 0 selects float colours (Color); any other 8-bit (Color32).
ScriptingArrayPtr AllocExtractMeshComponentFromScript(const Mesh& mesh, int channel, int channelType, int dimension);
void SetMeshComponentFromArrayFromScript(Mesh& mesh, int channel, int channelType, int dimension,
                                         ScriptingArrayPtr array, int count);
// Positions, colours (8-bit), four 2-component uv sets, normals and
// tangents, `count` elements each, as their setters one after another
// (boundsFollow: as MeshVertexArrays).
void SetMeshVertexArraysFromScript(Mesh& mesh, ScriptingArrayPtr positions, ScriptingArrayPtr colors,
                                   const ScriptingArrayPtr (&uvs)[4], ScriptingArrayPtr normals, ScriptingArrayPtr tangents,
                                   int count, bool boundsFollow);
// The same, for arrays that hold the records' vertices (Mesh::SetVertexArrays
// with records); null records: as above.
void SetMeshVertexArraysFromScript(Mesh& mesh, ScriptingArrayPtr positions, ScriptingArrayPtr colors,
                                   const ScriptingArrayPtr (&uvs)[4], ScriptingArrayPtr normals, ScriptingArrayPtr tangents,
                                   int count, bool boundsFollow, const MeshVertexRecords* records);
ScriptingArrayPtr AllocExtractMeshIndicesFromScript(const Mesh& mesh, int subMesh, bool applyBaseVertex);
// Sub-mesh -1 first makes the mesh one sub-mesh.
void SetMeshIndicesFromScript(Mesh& mesh, int subMesh, GfxPrimitiveType topology, ScriptingArrayPtr array, int count,
                              bool calculateBounds, int baseVertex);
