#include "Scripts/UI/Effects/BaseMeshEffect.h"

#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Also while disabled: the positions go into uv1 whatever the component's state.
void PositionAsUV1ModifyMesh(BaseMeshEffectScript*, VertexHelperScript* vh)
{
    UIVertexScript vertex{};
    const int32_t count = VertexHelperVertCount(vh);
    for (int32_t i = 0; i < count; ++i)
    {
        VertexHelperPopulateUIVertex(vh, vertex, i);
        vertex.uv1 = {vertex.position.x, vertex.position.y};
        VertexHelperSetUIVertex(vh, vertex, i);
    }
}

constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikMethodDefinition kMethods[] = {
    {"ModifyMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kOverride, DravikInstanceThunkFor<&PositionAsUV1ModifyMesh>},
};
constexpr char kMenu[] = "UI/Effects/Position As UV1";
const DravikAttributeDefinition kAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kMenu, 16>}};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "PositionAsUV1", "VorlaEngine.UI.BaseMeshEffect", kDravikClassPublic, sizeof(BaseMeshEffectScript), {}, kMethods,
     kAttributes},
};
} // namespace

std::span<const DravikClassDefinition> GetPositionAsUV1ScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
