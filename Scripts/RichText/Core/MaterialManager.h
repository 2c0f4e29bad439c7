#pragma once
// SCV_MaterialManager: the process-wide cache of the materials rich text
// derives from its assets' ones. Stencil copies are shared per base material
// and stencil depth; fallback copies per (primary material, fallback atlas)
// with a use count, destroyed at the next camera pre-render or canvas
// will-render after a release, so a copy released and taken again within
// one frame survives. Derived copies are hidden (flags 61) and destroyed at
// once. The class's static constructor hooks those two callbacks. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"

#include <cstdint>

namespace UIScripts
{
struct GraphicScript;
}

namespace Scrivo
{
using VorlaEngineScripts::ObjectScript;

// SCV_MaterialManager/MaskingMaterial.
struct MaskingMaterialScript
{
    DravikObject header;
    ObjectScript* baseMaterial;
    ObjectScript* stencilMaterial;
    int32_t count;
    int32_t stencilID;
};

// SCV_MaterialManager/FallbackMaterial.
struct FallbackMaterialScript
{
    DravikObject header;
    int32_t baseID;
    ObjectScript* baseMaterial;
    int64_t fallbackID;
    ObjectScript* fallbackMaterial;
    int32_t count;
};

struct MaterialManagerStatics
{
    DravikObject* m_materialList;            // List<MaskingMaterial>
    DravikObject* m_fallbackMaterials;       // Dictionary<long, FallbackMaterial>
    DravikObject* m_fallbackMaterialLookup;  // Dictionary<int, long>
    DravikObject* m_fallbackCleanupList;     // List<FallbackMaterial>
    bool m_isFallbackListDirty;
};

struct SCV_MaterialManager
{
    // Set up (and the callbacks hooked) on first use.
    static MaterialManagerStatics& State();

    // The base itself, with a warning, when it has no stencil ID property.
    static ObjectScript* GetStencilMaterial(ObjectScript* baseMaterial, int32_t stencilID);
    static void ReleaseStencilMaterial(ObjectScript* stencilMaterial);
    // Null when no entry holds the stencil material.
    static ObjectScript* GetBaseMaterial(ObjectScript* stencilMaterial);
    static ObjectScript* SetStencil(ObjectScript* material, int32_t stencilID);
    static void AddMaskingMaterial(ObjectScript* baseMaterial, ObjectScript* stencilMaterial, int32_t stencilID);
    // Forgets the entry without destroying its material.
    static void RemoveStencilMaterial(ObjectScript* stencilMaterial);
    static void ReleaseBaseMaterial(ObjectScript* baseMaterial);
    static void ClearMaterials();
    // (1 << (masks mod 32)) - 1 as 32-bit signed, at most 255; masks are
    // counted up to the root sort-override canvas.
    static int32_t GetStencilID(VorlaEngineScripts::GameObjectScript* gameObject);
    static VorlaEngineScripts::TransformScript* FindRootSortOverrideCanvas(VorlaEngineScripts::TransformScript* transform);
    static ObjectScript* GetMaterialForRendering(UIScripts::GraphicScript* graphic, ObjectScript* baseMaterial);

    // The target needs a main texture (a fallback font's atlas).
    static ObjectScript* GetFallbackMaterial(ObjectScript* sourceMaterial, ObjectScript* targetMaterial);
    static void AddFallbackMaterialReference(ObjectScript* fallbackMaterial);
    // Queues the entry at count 0 or below, without asking for a clean-up.
    static void RemoveFallbackMaterialReference(ObjectScript* fallbackMaterial);
    // As the remove, and asks for a clean-up even when nothing was found.
    static void ReleaseFallbackMaterial(ObjectScript* fallbackMaterial);
    static void CleanupFallbackMaterials();
    static void CopyMaterialPresetProperties(ObjectScript* source, ObjectScript* destination);

    // The two hooked callbacks.
    static void OnPreRender(DravikObject* camera);
    static void OnPreRenderCanvas();
};
} // namespace Scrivo
