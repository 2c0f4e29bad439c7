/*
 * Drives the registered wind simulators from a per-frame callback and computes the hashes of the
 * no-wind shader values. Start-up creates the pool and the manager, hooks WindUpdate and fills the
 * hashes; clean-up unhooks the callback before deleting. Each frame WindUpdate passes the current
 * time to Update, which combines the cached directional wind with the spherical zones around each
 * local entry and hands the result to ApplyWind. Whoever wants fresh wind for an entry must set
 * its updateRequested flag again before each update.
 */
#include "Modules/Terrain/SpeedTreeWindManager.h"

#include "Modules/Wind/Public/WindManager.h"
#include "Platform/SpeedTree/SpeedTreeWind.h"
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
SpeedTreeWindManager* s_Manager = nullptr;
MemoryPool* s_LocalWindPool = nullptr;
uint32_t s_EmptyWindPropertyHash[2] = {0, 0};

void WindUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    if (s_Manager != nullptr && time != nullptr)
        s_Manager->Update(static_cast<float>(time->GetCurTime()));
}

// Unit direction and strength; a calm wind keeps the simulator's direction.
void ApplyWind(SpeedTreeWind& wind, const Vector3f& v, float time)
{
    const float length = Magnitude(v);
    float directionAndStrength[4];
    // Dividing by a length near zero would give a useless direction, so only the strength drops to
    // 0 here and the plant doesn't swing round when the wind dies.
    if (length <= 1e-6f)
    {
        const float* current = wind.GetDirection();
        directionAndStrength[0] = current[0];
        directionAndStrength[1] = current[1];
        directionAndStrength[2] = current[2];
        directionAndStrength[3] = 0.0f;
    }
    else
    {
        // For v = (3, 0, 4) the length is 5, which gives the direction (0.6, 0, 0.8) and the
        // strength 5.
        directionAndStrength[0] = v.x / length;
        directionAndStrength[1] = v.y / length;
        directionAndStrength[2] = v.z / length;
        directionAndStrength[3] = length;
    }
    wind.SetDirectionAndStrength(directionAndStrength);
    wind.Advance(true, static_cast<double>(time));
}

} // namespace

void InitializeSpeedTreeWindManager(void*)
{
    // A second call leaves the existing manager, pool and hashes as they are.
    if (s_Manager != nullptr)
        return;
    // 38080 is exactly 20 times the block size of 1904.
    s_LocalWindPool = VORLA_NEW(MemoryPool, kMemWind)(kMemWind, true, "SpeedTreeLocalWind", 1904, 38080, 16);
    s_Manager = VORLA_NEW(SpeedTreeWindManager, kMemWind)();
    gPlayerLoopCallbacks.PreUpdate.WindUpdate = &WindUpdate;

    ShaderPropertySheet* sheet = VORLA_NEW(ShaderPropertySheet, kMemWind)(kMemWind);
    SpeedTreeWindManager::PrepareWindProperties(*sheet, false);
    sheet->ComputeHash();
    // The hash is read only after ComputeHash has run on the filled sheet. One sheet serves both
    // variants because PrepareWindProperties clears it first; index 0 is the full set, index 1 the
    // reduced one.
    s_EmptyWindPropertyHash[0] = sheet->GetValueHash();
    SpeedTreeWindManager::PrepareWindProperties(*sheet, true);
    sheet->ComputeHash();
    s_EmptyWindPropertyHash[1] = sheet->GetValueHash();
    sheet->Release();
}

void CleanupSpeedTreeWindManager(void*)
{
    if (s_Manager == nullptr)
        return;
    // Unhooked first, so that the player loop can't call into a manager that is being deleted.
    gPlayerLoopCallbacks.PreUpdate.WindUpdate = nullptr;
    VORLA_DELETE(s_Manager, kMemWind);
    VORLA_DELETE(s_LocalWindPool, kMemWind);
}

namespace
{
// The constructor of this static object hands over both functions, so nothing else in this file
// calls them.
RegisterRuntimeInitializeAndCleanup s_SpeedTreeWindRegistration(&InitializeSpeedTreeWindManager,
                                                                 &CleanupSpeedTreeWindManager, 1);
} // namespace

SpeedTreeWindManager::SpeedTreeWindManager()
    : m_GlobalWinds(kMemWind), m_CachedGlobalWind(0, 0, 0), m_CachedUpdateTime(0), m_LastUpdateTime(0),
      m_CacheValid(false)
{
}

SpeedTreeWindManager* SpeedTreeWindManager::GetInstancePtr()
{
    return s_Manager;
}

MemoryPool* SpeedTreeWindManager::GetLocalWindPool()
{
    return s_LocalWindPool;
}

const uint32_t* SpeedTreeWindManager::GetEmptyWindPropertyHashes()
{
    return s_EmptyWindPropertyHash;
}

Vector3f SpeedTreeWindManager::GetCachedGlobalWindVector()
{
    // The cache is keyed by the time of the last finished update, not by the current time. After
    // Update(1.0) the first request recomputes and stores 1.0; later requests, including the one
    // at the start of Update(1.1), reuse that vector. If the time stands still, the vector stays
    // too. m_CacheValid is needed because both times start at 0 and would otherwise match.
    if (!m_CacheValid || m_CachedUpdateTime != m_LastUpdateTime)
    {
        m_CachedGlobalWind = WindManager::GetInstance().ComputeWindVector(AABB::zero, WindZone::kDirectional);
        m_CachedUpdateTime = m_LastUpdateTime;
        m_CacheValid = true;
    }
    return m_CachedGlobalWind;
}

void SpeedTreeWindManager::Update(float time)
{
    const Vector3f global = GetCachedGlobalWindVector();
    for (SpeedTreeGlobalWind& entry : m_GlobalWinds)
    {
        if (entry.updateRequested)
        {
            ApplyWind(*entry.wind, global, time);
            // A request lasts for one update; without a new one the next frame takes the else
            // branch.
            entry.updateRequested = 0;
        }
        else
            entry.wind->AdvanceWithoutUpdate(static_cast<double>(time));
    }
    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        if (local->updateRequested)
        {
            // The calm test in ApplyWind sees the sum, so a spherical zone that cancels the
            // directional wind counts as calm.
            const Vector3f v = global + WindManager::GetInstance().ComputeWindVector(local->bounds, WindZone::kSpherical);
            ApplyWind(*local->wind, v, time);
            local->updateRequested = 0;
        }
        else
            local->wind->AdvanceWithoutUpdate(static_cast<double>(time));
    }
    // Set last, because a new value makes the cached global wind stale for the next request.
    m_LastUpdateTime = time;
}

void SpeedTreeWindManager::PrepareWindProperties(ShaderPropertySheet& sheet, bool reduced)
{
    using Lumaq::FastPropertyName;
    static const FastPropertyName kWindEnabled("_WindEnabled");
    // In the order the full sheet sets them; the reduced sheet takes the
    // vector, the global and the branch adherences.
    static const char* const kVectorNames[] = {
        "_ST_WindVector",       "_ST_WindGlobal",      "_ST_WindBranch",           "_ST_WindBranchTwitch",
        "_ST_WindBranchWhip",   "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
        "_ST_WindLeaf1Ripple",  "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
        "_ST_WindLeaf2Tumble",  "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple"};
    const Vector4f zero(0, 0, 0, 0);
    sheet.Clear(true);
    if (reduced)
    {
        sheet.ReservePropertyCount(4);
        sheet.SetFloat(kWindEnabled, 0.0f);
        // These are positions in kVectorNames, so reordering that table changes which vectors the
        // reduced sheet gets. With the float they make up the 4 reserved properties.
        for (int i : {0, 1, 6})
            sheet.SetVector(FastPropertyName(kVectorNames[i]), zero);
        return;
    }
    // One float and the 15 vectors of the table; a new name there needs a larger count here.
    sheet.ReservePropertyCount(16);
    sheet.SetFloat(kWindEnabled, 0.0f);
    for (const char* name : kVectorNames)
        sheet.SetVector(FastPropertyName(name), zero);
}
