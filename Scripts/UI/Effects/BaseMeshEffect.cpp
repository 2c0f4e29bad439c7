/*
 * Gives mesh effects their script-side base: the class tables the runtime reads, and the native
 * bodies behind them. Geometry changes go through one abstract vertex-helper overload, reached by
 * virtual dispatch both from native callers and from the overload that takes a mesh. The enable,
 * disable and animation messages instead mark the graphic's vertices dirty, finding the graphic on
 * first need.
 */
#include "Scripts/UI/Effects/BaseMeshEffect.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <string_view>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

// The ModifyMesh overload that takes a vertex helper.
DravikMethod* ModifyVertexHelperMethod()
{
    // Both overloads share a name and a parameter count, so only the parameter's type name tells
    // them apart. The name test comes first, so parameter 0 is read only on methods that have one.
    for (DravikMethod* m : dravik_class_get_methods(UIClass("BaseMeshEffect")))
        if (std::string_view(dravik_method_get_name(m)) == "ModifyMesh" &&
            dravik_type_get_name(dravik_method_get_param_type(m, 0)) == "VorlaEngine.UI.VertexHelper")
            return m;
    return nullptr;
}

// Round trip for callers holding a mesh: copy it into a helper, let the subclass edit the helper,
// write the result back.
void ModifyMeshLegacy(BaseMeshEffectScript* self, MeshScript* mesh)
{
    VertexHelperScript* vh = NewVertexHelperFromMesh(mesh);
    static DravikMethod* const modify = ModifyVertexHelperMethod();
    void* arguments[] = {vh};
    DravikObject* result = nullptr;
    // An exception is held here rather than let through, so the helper is disposed on either path.
    // The mesh is refilled only on success, and the exception is raised again last.
    DravikObject* exception = CallVirtualCatching(modify, &self->base.base.base.base.base.header, arguments, result);
    if (exception == nullptr)
        VertexHelperFillMesh(vh, mesh);
    VertexHelperDispose(vh);
    if (exception != nullptr)
        dravik_raise_exception(exception);
}

void SetDirtyMessage(BaseMeshEffectScript* self)
{
    BaseMeshEffectSetGraphicDirty(self);
}

void ObsoleteModifyVertices(DravikObject*, DravikObject*) {}

// Without the new-slot flag these entries override the inherited messages; kVirtual opens slots of
// its own.
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
const DravikFieldDefinition kFields[] = {
    {"m_Graphic", "VorlaEngine.UI.Graphic", offsetof(BaseMeshEffectScript, m_Graphic), kDravikFieldPrivate | kDravikFieldNotSerialized},
};
// The abstract overload has no thunk, so a concrete subclass must supply the body that the
// dispatch lands on.
const DravikMethodDefinition kMethods[] = {
    {"get_graphic", "VorlaEngine.UI.Graphic", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&BaseMeshEffectGraphic>},
    {"ModifyMesh", "System.Void", "VorlaEngine.Mesh", kVirtual, DravikInstanceThunkFor<&ModifyMeshLegacy>},
    {"ModifyMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kVirtual | kDravikMethodAbstract, nullptr},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&SetDirtyMessage>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&SetDirtyMessage>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&SetDirtyMessage>},
};
const char* const kInterfaces[] = {"VorlaEngine.UI.IMeshModifier"};
const DravikMethodDefinition kVertexEffectMethods[] = {
    {"ModifyVertices", "System.Void", "System.Collections.Generic.List`1<VorlaEngine.UIVertex>", kVirtual,
     DravikInstanceThunkFor<&ObsoleteModifyVertices>},
};

constexpr uint32_t kAbstractClass = kDravikClassPublic | kDravikClassAbstract;
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "BaseMeshEffect", "VorlaEngine.UI.UIBehaviour", kAbstractClass, sizeof(BaseMeshEffectScript), kFields, kMethods, {},
     kInterfaces},
    {kUINamespace, "BaseVertexEffect", nullptr, kAbstractClass, sizeof(DravikObject), {}, kVertexEffectMethods},
};
} // namespace

GraphicScript* BaseMeshEffectGraphic(BaseMeshEffectScript* effect)
{
    // A lookup that finds nothing is not remembered: the next call searches again.
    if (IsNull(effect->m_Graphic))
        effect->m_Graphic =
            reinterpret_cast<GraphicScript*>(GetComponentFastPath(&effect->base.base.base.base, ScriptTypeOf<GraphicScript>()));
    return effect->m_Graphic;
}

// The caller keeps the helper and must dispose of it; nothing is written to a mesh here.
void BaseMeshEffectModifyMesh(BaseMeshEffectScript* effect, VertexHelperScript* vh)
{
    static DravikMethod* const modify = ModifyVertexHelperMethod();
    void* arguments[] = {vh};
    CallVirtual(modify, &effect->base.base.base.base.base.header, arguments);
}

void BaseMeshEffectSetGraphicDirty(BaseMeshEffectScript* effect)
{
    if (GraphicScript* graphic = BaseMeshEffectGraphic(effect); !IsNull(graphic))
        GraphicSetVerticesDirty(graphic);
}

std::span<const DravikClassDefinition> GetMeshEffectScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
