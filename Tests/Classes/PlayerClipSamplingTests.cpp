// The whole player on the built data folder, for clip sampling: a clip made
// in a running frame is sampled after every frame at the engine's time into
// a bound value array; the values follow the clip's cubics and samples, and
// the streamed cursor only ever moves forward as the time does. The values
// then drive a two-bone skeleton pose (bone 1 unmapped keeps its default).
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipBindings.h"
#include "Runtime/jorvel/human/SkeletonValues.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace playerscene;
using namespace jorvel;
using namespace jorvel::animation;

namespace
{
// x, y, z of a position: streamed, keyed at 0 and 0.25 s; a float: dense,
// 10 frames a second rising by 1 per frame; an integer: constant.
float ExpectedX(float t)
{
    return t < 0.25f ? 2.0f * t : 0.5f + (t - 0.25f) * (t - 0.25f);
}

class ClipController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 2)
            Build();
        if (frame < 2 || frame > 62)
            return;
        const float t = float(GetTimeManager().GetCurTime() - m_Start);
        ClipInput input;
        input.m_Time = t;
        EvaluateClip(m_Blob.clip(), input, *m_Memory, *m_Output);
        ValuesFromClip<false>(*m_Defaults, *m_Output, m_Bindings, 4, *m_Values, *m_Mask, false, nullptr);
        const math::float4 p = m_Values->m_PositionValues.Get()[0];
        const float x = ExpectedX(t);
        m_Within = m_Within && std::fabs(p.x - x) < 1e-5f && std::fabs(p.y + x) < 1e-5f && p.z == 3.0f &&
                   std::fabs(m_Values->m_FloatValues.Get()[0] - 10.0f * t) < 1e-3f;
        SkeletonPoseFromValue(m_Skeleton, m_DefaultPose, *m_Values, m_Map, m_Pose, nullptr, 0);
        const math::trsX* bones = m_Pose->m_X.Get();
        m_Within = m_Within && bones[0].t.x == p.x && bones[0].t.y == p.y && bones[0].t.z == p.z && bones[0].q.w == 1.0f &&
                   bones[1].t.y == 4.0f;
        const uint32_t cursor = m_Memory->m_StreamedClipCache.m_ReadByteOffset;
        m_Forward = m_Forward && cursor >= m_Cursor;
        m_Cursor = cursor;
        ++m_Sampled;
        if (frame == 62)
            std::fprintf(stderr, "sampled=%d time=%.3f within=%d forward=%d cursor=%u int=%d\n", m_Sampled, t, m_Within ? 1 : 0,
                         m_Forward ? 1 : 0, cursor, m_Values->m_IntValues.Get()[0]);
    }

private:
    void Build()
    {
        m_Start = GetTimeManager().GetCurTime();
        jorvel_test::ClipBuilder b;
        b.streamedCurves = 3;
        b.Frame(0.0f, {{0, 0, 0, 2.0f, 0}, {1, 0, 0, -2.0f, 0}, {2, 0, 0, 0, 3.0f}});
        b.Frame(0.25f, {{0, 0, 1.0f, 0, 0.5f}, {1, 0, -1.0f, 0, -0.5f}});
        b.Frame(100.0f, {{0, 0, 0, 0, 0}});
        b.denseFrames = 21;
        b.denseCurves = 1;
        b.denseRate = 10.0f;
        for (int i = 0; i < 21; ++i)
            b.denseSamples.push_back(float(i));
        b.constants = {7.0f};
        m_Blob = b.Build();
        m_Memory = CreateClipMemory(m_Blob.clip(), 5, m_Allocator);
        m_Output = CreateClipOutput(m_Blob.clip(), m_Allocator);
        m_Constant = CreateValueArrayConstant(kPositionType, 3, m_Allocator);
        m_Constant->m_ValueArray.Get()[1] = {1, kFloatType, 0};
        m_Constant->m_ValueArray.Get()[2] = {2, kInt32Type, 0};
        m_Defaults = CreateValueArray(*m_Constant, m_Allocator);
        m_Values = CreateValueArray(*m_Constant, m_Allocator);
        m_Mask = CreateValueArrayMask(*m_Constant, m_Allocator);
        m_Bindings.m_PositionCount = 1;
        m_Bindings.m_PositionIndex.Set(&m_Curves[0]);
        m_Bindings.m_FloatCount = 1;
        m_Bindings.m_FloatIndex.Set(&m_Curves[1]);
        m_Bindings.m_IntCount = 1;
        m_Bindings.m_IntIndex.Set(&m_Curves[2]);
        m_Skeleton = skeleton::CreateSkeleton(2, 0, m_Allocator);
        m_Skeleton->m_Node.Get()[1].m_ParentId = 0;
        m_DefaultPose = skeleton::CreateSkeletonPose<math::trsX>(m_Skeleton, m_Allocator);
        m_DefaultPose->m_X.Get()[1].t = math::float4(0.0f, 4.0f, 0.0f, 0.0f);
        m_Pose = skeleton::CreateSkeletonPose<math::trsX>(m_Skeleton, m_Allocator);
        m_Map[0].m_TIndex = 0;
    }

    JorvelAllocator m_Allocator{kMemAnimation};
    jorvel_test::ClipBlob m_Blob;
    ClipMemory* m_Memory = nullptr;
    ClipOutput* m_Output = nullptr;
    ValueArrayConstant* m_Constant = nullptr;
    ValueArray* m_Defaults = nullptr;
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    ClipBindings m_Bindings;
    int16_t m_Curves[3] = {0, 3, 4};
    skeleton::Skeleton* m_Skeleton = nullptr;
    skeleton::SkeletonPose* m_DefaultPose = nullptr;
    skeleton::SkeletonPose* m_Pose = nullptr;
    SkeletonTQSMap m_Map[2];
    double m_Start = 0.0;
    uint32_t m_Cursor = 0;
    int m_Sampled = 0;
    bool m_Within = true;
    bool m_Forward = true;
};

int RunOnHeadlessClock()
{
    UseHeadlessClock(false);
    shellprocesstest::PrepareProcess();
    // After the shell's system info, which installs the real clock, as the entry does.
    SetTimeSinceStartupFunction(&ClockSeconds);
    return shellprocesstest::RunApplication(*new ClipController(), 64);
}

// Frames 2 to 62 sample at 0 to 1 s: the position crosses its second key,
// the dense float climbs its frames, the cursor stops before the last frame.
TEST(PlayerClipSamplingDeathTest, ClipSampledEveryFrameFollowsItsCurvesAtTheEngineTime)
{
    EXPECT_EXIT(std::exit(RunOnHeadlessClock()), ::testing::ExitedWithCode(0),
                "sampled=61 time=1.000 within=1 forward=1 cursor=116 int=7\n");
}
} // namespace
