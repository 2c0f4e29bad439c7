// The whole-skeleton global pass over 128 nodes beside Eigen's affine
// products down the same tree.
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Times turning local node transforms into global ones, once through SkeletonPoseComputeGlobal and
// once through a plain Eigen loop. Both sides take their tree from ParentOf and their transforms
// from LocalOf, so they do matching work. Setup stays outside the timed loops, which recompute the
// same global pose from unchanged locals.
constexpr uint32_t kNodes = 128;

// A bushy tree: node i hangs under one of the nodes before it.
int32_t ParentOf(uint32_t i) { return i == 0 ? -1 : int32_t((i * 7 + 3) % i); }

math::trsX LocalOf(uint32_t i)
{
    float a = 0.1f * float(i);
    // The unnormalised w is 1, so the length is at least 1 and normalising never divides by zero.
    math::float4 q = math::normalize(math::float4(std::sin(a), std::cos(a * 0.7f), 0.3f, 1.0f));
    return math::trsX(math::float4(0.1f * (i % 5), 0.2f, -0.05f * (i % 3), 0.0f), q, math::float4(1.01f, 1.01f, 1.01f, 1.0f));
}

void BM_SkeletonPoseComputeGlobal_128(benchmark::State& state)
{
    JorvelAllocator allocator(kMemTempAlloc);
    jorvel::skeleton::Skeleton* skeleton = jorvel::skeleton::CreateSkeleton(kNodes, 0, allocator);
    jorvel::skeleton::SkeletonPose* local = jorvel::skeleton::CreateSkeletonPose<math::trsX>(skeleton, allocator);
    jorvel::skeleton::SkeletonPose* global = jorvel::skeleton::CreateSkeletonPose<math::trsX>(skeleton, allocator);
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        skeleton->m_Node[i].m_ParentId = ParentOf(i);
        local->m_X[i] = LocalOf(i);
    }
    for (auto _ : state)
    {
        jorvel::skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
        // Marking the last node as used and clobbering memory keeps the compiler from dropping the
        // pass.
        benchmark::DoNotOptimize(global->m_X[kNodes - 1]);
        benchmark::ClobberMemory();
    }
    jorvel::skeleton::DestroySkeletonPose(local, allocator);
    jorvel::skeleton::DestroySkeletonPose(global, allocator);
    jorvel::skeleton::DestroySkeleton(skeleton, allocator);
}
BENCHMARK(BM_SkeletonPoseComputeGlobal_128);

void BM_EigenAffineChain_128(benchmark::State& state)
{
    std::vector<int32_t> parents(kNodes);
    std::vector<Eigen::Affine3f, Eigen::aligned_allocator<Eigen::Affine3f>> local(kNodes), global(kNodes);
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        parents[i] = ParentOf(i);
        math::trsX x = LocalOf(i);
        // Eigen's quaternion constructor takes w first. The product scales, then rotates, then
        // translates.
        local[i] = Eigen::Translation3f(x.t.x, x.t.y, x.t.z) * Eigen::Quaternionf(x.q.w, x.q.x, x.q.y, x.q.z) * Eigen::Scaling(x.s.x, x.s.y, x.s.z);
    }
    for (auto _ : state)
    {
        // The root's parent is -1, no valid index, so it is copied here and the loop starts at 1.
        // Ascending order works because parents have smaller indices: node 10 gets 73 % 10 = 3,
        // already computed.
        global[0] = local[0];
        for (uint32_t i = 1; i < kNodes; ++i)
            global[i] = global[parents[i]] * local[i];
        benchmark::DoNotOptimize(global[kNodes - 1]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EigenAffineChain_128);
} // namespace
