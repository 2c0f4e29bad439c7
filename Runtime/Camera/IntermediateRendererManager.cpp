#include "Runtime/Camera/IntermediateRendererManager.h"

IntermediateRendererManager::~IntermediateRendererManager()
{
    for (auto& entry : m_Lists)
        VORLA_DELETE(entry.second, kMemRenderer);
}

IntermediateRenderers& IntermediateRendererManager::GetIntermediateRenderers(int32_t cameraInstanceID)
{
    IntermediateRenderers*& list = m_Lists[cameraInstanceID];
    if (list == nullptr)
        list = VORLA_NEW(IntermediateRenderers, kMemRenderer)(kMemDynamicArray);
    return *list;
}

RendererCullData IntermediateRendererManager::GetCullData(int32_t cameraInstanceID) const
{
    auto found = m_Lists.find(cameraInstanceID);
    return found != m_Lists.end() ? found->second->GetCullData() : RendererCullData();
}

void IntermediateRendererManager::ClearIntermediateRenderers(int32_t cameraInstanceID, size_t first)
{
    auto found = m_Lists.find(cameraInstanceID);
    if (found != m_Lists.end())
        found->second->Clear(first);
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
