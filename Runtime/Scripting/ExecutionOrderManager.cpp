/*
 * Answers in which order objects run. Script components take the order from their class's cache,
 * and other objects take it from a table indexed by runtime type. InitializeClass must build that
 * table first, and the sort function reads it through the single global manager.
 */
#include "Runtime/Scripting/ExecutionOrderManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"

namespace
{
ExecutionOrderManager* gManager = nullptr;
}

void ExecutionOrderManager::InitializeClass()
{
    if (gManager != nullptr)
        return;
    gManager = VORLA_NEW(ExecutionOrderManager, kMemBaseObject)();
    // The label is set before the resize so that the table's memory is allocated under it.
    gManager->m_Infos.set_memory_label(kMemBaseObject);
    // Sized once from the current type count; a type with a later index gets the defaults.
    gManager->m_Infos.resize_initialized(Vorla::Type::GetTypeCount(), DefaultExecutionOrderInfo());
}

void ExecutionOrderManager::CleanupClass()
{
    if (gManager != nullptr)
        VORLA_DELETE(gManager, kMemBaseObject);
}

// Null means no table entry, and callers then use the default values.
const ExecutionOrderManager::DefaultExecutionOrderInfo* ExecutionOrderManager::InfoFor(const Vorla::Type* type) const
{
    if (type == nullptr || !type->HasValidRuntimeTypeIndex() || type->GetRuntimeTypeIndex() >= m_Infos.size())
        return nullptr;
    return &m_Infos[type->GetRuntimeTypeIndex()];
}

int ExecutionOrderManager::GetCustomAwakeFromLoadQueueFor(const Vorla::Type* type) const
{
    const DefaultExecutionOrderInfo* info = InfoFor(type);
    return info != nullptr ? info->customAwakeQueue : 18;
}

int ExecutionOrderManager::GetScriptExecutionOrder(int32_t instanceID) const
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return 0;
    if (object->Is<MonoBehaviour>())
    {
        MonoScriptCache* cache = static_cast<MonoBehaviour*>(object)->GetScriptCache();
        return cache != nullptr ? cache->executionOrder : 0;
    }
    const DefaultExecutionOrderInfo* info = InfoFor(object->GetType());
    return info != nullptr ? info->defaultExecutionOrder : 0;
}

// For a loaded object that is not a script, the type passed in decides, not the object's own.
int ExecutionOrderManager::GetScriptExecutionOrder(int32_t instanceID, const Vorla::Type* type) const
{
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr && object->Is<MonoBehaviour>())
    {
        MonoScriptCache* cache = static_cast<MonoBehaviour*>(object)->GetScriptCache();
        return cache != nullptr ? cache->executionOrder : 0;
    }
    const DefaultExecutionOrderInfo* info = InfoFor(type);
    return info != nullptr ? info->defaultExecutionOrder : 0;
}

// Orders -100 and 0 put the first ahead. Equal orders give false both ways, so only a stable sort
// keeps their sequence.
bool ExecutionOrderManager::SortBehaviourByExecutionOrder(int32_t a, int32_t b)
{
    if (gManager == nullptr)
        return false;
    return gManager->GetScriptExecutionOrder(a) < gManager->GetScriptExecutionOrder(b);
}

ExecutionOrderManager* GetExecutionOrderManagerPtr()
{
    return gManager;
}

ExecutionOrderManager& GetExecutionOrderManager()
{
    return *gManager;
}
