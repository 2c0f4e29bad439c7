#pragma once
// In which order objects run: a script component by its class's execution
// order, any other object by the default order of its native type; the same
// per-type table names custom awake-from-load queues. Lower runs first.
// Main thread; the queries read the instance-ID map without the lock.

#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

namespace Vorla
{
class Type;
}

class ExecutionOrderManager
{
public:
    struct DefaultExecutionOrderInfo
    {
        int32_t customAwakeQueue = 18;
        int32_t defaultExecutionOrder = 0;
    };

    static void InitializeClass();
    static void CleanupClass();

    // 18: no custom queue.
    int GetCustomAwakeFromLoadQueueFor(const Vorla::Type* type) const;
    // 0 for an object not in memory (nothing is loaded).
    int GetScriptExecutionOrder(int32_t instanceID) const;
    // As above; a non-script object, or one not in memory, takes the type's order.
    int GetScriptExecutionOrder(int32_t instanceID, const Vorla::Type* type) const;
    // A strict ordering of instance IDs by execution order.
    static bool SortBehaviourByExecutionOrder(int32_t a, int32_t b);

private:
    const DefaultExecutionOrderInfo* InfoFor(const Vorla::Type* type) const;
    dynamic_array<DefaultExecutionOrderInfo> m_Infos;
};

// Null before InitializeClass and after CleanupClass.
ExecutionOrderManager* GetExecutionOrderManagerPtr();
ExecutionOrderManager& GetExecutionOrderManager();
