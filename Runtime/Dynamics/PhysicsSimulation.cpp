// The physics manager's fixed step, transform synchronisation and the
// frame's interpolation of bodies.

#include "Runtime/Dynamics/PhysicsSimulation.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CompletionTask.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Word.h"

#include <unordered_map>

namespace
{
// Game object instance ID -> colliders on it that want its transform changes.
std::unordered_map<int32_t, int>* s_ColliderGameObjectInterestCount = nullptr;

uint64_t ColliderSystems()
{
    return gColliderChangeHandle_S.Mask() | gColliderChangeHandle_TR.Mask();
}

uint64_t BodySystems()
{
    return gBodyChangeHandle.Mask() | gBodyPhysicsAnimationHandle.Mask();
}

Transform* TransformOf(Vorla::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go ? go->QueryComponent<Transform>() : nullptr;
}

// Every collider component of the game object, in component order.
template<class Visit>
void ForEachCollider(GameObject& go, Visit visit)
{
    const Vorla::Type* colliderType = TypeOf<Collider>();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Vorla::Component* component = go.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->Is(colliderType))
            visit(*static_cast<Collider*>(component));
    }
}

void ClearPendingChanges(uint64_t systems)
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
        if (systems != 0)
            dispatch->CheckAndClearChangedForMultipleSystems(systems);
}

void LogPendingDiagnostics(List<ListNode<PhysicsDiagnostic>>& pending)
{
    for (ListNode<PhysicsDiagnostic>& node : pending)
    {
        PhysicsDiagnostic& record = *node;
        const core::string location = GetSceneHierarchyPathDescriptive(record.object);
        const core::string text = ConcatWithSeparator(record.message, " ", location);
        const int32_t instanceID = record.object ? record.object->GetInstanceID() : 0;
        LogRepeatingStringWithFlags(text, record.warning ? kLogMessageFlagScriptingWarning : kLogMessageFlagError, instanceID);
    }
    pending.clear();
}
} // namespace

float PhysicsInterpolationFraction(double now, double lastSimulationTime, float lastSimulationStep)
{
    const double elapsed = now - lastSimulationTime;
    const float t = (float)(elapsed / lastSimulationStep);
    if (!(t >= 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

void PhysicsManager::FixedUpdate()
{
    if (m_AutoSimulation)
        Simulate(GetTimeManager().GetFixedDeltaTime());
}

void PhysicsManager::Simulate(float step)
{
    if (step <= 0.0f)
    {
        WarningString("Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.");
        return;
    }
    if (m_InSimulation)
    {
        WarningString("Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many side effects therefore the simulation was not run.");
        return;
    }
    LogPendingDiagnostics(m_PendingDiagnostics);

    physx::PxScene* scene = GetDynamicsScene();
    if (gPhysicsSDK == nullptr || scene == nullptr)
        return;
    physx::PxSimulationStatistics statistics;
    scene->getSimulationStatistics(statistics);
    if (statistics.nbDynamicBodies == 0)
        return;

    SyncTransforms();

    m_InSimulation = true;
    m_LastSimulationTime = GetTimeManager().fixedClock.curTime;
    m_LastSimulationStep = step;

    s_SceneCompletionTask.Init(scene);
    scene->simulate(step, &s_SceneCompletionTask, nullptr, 0, true);
    s_SceneCompletionTask.removeReference();
    s_SceneCompletionTask.ProcessAllPhysicsTasks();
    scene->fetchResults(true);

    ClearPendingChanges(ColliderSystems() | BodySystems());
    ProcessRecordedReports();
    ExecuteDeferredTriggerErase();
    m_InSimulation = false;
}

void PhysicsManager::SyncTransforms()
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    if (dispatch == nullptr)
        return;
    dynamic_array<TransformAccessReadOnly> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);

    const uint64_t colliderSystems = ColliderSystems();
    if (colliderSystems == 0)
        return;
    dispatch->GetAndClearChangedTransformsForMultipleSystems(colliderSystems, changed, masks);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Transform* transform = changed[i].hierarchy->transforms[changed[i].index];
        GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        const uint64_t mask = masks[i];
        ForEachCollider(*go, [mask](Collider& collider) {
            if (mask & gColliderChangeHandle_S.Mask())
                collider.ScaleChanged();
            if (mask & gColliderChangeHandle_TR.Mask())
                collider.PoseChanged(false);
        });
    }
}

void PhysicsManager::AutoSyncTransforms()
{
    if (m_AutoSyncTransforms)
        SyncTransforms();
}

void PhysicsManager::AddBody(int depth, ListNode<Rigidbody>& node)
{
    if (depth >= kDepthListCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    node.RemoveFromList();
    m_BodiesByDepth[depth].push_back(node);
}

void PhysicsManager::SetComponentTransformChangeInterest(Vorla::Component& component, int system, bool interested)
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    Transform* transform = TransformOf(component);
    if (dispatch == nullptr || transform == nullptr || system < 0)
        return;
    TransformChangeSystemHandle handle;
    handle.index = system;
    const TransformAccess access = transform->GetTransformAccess();
    if (dispatch->GetSystemInterested(access, handle) != interested)
        dispatch->SetSystemInterested(access, handle, interested);
}

void PhysicsManager::SetComponentTransformHierarchyChangeInterest(Vorla::Component& component, int system,
                                                                  bool interested)
{
    Transform* transform = TransformOf(component);
    if (gTransformHierarchyChangeDispatch == nullptr || transform == nullptr || system < 0)
        return;
    gTransformHierarchyChangeDispatch->SetSystemInterested(transform->GetTransformAccess(), system, interested);
}

void PhysicsManager::SetColliderTransformChangeInterest(Collider& collider, bool interested)
{
    GameObject* go = collider.GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (s_ColliderGameObjectInterestCount == nullptr)
        s_ColliderGameObjectInterestCount = new std::unordered_map<int32_t, int>();
    std::unordered_map<int32_t, int>& counts = *s_ColliderGameObjectInterestCount;
    const int32_t id = go->GetInstanceID();
    auto found = counts.find(id);
    if (interested)
    {
        if (found != counts.end())
        {
            ++found->second;
            return;
        }
        counts.emplace(id, 1);
    }
    else
    {
        if (found == counts.end())
            return;
        if (found->second > 1)
        {
            --found->second;
            return;
        }
        counts.erase(found);
    }
    SetComponentTransformChangeInterest(collider, gColliderChangeHandle_S.index, interested);
    SetComponentTransformChangeInterest(collider, gColliderChangeHandle_TR.index, interested);
    SetComponentTransformHierarchyChangeInterest(collider, gColliderHierarchyChangeHandle, interested);
}

void PhysicsManager::HandleColliderHierarchyChanges(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transforms[transforms[i].index];
        GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
        if (go != nullptr)
            ForEachCollider(*go, [](Collider& collider) { collider.ParentingChanged(); });
    }
}
