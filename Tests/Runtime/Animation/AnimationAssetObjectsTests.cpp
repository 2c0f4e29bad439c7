// Clips and avatars as engine objects: known to the type system under their
// class IDs but never produced from stored data, and what they carry; and a
// controller and streamed curves built by the test assets, as the controller
// playable and the clip sampler run them.
#include "Runtime/Animation/AnimationAssetObjects.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace jorvel_test;

// Both classes are looked up by persistent ID and then offered to Object::Produce, which must
// return null. The second half creates instances through NewAnimationAsset instead and follows one
// through the instance ID table until it is destroyed.
TEST(AnimationAssetObjects, ClipAndAvatarAreNamedObjectsOfTheirClassIDsThatStoredDataCannotProduce)
{
    // Runs before the lookups below, which expect to find both types by ID.
    EnsureAnimationAssetClasses();
    struct Case
    {
        int32_t id;
        const char* name;
    };
    for (const Case& c : {Case{74, "AnimationClip"}, Case{90, "Avatar"}})
    {
        const Vorla::Type* type = Vorla::Type::FindTypeByPersistentTypeID(c.id);
        // An ASSERT, because the lines after it dereference the type.
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_STREQ(type->GetName(), c.name);
        EXPECT_EQ(type->GetBaseClass(), TypeOf<NamedObject>()) << c.name;
        // Rules out abstractness as the reason why Produce returns null below.
        EXPECT_FALSE(type->IsAbstract()) << c.name;
        // What a loader would do with an object of this class in a file.
        EXPECT_EQ(Object::Produce(TypeOf<Object>(), type, 0, kMemAnimation, kCreateObjectDefault), nullptr) << c.name;
    }

    AssetPtr<AnimationClip> clip = NewAnimationAsset<AnimationClip>();
    AssetPtr<Avatar> avatar = NewAnimationAsset<Avatar>();
    EXPECT_NE(clip->GetInstanceID(), 0);
    EXPECT_NE(clip->GetInstanceID(), avatar->GetInstanceID());
    EXPECT_EQ(Object::IDToPointer(clip->GetInstanceID()), clip.get());
    EXPECT_TRUE(clip->Is<AnimationClip>());
    EXPECT_FALSE(clip->Is<Avatar>());
    EXPECT_TRUE(avatar->Is<NamedObject>());
    clip->SetName("Idle");
    EXPECT_STREQ(clip->GetName(), "Idle");
    // The ID is copied out first because the clip can no longer be asked after reset(). The lookup
    // that follows must find nothing, so a destroyed object may not stay registered under its ID.
    const int32_t id = clip->GetInstanceID();
    clip.reset();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST(AnimationAssetObjects, ClipEventsAreSortedByTimeKeepingTheOrderOfEqualTimes)
{
    AssetPtr<AnimationClip> clip = NewAnimationAsset<AnimationClip>();
    // "a" and "c" share time 0.5, with "a" given first. Sorting yields d (0.0), b (0.1), a, c; a
    // sort that is not stable could swap the last two.
    const AnimationEvent given[] = {MakeEvent(0.5f, "a"), MakeEvent(0.1f, "b"), MakeEvent(0.5f, "c"), MakeEvent(0.0f, "d")};
    clip->SetEvents(given, 4);
    std::vector<std::string> order;
    for (const AnimationEvent& event : clip->GetEvents())
        order.push_back(event.methodName.c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"d", "b", "a", "c"}));
    EXPECT_TRUE(clip->HasEvents());
    // A null array with count 0 is accepted and removes the events set before.
    clip->SetEvents(nullptr, 0);
    EXPECT_FALSE(clip->HasEvents());
}

TEST(AnimationAssetObjects, ClipLengthLoopAndRuntimeAssetFollowTheValidMuscleData)
{
    AssetPtr<AnimationClip> clip = NewAnimationAsset<AnimationClip>();
    // A new clip has no data and is not marked valid, so its length falls back to 0 and it does
    // not loop.
    EXPECT_EQ(clip->GetRuntimeAsset(), nullptr);
    EXPECT_FALSE(clip->IsJorvelDataValid());
    EXPECT_EQ(clip->GetLength(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());

    jorvel::animation::ClipMuscleConstant muscle;
    muscle.m_StartTime = 0.5f;
    muscle.m_StopTime = 2.5f;
    muscle.m_LoopTime = 1;
    clip->SetRuntimeAsset(&muscle);
    // The flag was false above and nobody set it since, so SetRuntimeAsset itself marks the data
    // valid. The same address comes back, meaning the clip refers to this local struct and does
    // not hold a copy.
    EXPECT_EQ(clip->GetRuntimeAsset(), &muscle);
    EXPECT_EQ(jorvel::animation::GetClipMuscleConstant(clip.get()), &muscle);
    // Stop minus start, 2.5 - 0.5, not the stop time alone. These values are exact in binary, so
    // plain equality works.
    EXPECT_EQ(clip->GetLength(), 2.0f);
    EXPECT_TRUE(clip->IsLooping());

    // Data not marked valid counts as none.
    clip->SetJorvelDataValid(false);
    EXPECT_EQ(clip->GetRuntimeAsset(), nullptr);
    EXPECT_EQ(jorvel::animation::GetClipMuscleConstant(clip.get()), nullptr);
    EXPECT_EQ(clip->GetLength(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    clip->SetJorvelDataValid(true);
    EXPECT_TRUE(clip->IsJorvelDataValid());
}

TEST(AnimationAssetObjects, AvatarTellsHumanoidsFromGenericCharactersAndReleasesItsUsers)
{
    TestAvatar generic({-1, 0, 1});
    std::unique_ptr<TestAvatar> humanoid = TestAvatar::Humanoid();
    EXPECT_TRUE(generic->IsValid());
    EXPECT_FALSE(generic->IsHuman());
    EXPECT_TRUE((*humanoid)->IsHuman());
    // An avatar that was given no data must answer the question too, with false.
    EXPECT_FALSE(NewAnimationAsset<Avatar>()->IsHuman());

    // Users join and leave; an avatar that goes away lets go of its users.
    AssetPtr<AnimationClip> user = NewAnimationAsset<AnimationClip>();
    UserListNode node(user.get());
    generic->GetUserList().AddUser(node);
    EXPECT_EQ(generic->GetUserList().size(), 1u);
    // Here the user's side leaves. The node is then free to join the humanoid's list, where the
    // avatar's side ends the link.
    node.Clear();
    EXPECT_EQ(generic->GetUserList().size(), 0u);
    (*humanoid)->GetUserList().AddUser(node);
    // Destroys the avatar while the node is still in its list. Without unlinking, the node would
    // keep pointing into a list that is gone.
    humanoid.reset();
    EXPECT_FALSE(node.IsInList());
}

namespace
{
// Supplies a one-layer controller over two clips, attached to a playable in a fresh graph for each
// test.
class BuiltController : public DirectorTest
{
protected:
    // Speed blends clips of 1 and 3 s at thresholds 0 and 1; Count and Flag
    // only carry defaults; Go leads from Walk to Still.
    static ControllerDesc Desc()
    {
        ControllerDesc desc;
        // Defaults are written as floats whatever the parameter type: 3.0f reads back as the
        // integer 3 and 1.0f as true.
        desc.parameters = {{"Speed", jorvel::kFloatType, 0.25f},
                           {"Count", jorvel::kInt32Type, 3.0f},
                           {"Flag", jorvel::kBoolType, 1.0f},
                           {"Go", jorvel::kTriggerType, 0.0f}};
        LayerDesc layer;
        StateDesc walk;
        walk.name = "Walk";
        walk.blendParameter = "Speed";
        // Each pair is a clip index and its threshold. The indices follow the clip list passed to
        // WrapController: 0 is m_Short, 1 is m_Long.
        walk.blend = {{0, 0.0f}, {1, 1.0f}};
        layer.states = {walk, ClipState("Still", 0)};
        TransitionDesc go;
        // from and to are positions in layer.states, so reordering the states means changing these
        // as well.
        go.from = 0;
        go.to = 1;
        go.conditions = {ConditionDesc{jorvel::statemachine::kConditionModeIf, "Go", 0.0f}};
        layer.transitions = {go};
        desc.layers = {layer};
        return desc;
    }

    void SetUp() override
    {
        m_Playable = MakeGraph()->ConstructPlayable<AnimatorControllerPlayable>();
        m_Playable->SetAnimatorController(m_Controller.get());
    }
    // The graph outlives the fixture's members.
    void TearDown() override { m_Playable->SetAnimatorController(nullptr); }

    TestClip m_Short = BuildPlainClip(1.0f, true);
    TestClip m_Long = BuildPlainClip(3.0f, true);
    TestController m_Records{Desc()};
    // Declared after the clips and records because its initializer uses them, and members are
    // initialized in declaration order. They are destroyed in reverse, so the controller goes
    // first.
    AssetPtr<AnimatorController> m_Controller = WrapController(m_Records, {m_Short.get(), m_Long.get()});
    AnimatorControllerPlayable* m_Playable = nullptr;
};
} // namespace

// A built controller as the controller playable runs it: the parameters
// start at their defaults, the blend tree weighs its clips by the parameter,
// and the trigger takes the transition to the state that plays one clip.
TEST_F(BuiltController, PlaysItsDefaultsBlendTreeAndTransition)
{
    ASSERT_TRUE(m_Playable->IsInitialized());
    float speed = 0.0f;
    int32_t count = 0;
    // The locals start opposite to the expected results, so a getter that reports success without
    // writing its output still fails the test.
    bool flag = false, go = true;
    EXPECT_EQ(m_Playable->GetFloat(NameKey("Speed"), speed), kParameterIsOk);
    EXPECT_EQ(m_Playable->GetInteger(NameKey("Count"), count), kParameterIsOk);
    EXPECT_EQ(m_Playable->GetBool(NameKey("Flag"), flag), kParameterIsOk);
    // A trigger is read through the bool getter.
    EXPECT_EQ(m_Playable->GetBool(NameKey("Go"), go), kParameterIsOk);
    EXPECT_EQ(speed, 0.25f);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(go);

    m_Playable->UpdateGraph(0.1f);
    AnimatorStateInfo info;
    ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(info.m_FullPath, StatePathKey("Base Layer", "Walk"));
    EXPECT_EQ(info.m_Name, NameKey("Walk"));
    // 0.75 of the 1-second clip and 0.25 of the 3-second one.
    EXPECT_FLOAT_EQ(info.m_Length, 0.75f * 1.0f + 0.25f * 3.0f);

    EXPECT_EQ(m_Playable->SetTrigger(NameKey("Go")), kParameterIsOk);
    // The trigger takes effect during an update. This single step must already make Still the
    // current state.
    m_Playable->UpdateGraph(0.1f);
    ASSERT_TRUE(m_Playable->GetAnimatorStateInfo(0, kCurrentState, info));
    EXPECT_EQ(info.m_FullPath, StatePathKey("Base Layer", "Still"));
    EXPECT_FLOAT_EQ(info.m_Length, 1.0f);
}

// Keys given as Hermite curves become streamed cubics that the clip sampler
// evaluates as SciPy's cubic Hermite spline does (held after the last key).
TEST(AnimationAssetBuilders, StreamedCurvesFollowScipysHermiteSplines)
{
    // Time, value and two slopes. Both slopes of a key are equal here because SciPy's spline takes
    // one derivative per knot.
    typedef ClipBuilder::HermiteKey Key;
    const std::vector<std::vector<Key>> curves = {
        {{0.0f, 0.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, {1.25f, -0.5f, 2.0f, 2.0f}},
        {{0.0f, 2.0f, 0.0f, 0.0f}, {1.0f, 3.0f, -1.0f, -1.0f}},
    };
    ClipBuilder builder;
    builder.StreamCurves(curves);
    ClipBlob blob = builder.Build();
    JorvelAllocator allocator(kMemTempAlloc);
    jorvel::animation::ClipMemory* memory = jorvel::animation::CreateClipMemory(blob.clip(), 2, allocator);
    jorvel::animation::ClipOutput* output = jorvel::animation::CreateClipOutput(blob.clip(), allocator);
    std::vector<float> times;
    // Sixteen times from 0 to 1.5, running past the last keys at 1.25 and 1.0 so that holding is
    // covered for both curves.
    for (int i = 0; i <= 15; ++i)
        times.push_back(0.1f * float(i));

    // The script uses only single quotes inside, since the command line wraps it in double quotes.
    std::string script = "import numpy as np\nfrom scipy.interpolate import CubicHermiteSpline\n";
    // Repeats the keys of the curves above as times, values and slopes; the two must be changed
    // together.
    script += "curves = [([0, 0.5, 1.25], [0, 1, -0.5], [1, 0, 2]), ([0, 1], [2, 3], [0, -1])]\n";
    // std::to_string keeps six decimals, which shifts a time by at most about 5e-7, small beside
    // the 1e-5 tolerance below. Python accepts the trailing comma.
    script += "times = np.array([" + [&] {
        std::string list;
        for (float t : times)
            list += std::to_string(t) + ",";
        return list;
    }() + "])\n";
    // SciPy extrapolates beyond the last knot by default, so times are clamped to it to match the
    // sampler's hold. One line is printed per curve, the order in which the rows are read back.
    script += "for x, y, d in curves:\n"
              "    v = CubicHermiteSpline(x, y, d)(np.minimum(times, x[-1]))\n"
              "    print(' '.join('%.9g' % f for f in v))\n";
    int status = -1;
    std::istringstream reference(RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status));
    ASSERT_EQ(status, 0);
    std::vector<std::vector<double>> expected(2);
    for (auto& row : expected)
        for (size_t i = 0; i < times.size(); ++i)
        {
            // Missing or unreadable output puts the stream in a failed state that persists, so the
            // single check after the loops covers all 32 reads.
            double v = 0.0;
            reference >> v;
            row.push_back(v);
        }
    ASSERT_TRUE(bool(reference));
    for (size_t i = 0; i < times.size(); ++i)
    {
        jorvel::animation::ClipInput input;
        input.m_Time = times[i];
        // One call evaluates both curves, and m_Values holds them in the order they were given to
        // the builder. The same memory and output serve each time step, so values are compared
        // before the next call.
        jorvel::animation::EvaluateClip(blob.clip(), input, *memory, *output);
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(output->m_Values[uint32_t(c)], expected[size_t(c)][i], 1e-5) << "curve " << c << " at " << times[i];
    }
    // Both are returned to the allocator that created them.
    jorvel::animation::DestroyClipOutput(output, allocator);
    jorvel::animation::DestroyClipMemory(memory, allocator);
}
