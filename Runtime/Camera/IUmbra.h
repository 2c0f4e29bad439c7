#pragma once
// The occlusion-culling module, reached through GetIUmbra(). Nothing in the
// player registers one; every caller asks only when it is registered and a
// tome is in use. Its objects (tome, visibilities, buffers) are opaque here.
// The culling calls run on job workers and must be safe to call concurrently.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>

struct AABB;
struct IndexList;
struct CullingOutput;
struct SceneCullingParameters;
struct BlockRange;
struct LocalLightCullJobData;
namespace Umbra { class Tome; }

class IUmbra
{
public:
    virtual ~IUmbra() = default;
    // Static objects the tome describes.
    virtual int GetObjectCount(const Umbra::Tome* tome) = 0;
    // A visibility that writes its visible objects into indices (null: storage of its own).
    virtual void* CreateVisibility(const Umbra::Tome* tome, int* indices, MemLabelId label) = 0;
    virtual void DestroyVisibility(void* visibility) = 0;
    virtual void* GetOcclusionBuffer(void* visibility) = 0;
    // Non-zero when the query failed.
    virtual uint8_t QueryPortalVisibility(const SceneCullingParameters& parameters, uint32_t queryFlags, int jobIndex,
                                          int jobCount, void* visibility) = 0;
    // Combines the per-job visibilities into the output's first visible list.
    virtual void MergeVisibilities(void* const* visibilities, int count, CullingOutput& output, const Umbra::Tome* tome) = 0;
    // Removes occluded entries of the list in place, keeping order.
    virtual void OcclusionCullIndexList(IndexList& list, const AABB* bounds, const void* occlusionBuffer) = 0;
    // Sets or clears `bit` in states[i] for each sphere of the range by its visibility.
    virtual void CullSpheres(const float* spheres, const void* occlusionBuffer, const BlockRange& range, uint8_t* states,
                             uint8_t bit, int flags) = 0;

    // The calls below have defaults for a module without them.
    // The index into the occlusion data's renderer table of object i.
    virtual int GetUserIndex(const Umbra::Tome*, int objectIndex) { return objectIndex; }
    // Per-tome data the renderer scene keeps and frees with the culling label; null: none.
    virtual void* CreateRuntimeData(const Umbra::Tome*) { return nullptr; }
    // May shorten the visible light slots of the range; by default every light stays.
    virtual void CullLocalLights(LocalLightCullJobData&, const BlockRange&) {}
    // Shadow-caster cullers of the shadow half; null: casters are culled without occlusion.
    virtual void* CreateShadowCuller(const Umbra::Tome*, MemLabelId) { return nullptr; }
    virtual void DestroyShadowCuller(void*) {}
};

