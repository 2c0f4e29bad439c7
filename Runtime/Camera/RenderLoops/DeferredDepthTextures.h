#pragma once
// What the deferred-style loops add to the camera's depth textures: forward
// objects drawn into the depth target, the depth buffer resolved into a
// texture on the GL back ends, and the depth-normals texture combined from
// the G-buffer. Main thread.

#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"

class GfxDevice;
class RenderTexture;
struct RenderLoop;
struct RenderLoopContext;

// Nothing for a null or empty list. Unless useAllObjects, only objects that
// receive shadows and have a forward sub-shader are drawn.
void RenderForwardObjectsIntoDepth(RenderLoopContext& context, RenderTexture* target,
                                   const dynamic_array<RenderObjectData>* objects, RenderSurfaceHandle color,
                                   RenderSurfaceHandle depth, bool useAllObjects);
// On the OpenGL ES 3 and desktop OpenGL back ends: the active depth buffer
// copied into the stack's "Deferred Depth" texture; the outputs stay as they
// were on any other back end or outside a camera stack.
void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat depthFormat,
                                     RenderTexture*& outTexture, TextureID& outTextureID, bool& outResolved);
// The stack's "Camera DepthNormals" texture drawn by the combine shader and
// published to shaders; null while that shader is missing.
RenderTexture* CombineDepthNormalsTexture(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects);
