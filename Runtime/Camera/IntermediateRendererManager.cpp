/*
 * Maps each camera's instance ID to an owned list of one-frame renderers. Lists are made on demand
 * or handed over, stay in the map when emptied, and go away with RemoveIntermediateRenderers or
 * the manager. ClearFrameIntermediateRenderers ends a frame by emptying these lists and the
 * renderer scene's own, if there is a scene.
 */
#include "Runtime/Camera/IntermediateRendererManager.h"

#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Renderer.h"

IntermediateRendererManager::~IntermediateRendererManager()
{
    for (auto& entry : m_Lists)
        VORLA_DELETE(entry.second, kMemRenderer);
}

IntermediateRenderers& IntermediateRendererManager::GetIntermediateRenderers(int32_t cameraInstanceID)
{
    // Looking up an unknown ID inserts a null entry, and the reference lets the new list be stored
    // straight into it.
    IntermediateRenderers*& list = m_Lists[cameraInstanceID];
    if (list == nullptr)
        list = VORLA_NEW(IntermediateRenderers, kMemRenderer)(kMemDynamicArray);
    return *list;
}

RendererCullData IntermediateRendererManager::GetCullData(int32_t cameraInstanceID) const
{
    // The result carries pointers to the list's arrays, so it must be used before Add or Clear
    // changes them.
    auto found = m_Lists.find(cameraInstanceID);
    return found != m_Lists.end() ? found->second->GetCullData() : RendererCullData();
}

void IntermediateRendererManager::ClearIntermediateRenderers(int32_t cameraInstanceID, size_t first)
{
    auto found = m_Lists.find(cameraInstanceID);
    if (found != m_Lists.end())
        found->second->Clear(first);
}

bool IntermediateRendererManager::AddIntermediateRenderers(IntermediateRenderers* list, int32_t cameraInstanceID)
{
    if (list == nullptr)
        return false;
    // An existing entry is left alone, so a camera that still has a list from
    // GetIntermediateRenderers gets false here.
    return m_Lists.emplace(cameraInstanceID, list).second;
}

void IntermediateRendererManager::ClearAllIntermediateRenderers()
{
    for (auto& entry : m_Lists)
        entry.second->Clear(0);
}

void IntermediateRendererManager::RemoveIntermediateRenderers(int32_t cameraInstanceID)
{
    auto found = m_Lists.find(cameraInstanceID);
    if (found == m_Lists.end())
        return;
    VORLA_DELETE(found->second, kMemRenderer);
    m_Lists.erase(found);
}

IntermediateRendererManager& GetIntermediateRendererManager()
{
    static IntermediateRendererManager* s_Manager = VORLA_NEW(IntermediateRendererManager, kMemRenderer)();
    return *s_Manager;
}

void ClearFrameIntermediateRenderers()
{
    GetIntermediateRendererManager().ClearAllIntermediateRenderers();
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
}

void ExtractAllRenderersInScene(dynamic_array<Renderer*>& out)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    // The search is by Renderer type, which is what makes the static_cast below valid.
    Object::FindObjectsOfType(TypeOf<Renderer>(), found);
    out.reserve(out.size() + found.size());
    for (Object* object : found)
        if (!object->IsPersistent())
            out.push_back(static_cast<Renderer*>(object));
}
