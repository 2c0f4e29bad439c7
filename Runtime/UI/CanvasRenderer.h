/*
 * Holds what one element draws as two instructions, main and pop: each has its own material list
 * and its own handle, while color, textures, clip rectangle and mesh data are stored once per
 * renderer. Callers fill these through the setters and can read the pending changes as one mask.
 * The inline getters return stored members and recompute nothing, so they are only as fresh as the
 * last write. The static update methods need no particular renderer.
 */
#pragma once
// Gives one UI element's geometry to the canvas above it. Setters store the
// values and record what changed in dirty bits; before its canvas batches,
// the renderer copies the changed values into its instructions. It follows
// its transform: moves, re-parenting and sibling changes mark it or its
// canvas dirty. Main thread only.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/UI/CanvasData.h"

class Material;
class Mesh;
class SharedMeshData;
class Texture;

namespace UI
{
class Canvas;

// Each value is a separate bit, so changes combine with OR: kDirtyMaterials with kDirtyColor gives
// 0x008 | 0x040 = 0x048. The type is 16 bits wide and 0x800 is the highest bit in use, so 0x1000
// to 0x8000 are free; a larger value would also need a wider m_DirtyBits.
enum CanvasRendererDirtyBits : uint16_t
{
    kDirtyWorldRect = 0x001,
    kDirtyTransform = 0x002,
    kDirtyBounds = 0x004,
    kDirtyMaterials = 0x008,
    kDirtyClipRect = 0x010,
    kDirtyVertexPointer = 0x020,
    kDirtyColor = 0x040,
    kDirtyInheritedAlpha = 0x080,
    kDirtyDepth = 0x100,
    kDirtyCulling = 0x200,
    kDirtySyncInactive = 0x400,
    kDirtyRebuildBatches = 0x800,
};

class CanvasRenderer : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(CanvasRenderer, Vorla::Component)
public:
    enum InstructionType
    {
        kMainInstruction = 0,
        kPopInstruction = 1,
    };

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;
    void Deactivate(DeactivateOperation operation) override;

    void SetMesh(Mesh* mesh);
    void SetMaterialCount(int count);
    // Counts slots, so a slot whose material is null is included.
    int GetMaterialCount() const { return int(m_Materials.size()); }
    void SetMaterial(Material* material, int index);
    Material* GetMaterial(int index) const;
    void SetPopMaterialCount(int count);
    int GetPopMaterialCount() const { return int(m_PopMaterials.size()); }
    void SetPopMaterial(Material* material, int index);
    Material* GetPopMaterial(int index) const;
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetShouldCull(bool cull);
    bool GetShouldCull() const { return m_Cull; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    void SetHasPopInstruction(bool has);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    void Clear();

    void SyncDirtyElements(JobFence& fence);
    void AttachToCanvas(JobFence& fence, Canvas* canvas, InstructionType type);
    void SetParentCanvas(Canvas* canvas);
    Canvas* GetCanvas() const { return m_Canvas; }
    bool GetHasMoved();
    static void UpdateChangedTransforms();
    static void UpdateParentHierarchyChange();
    static void UpdateSiblingHierarchyChange();
    static void UpdateTRSHierarchyChange();
    void UpdatePotentialMeshCounts();
    void UpdateParentHierarchy();
    void UpdateTRSHierarchy(bool notify);

    // Several bits may be set at once: test with &, not ==.
    uint16_t GetDirtyBits() const { return m_DirtyBits; }
    const CanvasHandle& GetMainHandle() const { return m_MainHandle; }
    const CanvasHandle& GetPopHandle() const { return m_PopHandle; }
    // Chosen on a non-const renderer, this lets the caller write the handle in place.
    // GetAbsoluteDepth reads the same handle, so a new eventIndex changes the depth at once.
    CanvasHandle& GetMainHandle() { return m_MainHandle; }
    int GetAbsoluteDepth() const { return m_MainHandle.eventIndex; }
    // Hands out the raw pointer without adding a reference, so a caller that keeps it must manage
    // its lifetime itself.
    SharedMeshData* GetMeshData() const { return m_MeshData; }
    const MinMaxAABB& GetMeshBounds() const { return m_MeshBounds; }
    int GetCountedVertices() const { return m_CountedVertices; }
    int GetCountedIndices() const { return m_CountedIndices; }

private:
    void SetDirty(uint16_t bits);
    // The material list is a parameter because the main and pop instructions keep separate ones.
    void SyncInstruction(UIInstruction& instruction, CanvasData& data, uint16_t bits,
                         const dynamic_array<PPtr<Material>>& materials);
    // Being static, it can't reach m_DirtyBits; it reports through changed, and the caller has to
    // mark the renderer dirty.
    static void SetMaterialSlot(dynamic_array<PPtr<Material>>& list, Material* material, int index, bool& changed);

    ColorRGBAf m_Color;
    // A raw pointer: the implicit destruction of members releases nothing here.
    SharedMeshData* m_MeshData;
    MinMaxAABB m_MeshBounds;
    dynamic_array<PPtr<Material>> m_Materials;
    dynamic_array<PPtr<Material>> m_PopMaterials;
    TextureID m_Texture;
    TextureID m_AlphaTexture;
    Vector4f m_TexelSize;
    bool m_AlphaOnlyTexture;
    uint16_t m_DirtyBits;
    bool m_Cull;
    bool m_Clipping;
    Rectf m_ClipRect;
    bool m_HasPopInstruction;
    Canvas* m_Canvas;
    int32_t m_CountedVertices;
    int32_t m_CountedIndices;
    bool m_Registered;
    CanvasHandle m_MainHandle;
    CanvasHandle m_PopHandle;
};

void RegisterClass_CanvasRenderer();

extern TransformChangeSystemHandle gCanvasRendererTransformGlobalTRSChangeSystem;
extern TransformChangeSystemHandle gCanvasRendererSiblingHierarchyChangeSystem;
extern TransformChangeSystemHandle gCanvasRendererParentHierarchyChangeSystem;

// The canvas renderer on the transform's game object, or null.
CanvasRenderer* CanvasRendererOf(const Transform* transform);
} // namespace UI
