#pragma once
// Feeds the scene's wind into the vegetation kit's wind simulators once per
// frame (the PreUpdate wind step) and knows the no-wind values of the wind
// shader properties. Made at runtime start-up. Main thread only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

class MemoryPool;
class ShaderPropertySheet;
class SpeedTreeWind;

// The runtime start-up pair (order 1): the local-wind pool, the manager, the
// PreUpdate wind step and the no-wind hashes.
void InitializeSpeedTreeWindManager(void*);
void CleanupSpeedTreeWindManager(void*);

struct SpeedTreeLocalWind
{
    AABB bounds;
    SpeedTreeWind* wind;
    uint8_t updateRequested;
};

class SpeedTreeWindManager
{
public:
    struct SpeedTreeGlobalWind
    {
        SpeedTreeWind* wind;
        uint8_t updateRequested;
    };

    SpeedTreeWindManager();

    // Null before start-up and after clean-up.
    static SpeedTreeWindManager* GetInstancePtr();
    // The pool local winds come from ("SpeedTreeLocalWind", 1904-byte blocks).
    static MemoryPool* GetLocalWindPool();

    // Advances every simulator to the time: flagged ones take the scene's wind
    // first and lose their flag, the others advance without a change.
    void Update(float time);
    // The directional wind of the scene, computed at most once per update.
    Vector3f GetCachedGlobalWindVector();
    // Clears the sheet (keeping its memory) and fills it with the no-wind values.
    static void PrepareWindProperties(ShaderPropertySheet& sheet, bool reduced);
    // Hashes of the full (0) and reduced (1) no-wind sheets.
    static const uint32_t* GetEmptyWindPropertyHashes();

    dynamic_array<SpeedTreeGlobalWind>& GetGlobalWinds() { return m_GlobalWinds; }
    std::vector<SpeedTreeLocalWind*>& GetLocalWinds() { return m_LocalWinds; }
    float GetLastUpdateTime() const { return m_LastUpdateTime; }

private:
    dynamic_array<SpeedTreeGlobalWind> m_GlobalWinds;
    std::vector<SpeedTreeLocalWind*> m_LocalWinds;
    Vector3f m_CachedGlobalWind;
    float m_CachedUpdateTime;
    float m_LastUpdateTime;
    // The cache holds nothing until the first request.
    bool m_CacheValid;
};
