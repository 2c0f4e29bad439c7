#pragma once
// Culling groups: bounding spheres that script code hands to the engine, one
// state byte per sphere (bit 7 visible, bits 0-6 the distance band), culled
// in jobs whenever a camera culls, with the changes sent to the group's
// script object after its own camera's cull. Main thread, but the jobs.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

class Transform;

struct CullingGroupEvent
{
    int32_t index;
    uint8_t prevState;
    uint8_t thisState;
};

enum
{
    kCullingGroupVisibleBit = 0x80,
    kCullingGroupBandMask = 0x7F,
};

class CullingGroup
{
public:
    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_ManagerIndex >= 0; }
    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }

    // Both state arrays follow the sphere count (new entries 0).
    void SetBoundingSpheres(Vector4f* spheres, int count);
    void SetBoundingSphereCount(int count);
    int GetBoundingSphereCount() const { return m_SphereCount; }
    const Vector4f* GetBoundingSpheres() const { return m_BoundingSpheres; }
    // Ascending squared distances (distance² − radius² is compared).
    void SetBandThresholds(const float* thresholds, int count);
    int GetBandThresholdCount() const { return int(m_BandThresholds.size()); }
    const float* GetBandThresholds() const { return m_BandThresholds.data(); }
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    void SetReferenceTransform(Transform* transform);
    Vector3f GetEffectiveDistanceReferencePoint() const;
    void SetTargetCameraID(int32_t id) { m_TargetCameraID = id; }
    int32_t GetTargetCameraID() const { return m_TargetCameraID; }
    void SetKeepVisibleBeyondLastBand(bool keep) { m_KeepVisibleBeyondLastBand = keep; }
    bool GetKeepVisibleBeyondLastBand() const { return m_KeepVisibleBeyondLastBand; }
    void SetScriptingObject(ScriptingObjectPtr object);

    uint8_t* GetStates() { return m_States.data(); }
    const dynamic_array<uint8_t>& GetStateArray() const { return m_States; }
    const dynamic_array<uint8_t>& GetPreviousStateArray() const { return m_PreviousStates; }

    void NotifyVisible();
    void NotifyInvisible();
    // The script side's VorlaEngine.CullingGroup.SendEvents, also with no events.
    void SendEvents(const CullingGroupEvent* events, int count);

private:
    void ResizeStates();

    ScriptingGCHandle m_ScriptingObject;
    int m_ManagerIndex = -1;
    int32_t m_TargetCameraID = 0;
    Vector4f* m_BoundingSpheres = nullptr;
    int m_SphereCount = 0;
    dynamic_array<uint8_t> m_States;
    dynamic_array<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint = Vector3f(0, 0, 0);
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<float> m_BandThresholds;
    bool m_KeepVisibleBeyondLastBand = true;
    ScriptingGCHandle m_SecondHandle;
};

class CullingGroupManager
{
public:
    static void InitializeClass();
    static void CleanupClass();

    void AddCullingGroup(CullingGroup* group);
    void RemoveCullingGroup(CullingGroup* group);
    const dynamic_array<CullingGroup*>& GetGroups() const { return m_Groups; }

    // Destroys the groups handed over from other threads first.
    void CullAndSendEvents(const SceneCullingParameters& parameters, int cameraID, const CullingOutput& output,
                           const JobFence& dependsOn);

    // Any thread (the finalizer's): a group must not leave the manager while
    // the main thread culls, so it is destroyed on the main thread at the
    // start of the next culling-group pass (or at clean-up).
    static void DestroyOnMainThread(CullingGroup* group);
    // Main thread: destroys every group handed over so far.
    static void DestroyHandedOverGroups();

private:
    dynamic_array<CullingGroup*> m_Groups{kMemCulling};
};

CullingGroupManager* GetCullingGroupManagerPtr();

// Sees every batch of events before it goes to the script side, empty ones too.
using CullingGroupEventsObserver = void (*)(CullingGroup& group, const CullingGroupEvent* events, int count);
void SetCullingGroupEventsObserver(CullingGroupEventsObserver observer);

// Sets `bit` in states[i] for spheres inside all planes; clears it for the
// others only when clearWhenOutside.
void CullBoundingSpheresWithoutUmbra(const CullingParameters& parameters, const Vector4f* spheres, int begin, int end,
                                     uint8_t* states, uint8_t bit, bool clearWhenOutside);
// Culls every enabled group's spheres for the camera in jobs on fence.
void ScheduleCullingAllGroups(JobFence& fence, const SceneCullingParameters& parameters, int cameraID,
                              const CullingOutput& output, const dynamic_array<CullingGroup*>& groups,
                              const JobFence& dependsOn);
