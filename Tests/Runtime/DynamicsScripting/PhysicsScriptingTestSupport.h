// The scripting environment the physics script tests run in: the script
// manager lists the physics module's assembly as the player's does, and the
// time and physics managers exist once for the whole test binary.
#pragma once

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

namespace PhysicsScriptingTests
{
inline DravikClass* PhysicsClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.PhysicsModule.dll"), "VorlaEngine", name);
}

template<class T>
T* NewManager()
{
    T* manager = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    return manager;
}

// For a suite's SetUpTestSuite; RestoreEnvironment undoes the script manager.
inline void SetUpEnvironment()
{
    ScriptingTests::ReplaceMonoManager(
        {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.PhysicsModule.dll", "ScriptingTests.dll"});
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
    if (GetManagerPtrFromContext(kTimeManager) == nullptr)
        SetManagerPtrInContext(kTimeManager, NewManager<TimeManager>());
    if (GetPhysicsManagerPtr() == nullptr)
    {
        PhysicsManager* physics = NewManager<PhysicsManager>();
        SetManagerPtrInContext(kPhysicsManager, physics);
        physics->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
}

inline void RestoreEnvironment()
{
    ScriptingTests::RestoreStandardMonoManager();
}
} // namespace PhysicsScriptingTests
