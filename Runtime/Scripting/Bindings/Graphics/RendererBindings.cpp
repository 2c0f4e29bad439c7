/*
 * Lets scripts read and change a renderer's material, shadow settings and sorting. Material access
 * goes through the renderer scripting helpers, while the plain settings call the renderer
 * directly. Sorting layer values come from the tag manager and need no renderer.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererScripting.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// For a required renderer only: the resolved pointer is dereferenced at once.
Renderer& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<Renderer>(self).GetReference();
}

ScriptingObjectPtr Renderer_CUSTOM_GetMaterial(ScriptingObjectPtr self)
{
    // Goes through a different helper than GetSharedMaterial, so the two calls are not
    // interchangeable.
    return Scripting::ScriptingWrapperFor(RendererScripting::GetMaterial(&Self(self)));
}

ScriptingObjectPtr Renderer_CUSTOM_GetSharedMaterial(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(RendererScripting::GetSharedMaterial(&Self(self)));
}

void Renderer_CUSTOM_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = Self(self);
    // A null script material reaches the helper as a null pointer; only the renderer itself is
    // required.
    RendererScripting::SetMaterial(&renderer, ScriptingObjectOfType<Material>(material).GetPtr());
}

void Renderer_Set_Custom_PropShadowCastingMode(ScriptingObjectPtr self, int32_t mode) { Self(self).SetShadowCastingMode(mode); }
void Renderer_Set_Custom_PropReceiveShadows(ScriptingObjectPtr self, bool receive) { Self(self).SetReceiveShadows(receive); }
int32_t Renderer_Get_Custom_PropSortingLayerID(ScriptingObjectPtr self) { return Self(self).GetSortingLayerID(); }
void Renderer_Set_Custom_PropSortingLayerID(ScriptingObjectPtr self, int32_t id) { Self(self).SetSortingLayerID(id); }
// Returns the stored order, which can differ from the number a script assigned, because the setter
// keeps 16 bits.
int32_t Renderer_Get_Custom_PropSortingOrder(ScriptingObjectPtr self) { return Self(self).GetSortingOrder(); }

// The order is stored in 16 bits: the value's low half, signed.
void Renderer_Set_Custom_PropSortingOrder(ScriptingObjectPtr self, int32_t order)
{
    // Masking first makes the wrap explicit: 70000 is stored as 4464, 40000 as -25536, and -1
    // stays -1. Values from -32768 to 32767 are unchanged.
    Self(self).SetSortingOrder(int16_t(uint16_t(uint32_t(order) & 0xFFFFu)));
}

int32_t SortingLayer_CUSTOM_GetLayerValueFromID(int32_t id)
{
    // Script IDs are signed while the tag manager's are unsigned. The cast keeps the bits, so -1
    // is looked up as 4294967295.
    return GetTagManager().GetSortingLayerValueFromUniqueID(uint32_t(id));
}

// The SortingLayer entry has no self parameter, as it is a static script method; the Renderer
// entries take the script object first.
const InternalCallEntry kRendererCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Renderer::GetMaterial", Renderer_CUSTOM_GetMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.Renderer::GetSharedMaterial", Renderer_CUSTOM_GetSharedMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.Renderer::SetMaterial", Renderer_CUSTOM_SetMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.Renderer::set_shadowCastingMode", Renderer_Set_Custom_PropShadowCastingMode),
    VORLA_ICALL_ENTRY("VorlaEngine.Renderer::set_receiveShadows", Renderer_Set_Custom_PropReceiveShadows),
    VORLA_ICALL_ENTRY("VorlaEngine.Renderer::get_sortingLayerID", Renderer_Get_Custom_PropSortingLayerID),
    VORLA_ICALL_ENTRY("VorlaEngine.Renderer::set_sortingLayerID", Renderer_Set_Custom_PropSortingLayerID),
    VORLA_ICALL_ENTRY("VorlaEngine.Renderer::get_sortingOrder", Renderer_Get_Custom_PropSortingOrder),
    VORLA_ICALL_ENTRY("VorlaEngine.Renderer::set_sortingOrder", Renderer_Set_Custom_PropSortingOrder),
    VORLA_ICALL_ENTRY("VorlaEngine.SortingLayer::GetLayerValueFromID", SortingLayer_CUSTOM_GetLayerValueFromID),
};
} // namespace

void RegisterRendererBindings()
{
    RegisterInternalCallTable(kRendererCalls);
}
