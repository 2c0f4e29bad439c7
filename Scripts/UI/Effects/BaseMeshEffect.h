#pragma once
// BaseMeshEffect: the base of the components that rewrite the mesh of the
// graphic beside them after it was generated (IMeshModifier). Enabling,
// disabling or animating an effect marks the graphic's vertices dirty.
// Main thread.

#include "Scripts/UI/Core/Graphic.h"

namespace UIScripts
{
struct BaseMeshEffectScript
{
    UIBehaviourScript base;
    GraphicScript* m_Graphic;   // looked up again while none or destroyed
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.BaseMeshEffect";
};

// The graphic of the effect's game object, null without one.
GraphicScript* BaseMeshEffectGraphic(BaseMeshEffectScript* effect);
// Dispatched to the effect's own class.
void BaseMeshEffectModifyMesh(BaseMeshEffectScript* effect, VertexHelperScript* vh);
// Marks the graphic's vertices dirty when there is a graphic.
void BaseMeshEffectSetGraphicDirty(BaseMeshEffectScript* effect);

std::span<const DravikClassDefinition> GetMeshEffectScriptClasses();
} // namespace UIScripts
