// The physics manager's fixed step, transform synchronisation and the
// frame's interpolation of bodies.

#include "Runtime/Dynamics/PhysicsSimulation.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CompletionTask.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <unordered_map>

namespace
{
// Game object instance ID -> colliders on it that want its transform changes.
std::unordered_map<int32_t, int>* s_ColliderGameObjectInterestCount = nullptr;

// Zero means there is no system to ask, and callers skip the dispatch then.
uint64_t ColliderSystems()
{
    return gColliderChangeHandle_S.Mask() | gColliderChangeHandle_TR.Mask();
}

uint64_t BodySystems()
{
    return gBodyChangeHandle.Mask() | gBodyPhysicsAnimationHandle.Mask();
}

// Null when the component has no game object or that object has no Transform, so callers have to
// test the result.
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

// Discards change marks, chiefly those set by our own pose writes, which the next SyncTransforms
// would otherwise push back into the kit as if a user had moved the objects. Call SyncTransforms
// before such writes, or real changes are lost too.
void ClearPendingChanges(uint64_t systems)
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
        if (systems != 0)
            dispatch->CheckAndClearChangedForMultipleSystems(systems);
}

// The mesh's asset path for a message; empty for no mesh. Meshes carry no
// asset path in the player.
core::string GetMeshAssetPathDescriptive(const Mesh* mesh)
{
    return mesh != nullptr ? core::string("Mesh asset path \"\"") : core::string();
}

// Where the object is: its scene path, and for a mesh collider its mesh.
core::string DiagnosticLocation(Object* object)
{
    core::string location = GetSceneHierarchyPathDescriptive(object);
    MeshCollider* collider = dynamic_pptr_cast<MeshCollider>(object);
    if (Mesh* mesh = collider != nullptr ? dynamic_instanceID_cast<Mesh>(collider->GetSharedMesh()) : nullptr)
    {
        location = ConcatWithSeparator(location, ", ", GetMeshAssetPathDescriptive(mesh));
        location = ConcatWithSeparator(location, " ", "Mesh name \"" + core::string(mesh->GetName()) + "\"");
    }
    return location;
}

// The location is looked up when the message is logged, not when it was recorded. A record without
// an object is logged under instance ID 0.
void LogPendingDiagnostics(List<ListNode<PhysicsDiagnostic>>& pending)
{
    for (ListNode<PhysicsDiagnostic>& node : pending)
    {
        PhysicsDiagnostic& record = *node;
        const core::string location = DiagnosticLocation(record.object);
        const core::string text = ConcatWithSeparator(record.message, " ", location);
        const int32_t instanceID = record.object ? record.object->GetInstanceID() : 0;
        LogRepeatingStringWithFlags(text, record.warning ? kLogMessageFlagScriptingWarning : kLogMessageFlagError, instanceID);
    }
    pending.clear();
}

Vector3f ToVector(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const physx::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Transform* TransformOfBody(Rigidbody& body)
{
    return TransformOf(body);
}

// One job per block range of the interpolated bodies: the poses before the step.
struct StoreInterpolationPosesJobData
{
    static constexpr int kMaxJobs = 16;
    BlockRange ranges[kMaxJobs];
    List<ListNode<RigidbodyInterpolationInfo>>* list = nullptr;

    // Walks the shared list without a lock, so no body may be added or removed until the fence has
    // completed.
    static void Job(void* userData, unsigned index)
    {
        StoreInterpolationPosesJobData& data = *static_cast<StoreInterpolationPosesJobData*>(userData);
        const BlockRange& range = data.ranges[index];
        auto it = data.list->begin();
        // The list has no random access: a range that starts at 256 first steps over 256 nodes.
        for (uint64_t i = 0; i < range.startIndex; ++i)
            ++it;
        for (uint64_t i = 0; i < range.rangeSize; ++i, ++it)
        {
            RigidbodyInterpolationInfo& entry = **it;
            // Cleared for each body in the range, so an entry that was disabled takes part again
            // from this step on.
            entry.disabled = 0;
            // Only mode 1 blends from the old pose. Mode 2 extrapolates from the current one and
            // needs nothing stored.
            if (entry.body->GetInterpolation() == 1)
                entry.body->ReadPose(entry.position, entry.rotation);
        }
    }

    // Runs once after the last job and frees the data, so the scheduling code must not touch it
    // after handing it over.
    static void Combine(void* userData)
    {
        StoreInterpolationPosesJobData* data = static_cast<StoreInterpolationPosesJobData*>(userData);
        VORLA_DELETE(data, kMemTempJobAlloc);
    }
};

// Lets the sort move small handles instead of list nodes and work out each depth just once.
struct InterpolationDepthHandle
{
    RigidbodyInterpolationInfo* entry;
    int depth;
};

// Writing the transform marks it as changed, so callers clear the pending changes afterwards.
void SetTransformFromActor(Rigidbody& body, const physx::PxRigidDynamic& actor)
{
    Transform* transform = TransformOfBody(body);
    if (transform == nullptr)
        return;
    const physx::PxTransform pose = actor.getGlobalPose();
    transform->SetPositionAndRotation(ToVector(pose.p), ToQuaternion(pose.q));
}
// Parents before children: list by list in depth order.
void WriteBackBodies(PhysicsManager& manager)
{
    for (int depth = 0; depth < PhysicsManager::kDepthListCount; ++depth)
    {
        for (ListNode<Rigidbody>& node : manager.GetBodiesAtDepth(depth))
        {
            Rigidbody& body = *node;
            // Here the pose flows the other way: the transform leads and the body follows, so
            // nothing is read back from the actor.
            if (body.GetIsKinematic() && body.IsTransformDriven())
            {
                body.WritePose(true);
                continue;
            }
            physx::PxRigidDynamic* actor = body.GetActor();
            // A sleeping body has not moved, so its transform is left alone.
            if (actor == nullptr || actor->isSleeping())
                continue;
            // Comes before the pose is read, so that the transform receives the constrained pose.
            if (body.GetConstraints() != 0)
                body.ApplyConstraints();
            SetTransformFromActor(body, *actor);
            // The game object's supported messages say whether anything receives it.
            GameObject* go = body.GetGameObjectPtr();
            // Message IDs share 32 bits: ID 37 tests bit 5, as ID 5 does. A shared bit can at
            // worst cause a send that nobody handles.
            if (go != nullptr && (go->GetSupportedMessages() & (1u << (kDidVelocityChange.messageID % 32))) != 0)
            {
                Vector3f velocity = ToVector(actor->getLinearVelocity());
                MessageData message;
                message.type = kDidVelocityChange.parameterType;
                // Points at a local variable, so a receiver may use the velocity only during the
                // call.
                message.data = reinterpret_cast<intptr_t>(&velocity);
                go->SendMessageAny(kDidVelocityChange, message);
            }
        }
    }
}

} // namespace

// How far the frame lies between two steps, limited to 0..1. With a step of 0.02 begun at 1.00,
// time 1.015 gives 0.75, time 1.03 gives 1 and time 0.99 gives 0.
float PhysicsInterpolationFraction(double now, double lastSimulationTime, float lastSimulationStep)
{
    const double elapsed = now - lastSimulationTime;
    const float t = (float)(elapsed / lastSimulationStep);
    // Written as a negation so that NaN, which comes from zero elapsed time over a zero step, also
    // ends as 0.
    if (!(t >= 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// With automatic simulation off, time advances only through direct calls of Simulate.
void PhysicsManager::FixedUpdate()
{
    if (m_AutoSimulation)
        Simulate(GetTimeManager().GetFixedDeltaTime());
}

// One complete step: transforms into the kit, old poses stored, simulate, fetch, poses back to the
// transforms, then messages. An early return leaves the last simulation time and step as they
// were.
void PhysicsManager::Simulate(float step)
{
    // A step of zero is refused with the same warning as a negative one.
    if (step <= 0.0f)
    {
        WarningString("Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.");
        return;
    }
    // The flag stays set until the messages are out, so a receiver that calls Simulate ends here
    // instead of changing the records being delivered.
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
    // Without dynamic bodies nothing can move and the step is skipped, unless a connected PVD
    // wants to see it.
    if (statistics.nbDynamicBodies == 0 && !IsPvdConnected())
        return;

    // Has to come before the poses are stored, so that they include bodies moved by hand, and
    // before the marks are cleared below, which would drop those moves.
    SyncTransforms();
    JobFence poses;
    StoreInterpolationPoses(poses);

    m_InSimulation = true;
    m_LastSimulationTime = GetTimeManager().fixedClock.curTime;
    m_LastSimulationStep = step;

    s_SceneCompletionTask.Init(scene);
    scene->simulate(step, &s_SceneCompletionTask, nullptr, 0, true);
    // Gives up the reference held since Init. This comes after simulate has taken its own, so the
    // task cannot complete too early, and before the wait, which could not end otherwise.
    s_SceneCompletionTask.removeReference();
    s_SceneCompletionTask.ProcessAllPhysicsTasks();
    // The pose jobs read the poses the kit publishes; fetchResults publishes
    // the new ones, so the jobs end first.
    CompleteFenceInternal(poses);
    // Blocks until the results are in; onTrigger and onContact run inside this call.
    scene->fetchResults(true);

    WriteBackBodies(*this);

    // Removes the marks left by the write-back. Doing so before the messages go out keeps the
    // changes receivers make pending for the next sync.
    ClearPendingChanges(ColliderSystems() | BodySystems());
    ProcessRecordedReports();
    ExecuteDeferredTriggerErase();
    m_InSimulation = false;
}

// Pushes changed transforms into the kit, bodies first and then colliders. Reading the changes
// also clears them, so a second call straight after finds nothing to do.
void PhysicsManager::SyncTransforms()
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    if (dispatch == nullptr)
        return;
    dynamic_array<TransformAccessReadOnly> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);

    if (const uint64_t bodySystems = BodySystems())
    {
        dispatch->GetAndClearChangedTransformsForMultipleSystems(bodySystems, changed, masks);
        for (size_t i = 0; i < changed.size(); ++i)
        {
            Transform* transform = changed[i].hierarchy->transforms[changed[i].index];
            GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
            if (Rigidbody* body = go ? go->QueryComponent<Rigidbody>() : nullptr)
                body->WritePose((masks[i] & gBodyPhysicsAnimationHandle.Mask()) == 0);
        }
    }

    if (const uint64_t colliderSystems = ColliderSystems())
    {
        // The arrays are reused and still hold the results for the bodies.
        changed.clear();
        masks.clear();
        dispatch->GetAndClearChangedTransformsForMultipleSystems(colliderSystems, changed, masks);
        for (size_t i = 0; i < changed.size(); ++i)
        {
            Transform* transform = changed[i].hierarchy->transforms[changed[i].index];
            GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
            if (go == nullptr)
                continue;
            const uint64_t mask = masks[i];
            // One transform may report both kinds of change; scale is handled before pose.
            ForEachCollider(*go, [mask](Collider& collider) {
                if (mask & gColliderChangeHandle_S.Mask())
                    collider.ScaleChanged();
                if (mask & gColliderChangeHandle_TR.Mask())
                    collider.PoseChanged(false);
            });
        }
    }
}

// With no interpolated bodies the fence is left as it came, and completing it later costs nothing.
void PhysicsManager::StoreInterpolationPoses(JobFence& fence)
{
    const int count = m_InterpolatedBodies.size();
    if (count == 0)
        return;
    StoreInterpolationPosesJobData* data = VORLA_NEW(StoreInterpolationPosesJobData, kMemTempJobAlloc)();
    data->list = &m_InterpolatedBodies;
    // Asks for at least 256 bodies per job, so small scenes are not split up, and never uses more
    // jobs than there are ranges.
    const int jobs = std::min(ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, count, 256),
                              StoreInterpolationPosesJobData::kMaxJobs);
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    ScheduleJobForEachInternal(fence, &StoreInterpolationPosesJobData::Job, data, jobs,
                               &StoreInterpolationPosesJobData::Combine);
}

void PhysicsManager::Update()
{
    if (!m_BodiesPresent)
        return;
    // Takes in outside changes first, because the clearing at the end of this method would
    // otherwise discard them.
    SyncTransforms();
    // Extrapolation uses this unlimited time in seconds, blending the limited fraction below.
    const double elapsed = GetTimeManager().GetCurTime() - m_LastSimulationTime;
    const float t = PhysicsInterpolationFraction(GetTimeManager().GetCurTime(), m_LastSimulationTime, m_LastSimulationStep);

    // Parents before children; a small set sorts on the stack.
    constexpr size_t kStackHandles = 2000 / sizeof(InterpolationDepthHandle);
    // With 8-byte pointers a handle takes 16 bytes, so 125 bodies fit here and the 126th moves the
    // sort to the heap.
    InterpolationDepthHandle stackHandles[kStackHandles];
    dynamic_array<InterpolationDepthHandle> heapHandles(kMemTempAlloc);
    const size_t count = (size_t)m_InterpolatedBodies.size();
    InterpolationDepthHandle* handles = stackHandles;
    if (count > kStackHandles)
    {
        heapHandles.resize_uninitialized(count);
        handles = heapHandles.data();
    }
    size_t filled = 0;
    for (ListNode<RigidbodyInterpolationInfo>& node : m_InterpolatedBodies)
    {
        Transform* transform = TransformOfBody(*node->body);
        handles[filled++] = InterpolationDepthHandle{node.GetData(), transform ? GetTransformDepth(*transform) : 0};
    }
    // Moving a parent carries its children along, so a child's world pose must be written after
    // its parent's. Bodies of equal depth keep their list order.
    std::stable_sort(handles, handles + filled,
                     [](const InterpolationDepthHandle& a, const InterpolationDepthHandle& b) { return a.depth < b.depth; });
    for (size_t i = 0; i < filled; ++i)
        ApplyInterpolation(*handles[i].entry, t, (float)elapsed);
    ClearPendingChanges(ColliderSystems() | BodySystems());
}

void PhysicsManager::ApplyInterpolation(RigidbodyInterpolationInfo& entry, float t, float elapsed)
{
    // The stored pose is not usable for this body until StoreInterpolationPoses has written a new
    // one.
    if (entry.disabled)
        return;
    Rigidbody& body = *entry.body;
    physx::PxRigidDynamic* actor = body.GetActor();
    if (actor == nullptr || actor->isSleeping())
        return;
    Transform* transform = TransformOfBody(body);
    if (transform == nullptr)
        return;
    Vector3f p;
    Quaternionf q;
    body.ReadPose(p, q);
    const int mode = body.GetInterpolation();
    if (mode == 2)
    {
        // Moves ahead of the last step along a straight line: 2 units per second over 0.01 seconds
        // adds 0.02.
        p = p + ToVector(actor->getLinearVelocity()) * elapsed;
        const Vector3f w = ToVector(actor->getAngularVelocity());
        const float length = Magnitude(w);
        Quaternionf d(0, 0, 0, 1);
        if (length > 1e-5f)
        {
            // A quaternion takes half the turned angle. For w = (0,2,0) and 0.5 seconds, h is 0.5,
            // s is about 0.24 and the turn about (0, 0.48, 0, 0.88), which is one radian around y.
            // Dividing by the length also normalises the axis.
            const float h = length * elapsed * 0.5f;
            const float s = std::sin(h) / length;
            const Quaternionf turn(w.x * s, w.y * s, w.z * s, std::cos(h));
            const float turnLength = Magnitude(turn);
            if (turnLength >= 1e-5f)
                d = turn * (1.0f / turnLength);
        }
        // The turn stands on the left because the angular velocity is given in world axes.
        q = d * q;
    }
    else if (mode == 1)
    {
        // At t = 0.25 the result is a quarter of the new pose and three quarters of the old, so a
        // blended body is shown up to one step late.
        p = p * t + entry.position * (1.0f - t);
        q = Slerp(entry.rotation, q, t);
    }
    else
        return;
    transform->SetPositionAndRotation(p, q);
}

// Replaces the in-between poses written by Update with the kit's real ones. Pending outside
// changes are synchronised first, as they would be overwritten otherwise.
void PhysicsManager::ResetInterpolatedTransformPosition()
{
    if (m_InterpolatedBodies.empty())
        return;
    SyncTransforms();
    for (ListNode<RigidbodyInterpolationInfo>& node : m_InterpolatedBodies)
    {
        physx::PxRigidDynamic* actor = node->body->GetActor();
        if (actor != nullptr && !actor->isSleeping())
            SetTransformFromActor(*node->body, *actor);
    }
    ClearPendingChanges(ColliderSystems() | BodySystems());
}

void PhysicsManager::AutoSyncTransforms()
{
    // When the option is off, changes wait for the next Simulate, Update or other explicit sync.
    if (m_AutoSyncTransforms)
        SyncTransforms();
}

void PhysicsManager::AddBody(int depth, ListNode<Rigidbody>& node)
{
    // The last list collects all depths from kDepthListCount - 1 up. Parents and children inside
    // it have no order between them, so reaching it is already reported.
    if (depth >= kDepthListCount - 1)
    {
        const Rigidbody* body = node.GetData();
        ErrorStringObject("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange",
                          body != nullptr ? body->GetInstanceID() : 0);
        depth = kDepthListCount - 1;
    }
    // Unlinking first lets the same call move a body that is already in another list.
    node.RemoveFromList();
    m_BodiesByDepth[depth].push_back(node);
}

void PhysicsManager::SetComponentTransformChangeInterest(Vorla::Component& component, int system, bool interested)
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    Transform* transform = TransformOf(component);
    // A negative index stands for a system that is not registered.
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

// Both systems are switched together, since SyncTransforms needs both bits to tell animation from
// other changes.
void PhysicsManager::SetBodyTransformChangeInterest(Rigidbody& body, bool interested)
{
    SetComponentTransformChangeInterest(body, gBodyChangeHandle.index, interested);
    SetComponentTransformChangeInterest(body, gBodyPhysicsAnimationHandle.index, interested);
}

// Interest belongs to the transform, which several colliders can share, so it is counted per game
// object and only the first and last collider reach the dispatch. With two colliders, on, on, off
// changes the count to 1, 2, 1, and the second off clears the interest. Calls must therefore come
// in pairs.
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
        // Switching off what was not switched on is ignored, so the count cannot fall below zero.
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
    // A changed slot may have no transform or no game object; the others pass the news to each
    // collider on the object.
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transforms[transforms[i].index];
        GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
        if (go != nullptr)
            ForEachCollider(*go, [](Collider& collider) { collider.ParentingChanged(); });
    }
}
