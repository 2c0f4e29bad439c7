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

DravikArray* MeshArray(MeshScript* mesh, const char* getter)
{
    DravikMethod* method = dravik_class_get_method_from_name(ScriptClassOf<MeshScript>(), getter, 0);
    return reinterpret_cast<DravikArray*>(dravik_runtime_invoke(method, mesh, nullptr, nullptr));
}

template<class T>
T At(DravikArray* values, uint32_t i, T fallback)
{
    return values != nullptr && i < dravik_array_length(values) ? dravik_array_data<T>(values)[i] : fallback;
}

// The mesh's channels (all four uv sets) and first sub-mesh's triangles as a
// vertex helper would have built them; channels the mesh lacks take the
// helper's defaults.
VertexHelperScript* VertexHelperFromMesh(MeshScript* mesh)
{
    VertexHelperScript* vh = NewVertexHelper();
    DravikArray* positions = MeshArray(mesh, "get_vertices");
    DravikArray* colors = MeshArray(mesh, "get_colors32");
    DravikArray* uvs[4] = {MeshArray(mesh, "get_uv"), MeshArray(mesh, "get_uv2"), MeshArray(mesh, "get_uv3"), MeshArray(mesh, "get_uv4")};
    DravikArray* normals = MeshArray(mesh, "get_normals");
    DravikArray* tangents = MeshArray(mesh, "get_tangents");
    const uint32_t count = positions != nullptr ? dravik_array_length(positions) : 0;
    constexpr Vector2Script zero{0, 0};
    for (uint32_t i = 0; i < count; ++i)
    {
        UIVertexScript v{};
        v.position = dravik_array_data<Vector3Script>(positions)[i];
        v.color = At(colors, i, Color32Script{255, 255, 255, 255});
        v.uv0 = At(uvs[0], i, zero);
        v.uv1 = At(uvs[1], i, zero);
        v.uv2 = At(uvs[2], i, zero);
        v.uv3 = At(uvs[3], i, zero);
        v.normal = At(normals, i, Vector3Script{0, 0, -1});
        v.tangent = At(tangents, i, Vector4Script{1, 0, 0, -1});
        // Adding a record keeps no uv2 and uv3; setting it writes every field.
        VertexHelperAddVert(vh, v);
        VertexHelperSetUIVertex(vh, v, static_cast<int32_t>(i));
    }
    if (count > 0)
    {
        DravikArray* indices = MeshGetIndices(mesh, 0);
        const uint32_t n = indices != nullptr ? dravik_array_length(indices) : 0;
        const int32_t* index = n != 0 ? dravik_array_data<int32_t>(indices) : nullptr;
        for (uint32_t i = 0; i + 2 < n; i += 3)
            VertexHelperAddTriangle(vh, index[i], index[i + 1], index[i + 2]);
    }
    return vh;
}

// The ModifyMesh overload that takes a vertex helper.
DravikMethod* ModifyVertexHelperMethod()
{
    for (DravikMethod* m : dravik_class_get_methods(UIClass("BaseMeshEffect")))
        if (std::string_view(dravik_method_get_name(m)) == "ModifyMesh" &&
            dravik_type_get_name(dravik_method_get_param_type(m, 0)) == "VorlaEngine.UI.VertexHelper")
            return m;
    return nullptr;
}

void ModifyMeshLegacy(BaseMeshEffectScript* self, MeshScript* mesh)
{
    VertexHelperScript* vh = VertexHelperFromMesh(mesh);
    static DravikMethod* const modify = ModifyVertexHelperMethod();
    void* arguments[] = {vh};
    DravikObject* result = nullptr;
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

constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
const DravikFieldDefinition kFields[] = {
    {"m_Graphic", "VorlaEngine.UI.Graphic", offsetof(BaseMeshEffectScript, m_Graphic), kDravikFieldPrivate | kDravikFieldNotSerialized},
};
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
    if (IsNull(effect->m_Graphic))
        effect->m_Graphic =
            reinterpret_cast<GraphicScript*>(GetComponentFastPath(&effect->base.base.base.base, ScriptTypeOf<GraphicScript>()));
    return effect->m_Graphic;
}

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
