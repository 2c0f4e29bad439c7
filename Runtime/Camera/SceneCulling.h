#pragma once
// Culling of the renderer lists into visible index lists: the per-node
// tests, the in-place filters and the job-parallel cull. The filters are
// pure and safe on any thread; the scheduling calls are main thread only.

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Jobs/JobFence.h"

// Cheap tests, in order: layer in the culling mask, a shared scene bit, a
// renderer, no pending removal, an active LOD level.
bool IsNodeVisibleFast(const SceneNode& node, const CullingParameters& parameters);
// Per-layer cull distances (spherical, planar or none).
bool IsNodeVisibleSlow(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters);
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters);

// Appends node indices begin..end-1 that are not shadows-only and pass the fast tests.
void ProcessCameraIndexListIsNodeVisibleStep1(const SceneCullingParameters& parameters, const SceneNode* nodes, int begin,
                                              int end, IndexList& output);
void ProcessIndexListIsNodeVisibleStep2(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                                        IndexList& list);
void ProcessCameraIndexListIsNodeVisibleInOut(const CullingParameters& parameters, const SceneNode* nodes,
                                              const AABB* bounds, IndexList& list);
// The same without the shadows-only test: what shadow culling keeps.
void ProcessShadowsIndexListIsNodeVisibleInOut(const CullingParameters& parameters, const SceneNode* nodes,
                                               const AABB* bounds, IndexList& list);
// Moves entries that are no dynamic occludees to the end of skipList.
void ProcessSkipOcclusionIndexList(const SceneNode* nodes, IndexList& list, IndexList& skipList);
void MergeSkipCullingList(IndexList& list, const IndexList& skipList);
// Keeps entries whose box is inside all culling planes (up to 12).
void CullObjectsWithoutUmbra(const CullingParameters& parameters, const AABB* bounds, IndexList& list);
void CullDynamicObjectsUmbra(const AABB* bounds, const void* occlusionBuffer, IndexList& list);

// Culls the five renderer lists of the parameters into the output's visible
// lists with jobs scheduled on `fence` after `dependsOn`; at least 256
// indices per job, at most 16 jobs per list.
void CullDynamicScene(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& parameters,
                      CullingOutput& output);
// The portal query of the static list through the occlusion module; a failed
// query switches occlusion off for this cull.
void CullStaticSceneWithUmbra(JobFence& fence, const SceneCullingParameters& parameters, CullingOutput& output);

constexpr int kMinimumNodesPerCullingJob = 256;
constexpr int kMaxCullingJobsPerList = 16;
