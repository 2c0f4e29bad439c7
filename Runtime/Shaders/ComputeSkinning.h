#pragma once
// Skinning meshes with the built-in compute shader: the device chooses the
// kernel, this side loads the shader, binds the buffers and dispatches one
// group per 64 vertices. Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ComputeShader;

extern const char* const kComputeSkinningShaderName;

// Sets the vertex count, binds the bone, source, skin and output buffers to
// the kernel and dispatches it.
bool DispatchComputeSkinning(ComputeShader& shader, int kernel, int vertexCount, ComputeBufferID bones, ComputeBufferID source,
                             ComputeBufferID skin, ComputeBufferID output);
// The same with the built-in shader, loaded on first use; false while it
// cannot be loaded (the next call tries again).
bool DispatchBuiltinComputeSkinning(int kernel, int vertexCount, ComputeBufferID bones, ComputeBufferID source,
                                    ComputeBufferID skin, ComputeBufferID output);
