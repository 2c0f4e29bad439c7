/*
 * Tests the recording and playing back of avatar frames, and the calculation of skin matrices from
 * an animated pose. The playback tests write a number into one avatar memory before each
 * recording, then read it back from the frame that is played, which shows the frame chosen and its
 * time. The skinning tests fill an animator's avatar data by hand, run a task on it, and compare
 * the matrices with identity, with a reference calculation or with a directly built transform.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/CalculateSkinMatricesTask.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/Math/Simd/affineX.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"
#include "Tests/Runtime/Animation/AnimatorRootMotionTestAccess.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <sstream>

using namespace animatortests;

namespace
{
const char kNoCapacity[] = "Could not record Animator. Frame allocation has failed.";

// Avatar memories told apart by their root's x; the recorder copies them.
class AvatarPlaybackTest : public ::testing::Test
{
protected:
    ~AvatarPlaybackTest() override { jorvel::animation::DestroyAvatarMemory(m_Memory, m_Allocator); }

    // Records frames first to last, both included. The same m_Memory is overwritten each time, so
    // a recorder that kept the pointer would show the last number in every frame. No controller
    // memory is passed, which is why Play expects a null one back.
    void RecordNumbered(AvatarPlayback& playback, int first, int last, float delta)
    {
        for (int n = first; n <= last; ++n)
        {
            m_Memory->m_AvatarX.t = math::float4(float(n), 0.0f, 0.0f, 0.0f);
            playback.RecordFrame(delta, m_Memory, nullptr);
        }
    }

    // The number of the frame played at the time, and its time; -1 when
    // nothing was handed out.
    static std::pair<int, float> Play(AvatarPlayback& playback, float time)
    {
        // Starting from null makes a play that hands out nothing visible, since PlayFrame then
        // leaves its arguments as they were.
        jorvel::animation::AvatarMemory* memory = nullptr;
        jorvel::animation::ControllerMemory* controller = nullptr;
        const float frameTime = playback.PlayFrame(time, memory, controller);
        EXPECT_EQ(nullptr, controller);
        return {memory != nullptr ? int(memory->m_AvatarX.t.x) : -1, frameTime};
    }

    // Must be declared before m_Memory, whose initialiser uses it: members are initialised in
    // declaration order.
    JorvelAllocator m_Allocator{kMemTempAlloc};
    jorvel::animation::AvatarMemory* m_Memory = jorvel::animation::CreateAvatarMemory(m_Allocator);
};

TEST_F(AvatarPlaybackTest, ARingOfThreeRecordingFiveKeepsFramesThreeToFive)
{
    AvatarPlayback playback(kMemTempAlloc);
    playback.SetFrameCapacity(3);
    // The ring's slots exist as soon as the capacity is set, before anything is recorded.
    ASSERT_EQ(3u, playback.GetFrames().size());
    // Frame n is recorded at (n - 1) * 0.25.
    RecordNumbered(playback, 1, 5, 0.25f);

    // Frames 1, 2 and 3 fill slots 0, 1 and 2; frame 4 then replaces 1 in slot 0, and frame 5
    // replaces 2 in slot 1. The oldest frame left is 3 in slot 2, the newest is 5 in slot 1, at 4
    // * 0.25 = 1.0. Multiples of 0.25 are exact in a float, so the times can be compared exactly.
    EXPECT_EQ(2, playback.GetStartIndex());
    EXPECT_EQ(1, playback.GetStopIndex());
    EXPECT_EQ(1, playback.GetCursorIndex());
    EXPECT_EQ(1.0f, playback.StopTime());

    struct Case
    {
        float time;
        int frame;
        float frameTime;
    };
    // A time between two frames gives the earlier one, not the nearer one: 0.7 plays frame 3 at
    // 0.5, although frame 4 at 0.75 is closer.
    const Case cases[] = {
        // Before the oldest kept frame: the oldest.
        {0.0f, 3, 0.5f},
        {0.5f, 3, 0.5f},
        {0.7f, 3, 0.5f},
        {0.75f, 4, 0.75f},
        {0.9f, 4, 0.75f},
        // At and beyond the newest: the newest.
        {1.0f, 5, 1.0f},
        {60.0f, 5, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "time " << c.time);
        // Playing also moves the cursor to the frame played. The cases share one playback, so each
        // starts from the cursor the case before it left.
        const std::pair<int, float> played = Play(playback, c.time);
        EXPECT_EQ(c.frame, played.first);
        EXPECT_EQ(c.frameTime, played.second);
        EXPECT_EQ(c.frameTime, playback.CursorTime());
    }
    // The source memory was copied, not kept.
    EXPECT_EQ(5.0f, m_Memory->m_AvatarX.t.x);
    for (const AvatarFrame& frame : playback.GetFrames())
        EXPECT_NE(static_cast<void*>(m_Memory), static_cast<void*>(frame.m_AvatarMemory));
}

TEST_F(AvatarPlaybackTest, AnUnboundedListKeepsEveryFrameAndRecordsOnFromThePlayedOne)
{
    AvatarPlayback playback(kMemTempAlloc);
    // Zero means no limit: the list grows with each recorded frame.
    playback.SetFrameCapacity(0);
    RecordNumbered(playback, 1, 4, 0.5f);
    ASSERT_EQ(4u, playback.GetFrames().size());
    // The frames lie at 0, 0.5, 1.0 and 1.5. A time before the first is held to the first, and 1.2
    // falls back to frame 3 at 1.0.
    EXPECT_EQ(std::make_pair(1, 0.0f), Play(playback, -1.0f));
    EXPECT_EQ(std::make_pair(3, 1.0f), Play(playback, 1.2f));
    // Playing frame 3 moved only the cursor; the end of the recording is still frame 4's time.
    EXPECT_EQ(1.5f, playback.StopTime());
    // The next frame follows the current one, in time and in the list: the
    // frame after it, now out of reach, goes (it used to stay, and the new
    // frame was appended after it while the cursor pointed at the old one).
    RecordNumbered(playback, 9, 9, 0.1f);
    // Frame 4 is dropped and frame 9 added, so the count stays at four: 1, 2, 3 and 9. The new
    // time is the cursor's 1.0 plus 0.1, which a float can't hold exactly, hence the looser
    // comparisons.
    EXPECT_EQ(4u, playback.GetFrames().size());
    EXPECT_FLOAT_EQ(1.1f, playback.CursorTime());
    EXPECT_FLOAT_EQ(1.1f, playback.StopTime());
    const std::pair<int, float> newest = Play(playback, 99.0f);
    EXPECT_EQ(9, newest.first);
    EXPECT_FLOAT_EQ(1.1f, newest.second);
}

TEST_F(AvatarPlaybackTest, RecordingBeforeTheCapacityIsSetOnlyLogs)
{
    AvatarPlayback playback(kMemTempAlloc);
    LogCapture log;
    RecordNumbered(playback, 1, 1, 0.5f);
    EXPECT_EQ(1u, log.Count(kNoCapacity));
    EXPECT_TRUE(playback.GetFrames().empty());
    // With no frame recorded, -1 stands for "none" in the index and in both times.
    EXPECT_EQ(-1, playback.GetCursorIndex());
    EXPECT_EQ(-1.0f, playback.CursorTime());
    EXPECT_EQ(-1.0f, playback.StopTime());

    // A non-null memory goes in here, to show that a play without frames leaves the caller's
    // pointer alone instead of setting it to null.
    jorvel::animation::AvatarMemory* memory = m_Memory;
    jorvel::animation::ControllerMemory* controller = nullptr;
    EXPECT_EQ(0.0f, playback.PlayFrame(1.0f, memory, controller));
    EXPECT_EQ(m_Memory, memory);
}

// Clear used to keep the indices of the frames it freed, so the next play
// read a freed or missing frame.
TEST_F(AvatarPlaybackTest, ClearForgetsTheFramesItFrees)
{
    // Four frames overrun a capacity of 3, so Clear is also tried on a ring that has wrapped,
    // besides the unlimited list.
    for (int32_t capacity : {0, 3})
    {
        SCOPED_TRACE(testing::Message() << "capacity " << capacity);
        AvatarPlayback playback(kMemTempAlloc);
        playback.SetFrameCapacity(capacity);
        RecordNumbered(playback, 1, 4, 0.5f);
        playback.Clear();
        EXPECT_EQ(std::make_pair(-1, 0.0f), Play(playback, 1.0f));
        EXPECT_EQ(-1.0f, playback.CursorTime());
        // The capacity outlives Clear, so recording goes on without setting it again. Time starts
        // over as well: frame 7 is at 0 and frame 8 at 0.5.
        RecordNumbered(playback, 7, 8, 0.5f);
        EXPECT_EQ(std::make_pair(7, 0.0f), Play(playback, 0.2f));
        EXPECT_EQ(std::make_pair(8, 0.5f), Play(playback, 9.0f));
    }
}

// ---------------------------------------------------------------------------
// Skin matrices

typedef AnimatorRootMotionTestAccess Access;

class SkinMatricesTest : public AnimatorTest
{
protected:
    ~SkinMatricesTest() override
    {
        // The animators go first, before the skeleton their avatar constant was built from. A test
        // without a pose gets here with m_Skeleton still null, so DestroySkeleton has to accept
        // null.
        for (GameObject* go : m_Roots)
            DestroyObjectHighLevel(go);
        jorvel::skeleton::DestroySkeleton(m_Skeleton, m_Allocator);
        if (m_Mesh != nullptr)
            m_Mesh->Release();
    }

    Animator& NewAnimatorWithoutPose()
    {
        Animator& animator = NewAnimator("skinned");
        m_Roots.push_back(&animator.GetGameObject());
        return animator;
    }

    // A root with two children, their global pose given as the second pass
    // leaves it.
    Animator& NewAnimatorWithPose(const math::trsX (&nodes)[3])
    {
        Animator& animator = NewAnimatorWithoutPose();
        m_Skeleton = jorvel::skeleton::CreateSkeleton(3, 0, m_Allocator);
        for (uint32_t i = 0; i < 3; ++i)
        {
            // Node 0 is the root, marked by parent -1; nodes 1 and 2 hang directly from it.
            m_Skeleton->m_Node[i].m_ParentId = i == 0 ? -1 : 0;
            m_Skeleton->m_ID[i] = 100 + i;
        }
        // The constant, memory and output are created with the set's own allocator, and the set is
        // marked as the constant's owner. Only the skeleton belongs to the fixture.
        Animator::AvatarDataSet& set = Access::AvatarSet(animator);
        set.Reset();
        set.m_AvatarConstant =
            jorvel::animation::CreateAvatarConstant(m_Skeleton, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), set.m_Allocator);
        set.m_OwnsAvatarConstant = true;
        set.m_AvatarMemory = jorvel::animation::CreateAvatarMemory(set.m_Allocator);
        set.m_AvatarOutput = jorvel::animation::CreateAvatarOutput(set.m_AvatarConstant, false, false, set.m_Allocator);
        jorvel::animation::AvatarOutput& output = *set.m_AvatarOutput;
        // GoogleTest allows ASSERT only in functions that return void, so this one has to use
        // EXPECT.
        EXPECT_NE(nullptr, output.m_SkeletonPoseOutput);
        EXPECT_NE(nullptr, output.m_SkeletonPoseGlobalOutput);
        // The root's global rotation is read from the local pose.
        output.m_SkeletonPoseOutput->m_X[0] = nodes[0];
        // Each transform is converted on its own, without multiplying by the parent's, because the
        // nodes are given as global poses already.
        for (uint32_t i = 0; i < 3; ++i)
            output.m_SkeletonPoseGlobalOutput->m_X[i] = math::affineFromTRS(nodes[i]);
        set.m_AvatarMemory->m_SkeletonPoseOutputReady = 1;
        return animator;
    }

    SharedMeshData& NewMesh()
    {
        m_Mesh = CreateSharedMeshData(kMemTempAlloc);
        return *m_Mesh;
    }

    // The task keeps raw pointers to bones and out, so both arrays must live until the calculation
    // is done. The tests neither free a task nor touch it after DoCalculateAnimatorSkinMatrices;
    // treat the pointer as given up at that call.
    static CalculateSkinMatricesTask* NewTask(Animator& animator, const uint16_t* bones, int32_t count, Matrix4x4f* out)
    {
        CalculateSkinMatricesTask* task = VORLA_NEW(CalculateSkinMatricesTask, kMemAnimation)();
        task->animator = &animator;
        task->bones = bones;
        task->rootBone = 0;
        task->outMatrices = out;
        task->boneCount = count;
        return task;
    }

    // 42 is neither 0 nor 1, so an element that was never written can't pass for part of an
    // identity matrix.
    static Matrix4x4f Garbage()
    {
        Matrix4x4f m;
        for (float& v : m.m_Data)
            v = 42.0f;
        return m;
    }

    JorvelAllocator m_Allocator{kMemTempAlloc};
    jorvel::skeleton::Skeleton* m_Skeleton = nullptr;
    SharedMeshData* m_Mesh = nullptr;
    std::vector<GameObject*> m_Roots;
};

TEST_F(SkinMatricesTest, NoPoseLogsAndGivesIdentityMatricesAndReleasesTheMesh)
{
    Animator& animator = NewAnimatorWithoutPose();
    SharedMeshData& mesh = NewMesh();
    // The new mesh has one reference and this makes two; releaseSharedMeshData lets the task drop
    // one, which leaves the one the destructor releases.
    mesh.AddRef();
    alignas(16) Matrix4x4f out[3] = {Garbage(), Garbage(), Garbage()};
    const uint16_t bones[3] = {0, 1, 2};
    CalculateSkinMatricesTask* task = NewTask(animator, bones, 3, out);
    task->sharedMeshData = &mesh;
    task->releaseSharedMeshData = true;

    LogCapture log;
    DoCalculateAnimatorSkinMatrices(task);
    EXPECT_EQ(1u, log.Count("no animated pose. thread failure."));
    for (const Matrix4x4f& m : out)
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(Matrix4x4f::identity.m_Data[k], m.m_Data[k]) << k;
    // The task's reference went; the test's own stays.
    EXPECT_EQ(1, mesh.GetRefCount());
}

TEST_F(SkinMatricesTest, BonesAreRelativeToTheRootBoneTimesTheirBindPoses)
{
    // With this value (0, 0, h, h) is a unit quaternion, a turn of 90 degrees about z.
    const float h = std::sqrt(0.5f);
    // The root has unit scale, the first child a uniform scale of 2 and the second a different
    // scale on each axis, so both kinds of scaling are covered.
    const math::trsX nodes[3] = {
        math::trsX(math::float4(1.0f, 2.0f, 3.0f, 0.0f), math::float4(0.0f, 0.0f, h, h), math::float4(1.0f)),
        math::trsX(math::float4(-0.5f, 4.0f, 0.25f, 0.0f), math::normalize(math::float4(0.3f, -0.2f, 0.1f, 0.9f)), math::float4(2.0f, 2.0f, 2.0f, 1.0f)),
        math::trsX(math::float4(0.0f, -1.0f, 2.0f, 0.0f), math::normalize(math::float4(-0.6f, 0.1f, 0.4f, 0.5f)), math::float4(1.0f, 0.5f, 1.5f, 1.0f)),
    };
    Animator& animator = NewAnimatorWithPose(nodes);
    SharedMeshData& mesh = NewMesh();
    const Vector3f bindT[2] = {Vector3f(0.1f, 0.2f, 0.3f), Vector3f(-1.0f, 0.0f, 0.5f)};
    const Quaternionf bindQ[2] = {Normalize(Quaternionf(0.2f, 0.3f, -0.1f, 0.9f)), Normalize(Quaternionf(0.0f, 0.7f, 0.0f, 0.7f))};
    // Bind poses are paired with the task's bone list by position, not by node: entry 0 belongs to
    // bones[0], which is node 1.
    for (int b = 0; b < 2; ++b)
    {
        Matrix4x4f bind;
        bind.SetTR(bindT[b], bindQ[b]);
        mesh.m_Bindposes.push_back(bind);
    }

    std::ostringstream command;
    // Nine significant digits carry a float through text without changing it.
    command.precision(9);
    command << "skin";
    auto put = [&](const math::float4& v, int n) {
        for (int k = 0; k < n; ++k)
            command << " " << v[k];
    };
    // The root is sent without its scale, which is 1. That gives 7 numbers for the root and 17 for
    // each bone, 41 in all, in the order the reference reads them.
    put(nodes[0].t, 3);
    put(nodes[0].q, 4);
    for (int b = 0; b < 2; ++b)
    {
        put(nodes[b + 1].t, 3);
        put(nodes[b + 1].q, 4);
        put(nodes[b + 1].s, 3);
        command << " " << bindT[b].x << " " << bindT[b].y << " " << bindT[b].z << " " << bindQ[b].x << " " << bindQ[b].y << " " << bindQ[b].z
                << " " << bindQ[b].w;
    }
    command << "\n";
    const std::vector<std::vector<double>> ref = RunRootMotionReference(command.str());
    ASSERT_EQ(1u, ref.size());
    // Two matrices of 16 elements in one row; the one for bone b starts at 16 * b.
    ASSERT_EQ(32u, ref[0].size());

    const uint16_t bones[2] = {1, 2};
    alignas(16) Matrix4x4f out[2] = {Garbage(), Garbage()};
    CalculateSkinMatricesTask* relative = NewTask(animator, bones, 2, out);
    relative->sharedMeshData = &mesh;
    LogCapture log;
    DoCalculateAnimatorSkinMatrices(relative);
    EXPECT_EQ("", log.Text());
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(ref[0][16 * b + k], out[b].m_Data[k], 1e-5) << "bone " << b << " element " << k;

    // Global matrices are the nodes' poses as they are.
    alignas(16) Matrix4x4f global[1] = {Garbage()};
    const uint16_t one[1] = {2};
    CalculateSkinMatricesTask* task = NewTask(animator, one, 1, global);
    // In this mode neither the root bone nor a bind pose enters the result, so the expected matrix
    // is built from node 2 alone.
    task->outputGlobalMatrices = true;
    task->sharedMeshData = &mesh;
    DoCalculateAnimatorSkinMatrices(task);
    Matrix4x4f expected;
    expected.SetTRS(Vector3f(0.0f, -1.0f, 2.0f), Quaternionf(nodes[2].q.x, nodes[2].q.y, nodes[2].q.z, nodes[2].q.w), Vector3f(1.0f, 0.5f, 1.5f));
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(expected.m_Data[k], global[0].m_Data[k], 1e-5) << k;

    // Misaligned output is reported, and still filled.
    alignas(16) float raw[20] = {};
    // raw is aligned to 16 bytes, so one float further on is 4 bytes off. Its 20 floats leave room
    // for the 16 that are written from index 1.
    Matrix4x4f* shifted = reinterpret_cast<Matrix4x4f*>(raw + 1);
    CalculateSkinMatricesTask* misaligned = NewTask(animator, one, 1, shifted);
    misaligned->outputGlobalMatrices = true;
    LogCapture alignment;
    DoCalculateAnimatorSkinMatrices(misaligned);
    EXPECT_EQ(1u, alignment.Count("Skin matrices must be 16-byte aligned"));
    EXPECT_NEAR(expected.m_Data[12], raw[1 + 12], 1e-5);

    // No bones: nothing is written.
    alignas(16) Matrix4x4f untouched[1] = {Garbage()};
    DoCalculateAnimatorSkinMatrices(NewTask(animator, one, 0, untouched));
    EXPECT_EQ(42.0f, untouched[0].m_Data[0]);
    // None of the tasks in this test asked for the mesh to be released, so the count is still the
    // one it was created with.
    EXPECT_EQ(1, mesh.GetRefCount());
}
} // namespace
