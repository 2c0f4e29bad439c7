#pragma once
// The draw of one mesh, one render node or one procedural draw on the
// current device, with the device's current state. A sub-mesh index beyond
// the last sub-mesh draws the last one. Main thread (the thread that drives
// the device).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class Mesh;
class RenderNodeQueue;
class DefaultMeshVertexFormat;
struct MeshBuffers;

namespace DrawUtil
{
void DrawMeshBuffersRaw(const MeshBuffers& buffers, const Mesh& mesh, ShaderChannelMask channels, int subMeshIndex);
void DrawMeshRaw(ShaderChannelMask channels, Mesh& mesh, int subMeshIndex, Mesh* extraStreams = nullptr);
// -1 draws every sub-mesh in order; the device's world matrix is restored.
void DrawMesh(ShaderChannelMask channels, Mesh& mesh, int subMeshIndex, const Matrix4x4f& matrix, TransformType type);
void DrawMesh(ShaderChannelMask channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
// The draw and clean-up callbacks of mesh render nodes.
void DrawMeshRawFromNodeQueue(const RenderNodeQueue& queue, int nodeIndex, ShaderChannelMask channels, int subMeshIndex);
void CleanupDrawMeshRawFromNodeQueue(RenderNodeQueue& queue, int nodeIndex);
void DrawTextMeshRaw(ShaderChannelMask channels, Mesh& mesh, const DefaultMeshVertexFormat& format);
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
// The counts come from the compute buffer's arguments at the byte offset.
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int argumentsOffset);
} // namespace DrawUtil
