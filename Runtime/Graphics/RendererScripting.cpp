/*
 * Reads and replaces the material in slot 0 of a renderer, either as the stored one or as the
 * renderer's own copy.
 */
#include "Runtime/Graphics/RendererScripting.h"

#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>

namespace RendererScripting
{
Material* GetMaterial(Renderer* renderer)
{
    return renderer->GetAndAssignInstantiatedMaterial(0, false);
}

Material* GetSharedMaterial(Renderer* renderer)
{
    if (renderer->GetMaterialCount() == 0)
        return nullptr;
    return dynamic_instanceID_cast<Material>(renderer->GetMaterial(0).GetInstanceID());
}

void SetMaterial(Renderer* renderer, Material* material)
{
    // Grows an empty renderer to one slot so that slot 0 exists; with three slots the count stays
    // three.
    renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
    renderer->SetMaterial(PPtr<Material>(material), 0);
}
} // namespace RendererScripting
