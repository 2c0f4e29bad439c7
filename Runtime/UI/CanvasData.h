#pragma once
// A canvas's draw instructions: one per attached canvas renderer in
// hierarchy order, one placeholder per nested canvas where its subtree
// begins. Renderers reach their instruction through a handle and copy their
// changed state into it; batching reads the list. Main thread only; every
// operation that empties or frees the list completes the batch fence first.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class Material;
class Transform;

namespace UI
{
class Canvas;
struct CanvasData;

enum { kMaxUISubMeshes = 8 };

enum CanvasDataFlags : uint16_t
{
    kRebuildBatches = 2,
    kRebuildInstructions = 4,
    kRebuildAll = kRebuildBatches | kRebuildInstructions,
};

// A 2D box in the form one 4-lane comparison tests for overlap.
struct VectorizedBox
{
    Vector4f low;  // (min x, min y, -max x, -max y)
    Vector4f high; // (max x, max y, -min x, -min y)

    VectorizedBox() : low(0, 0, 0, 0), high(0, 0, 0, 0) {}
    static VectorizedBox FromBounds(const MinMaxAABB& bounds);
};

struct CanvasHandle
{
    CanvasData* owner = nullptr;
    int32_t instructionIndex = -1;
    int32_t handleIndex = -1;
    int32_t eventIndex = -1;

    bool IsAttached() const { return owner != nullptr; }
    void Detach()
    {
        owner = nullptr;
        instructionIndex = -1;
        handleIndex = -1;
        eventIndex = -1;
    }
};

struct UIInstruction
{
    PPtr<Material> materials[kMaxUISubMeshes];
    SubMesh subMeshes[kMaxUISubMeshes];
    int32_t materialCount = 0;
    TextureID texture;
    TextureID alphaTexture;
    Vector4f texelSize = Vector4f(0, 0, 0, 0);
    // One reference held while set.
    SharedMeshData* meshData = nullptr;
    int32_t index = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    VectorizedBox canvasBox;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float inheritedAlpha = 1.0f;
    Rectf clipRect = Rectf(0, 0, 0, 0);
    bool alphaOnlyTexture = false;
    bool clipping = false;
    bool nestedCanvas = false;
    bool flat = true;
    bool culled = false;

    UIInstruction();
    void ClearSharedMeshData(JobFence& fence);
};

struct CanvasData
{
    Matrix4x4f canvasMatrix = Matrix4x4f::identity;
    // Null slots are renderers that detached since the last rebuild.
    dynamic_array<CanvasHandle*> handles;
    dynamic_array<UIInstruction> instructions;
    uint32_t totalVertexCount = 0;
    uint32_t totalIndexCount = 0;
    uint16_t flags = 0;

    CanvasData();
    void SetFlags(uint16_t bits) { flags = uint16_t(flags | bits); }
    void ClearFlags(uint16_t bits) { flags = uint16_t(flags & ~bits); }
    bool HasFlags(uint16_t bits) const { return (flags & bits) != 0; }
};

void AddCanvasRendererToCanvas(JobFence& fence, CanvasHandle* handle, CanvasData& data, int unused);
void RemoveCanvasRendererFromCanvas(JobFence& fence, CanvasHandle* handle, CanvasData& data);
// Both keep the arrays' capacity only when clearing.
void ClearCanvasData(JobFence& fence, CanvasData& data);
void DestroyCanvasData(JobFence& fence, CanvasData& data);
// The hierarchy walk of an instruction rebuild; counter numbers the placeholders.
void AddRenderersToCanvas(JobFence& fence, const Transform* transform, Canvas* canvas, int& counter);
// True when a's placeholder comes before b's.
bool CompareCanvasDepth(Canvas* a, Canvas* b);
void MarkParentCanvasDirtyAsNeeded(Canvas* canvas);
} // namespace UI
