#include "Scripts/UI/Effects/Shadow.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

#include <algorithm>
#include <cstring>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr float kMaxEffectDistance = 600.0f;
// The engine's vector equality: the squared distance below this.
constexpr float kVectorEpsilonSquared = 9.99999944e-11f;

CorlibList* AsList(DravikObject* list)
{
    return reinterpret_cast<CorlibList*>(list);
}

// Raises the list's capacity to at least needed in one step.
void ReserveVertices(CorlibList* list, int32_t needed)
{
    const uint32_t capacity = list->items != nullptr ? dravik_array_length(list->items) : 0;
    if (capacity >= uint32_t(needed))
        return;
    DravikArray* items = dravik_array_new(ScriptClassOf<UIVertexScript>(), uint32_t(needed));
    if (list->size > 0)
        std::memcpy(dravik_array_data<UIVertexScript>(items), dravik_array_data<UIVertexScript>(list->items),
                    size_t(list->size) * sizeof(UIVertexScript));
    list->items = items;
}

void Construct(ShadowScript* self)
{
    self->m_EffectColor = {0.0f, 0.0f, 0.0f, 0.5f};
    self->m_EffectDistance = {1.0f, -1.0f};
    self->m_UseGraphicAlpha = true;
}

ColorScript GetEffectColor(ShadowScript* self)
{
    return self->m_EffectColor;
}

Vector2Script GetEffectDistance(ShadowScript* self)
{
    return self->m_EffectDistance;
}

bool GetUseGraphicAlpha(ShadowScript* self)
{
    return self->m_UseGraphicAlpha;
}

bool IsActiveEffect(ShadowScript* self)
{
    return IsActive(&self->base.base);
}

// The triangle stream of the helper into a pooled list, shadowed, and back.
template<class Shade>
void ModifyStream(ShadowScript* self, VertexHelperScript* vh, Shade shade)
{
    if (!IsActiveEffect(self))
        return;
    DravikObject* output = ListPool<UIVertexScript>::Get();
    VertexHelperGetUIVertexStream(vh, output);
    shade(output);
    VertexHelperClear(vh);
    VertexHelperAddUIVertexTriangleStream(vh, output);
    ListPool<UIVertexScript>::Release(output);
}

void ShadowModifyMesh(ShadowScript* self, VertexHelperScript* vh)
{
    ModifyStream(self, vh, [self](DravikObject* verts) {
        ShadowApplyShadowZeroAlloc(self, verts, ColorToColor32(self->m_EffectColor), 0, AsList(verts)->size, self->m_EffectDistance.x,
                                   self->m_EffectDistance.y);
    });
}

void OutlineModifyMesh(ShadowScript* self, VertexHelperScript* vh)
{
    ModifyStream(self, vh, [self](DravikObject* verts) {
        const int32_t n = AsList(verts)->size;
        ReserveVertices(AsList(verts), n * 5);
        const Color32Script color = ColorToColor32(self->m_EffectColor);
        const Vector2Script d = self->m_EffectDistance;
        const float offsets[4][2] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
        for (int32_t pass = 0; pass < 4; ++pass)
            ShadowApplyShadowZeroAlloc(self, verts, color, pass * n, (pass + 1) * n, offsets[pass][0], offsets[pass][1]);
    });
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikFieldDefinition kShadowFields[] = {
    {"m_EffectColor", "VorlaEngine.Color", offsetof(ShadowScript, m_EffectColor), kDravikFieldPrivate, kStored},
    {"m_EffectDistance", "VorlaEngine.Vector2", offsetof(ShadowScript, m_EffectDistance), kDravikFieldPrivate, kStored},
    {"m_UseGraphicAlpha", "System.Boolean", offsetof(ShadowScript, m_UseGraphicAlpha), kDravikFieldPrivate, kStored},
};
constexpr const char* kApplyParameters = "System.Collections.Generic.List`1<VorlaEngine.UIVertex>,VorlaEngine.Color32,System.Int32,System.Int32,"
                                         "System.Single,System.Single";
const DravikMethodDefinition kShadowMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_effectColor", "VorlaEngine.Color", "", kAccessor, DravikInstanceThunkFor<&GetEffectColor>},
    {"set_effectColor", "System.Void", "VorlaEngine.Color", kAccessor, DravikInstanceThunkFor<&ShadowSetEffectColor>},
    {"get_effectDistance", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&GetEffectDistance>},
    {"set_effectDistance", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&ShadowSetEffectDistance>},
    {"get_useGraphicAlpha", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetUseGraphicAlpha>},
    {"set_useGraphicAlpha", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&ShadowSetUseGraphicAlpha>},
    {"ApplyShadowZeroAlloc", "System.Void", kApplyParameters, kDravikMethodFamily, DravikInstanceThunkFor<&ShadowApplyShadowZeroAlloc>},
    {"ApplyShadow", "System.Void", kApplyParameters, kDravikMethodFamily, DravikInstanceThunkFor<&ShadowApplyShadowZeroAlloc>},
    {"ModifyMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kOverride, DravikInstanceThunkFor<&ShadowModifyMesh>},
};
const DravikMethodDefinition kOutlineMethods[] = {
    {"ModifyMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kOverride, DravikInstanceThunkFor<&OutlineModifyMesh>},
};
constexpr char kShadowMenu[] = "UI/Effects/Shadow";
constexpr char kOutlineMenu[] = "UI/Effects/Outline";
const DravikAttributeDefinition kShadowAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kShadowMenu, 14>}};
const DravikAttributeDefinition kOutlineAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kOutlineMenu, 15>}};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Shadow", "VorlaEngine.UI.BaseMeshEffect", kDravikClassPublic, sizeof(ShadowScript), kShadowFields, kShadowMethods,
     kShadowAttributes},
    {kUINamespace, "Outline", "VorlaEngine.UI.Shadow", kDravikClassPublic, sizeof(ShadowScript), {}, kOutlineMethods, kOutlineAttributes},
};
} // namespace

void ShadowSetEffectDistance(ShadowScript* shadow, Vector2Script distance)
{
    distance.x = std::clamp(distance.x, -kMaxEffectDistance, kMaxEffectDistance);
    distance.y = std::clamp(distance.y, -kMaxEffectDistance, kMaxEffectDistance);
    const float dx = distance.x - shadow->m_EffectDistance.x, dy = distance.y - shadow->m_EffectDistance.y;
    if (dx * dx + dy * dy < kVectorEpsilonSquared)
        return;
    shadow->m_EffectDistance = distance;
    BaseMeshEffectSetGraphicDirty(&shadow->base);
}

void ShadowSetEffectColor(ShadowScript* shadow, ColorScript color)
{
    shadow->m_EffectColor = color;
    BaseMeshEffectSetGraphicDirty(&shadow->base);
}

void ShadowSetUseGraphicAlpha(ShadowScript* shadow, bool value)
{
    shadow->m_UseGraphicAlpha = value;
    BaseMeshEffectSetGraphicDirty(&shadow->base);
}

void ShadowApplyShadowZeroAlloc(ShadowScript* shadow, DravikObject* verts, Color32Script color, int32_t start, int32_t end, float x, float y)
{
    CorlibList* list = AsList(verts);
    if (start < 0 || end > list->size || start > end)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range(start < 0 ? "start" : "end"));
    if (start == end)
        return;
    ReserveVertices(list, list->size + end - start);
    UIVertexScript* data = dravik_array_data<UIVertexScript>(list->items);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertexScript v = data[i];
        data[list->size++] = v;
        v.position.x += x;
        v.position.y += y;
        Color32Script c = color;
        if (shadow->m_UseGraphicAlpha)
            c.a = uint8_t(uint32_t(c.a) * data[i].color.a / 255u);
        v.color = c;
        data[i] = v;
    }
    ++list->version;
}

std::span<const DravikClassDefinition> GetShadowScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
