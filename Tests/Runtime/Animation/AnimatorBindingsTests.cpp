// The animator's bindings into its hierarchy: the avatar root choice, the
// constant-clip optimisation, human bones left to the humanoid pose, destroy
// callbacks, and a clip played through an output all the way into a child's
// local position.
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AvatarBindings.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/crc32.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace animatortests;
using namespace VorlaEngine::Animation;

namespace
{
// The tests use this one hash for transform paths and for property names such as "m_IsActive" or
// "GravityWeight", so a literal can be compared with the pathHash or attribute of a binding in a
// set.
uint32_t Hash(const char* path)
{
    return jorvel::crc32(path);
}

// The path is relative to the animator's own object. The attribute is one of the kBindTransform
// kinds, which also decides how many curves of the clip the binding takes up, three for a
// position.
GenericBinding TransformCurve(const char* path, uint32_t attribute)
{
    GenericBinding binding;
    binding.pathHash = Hash(path);
    binding.attribute = attribute;
    binding.persistentTypeID = kTransformPersistentTypeID;
    return binding;
}

// The position of "child" moves from (1, 2, 3) to (3, 6, 9) over one
// second; its scale is constant (1, 1, 1) within 1e-5.
jorvel_test::TestClip ChildPositionClip()
{
    // Dense samples are stored frame after frame: (1, 2, 3) at time 0, then (3, 6, 9) one second
    // later, because denseRate is one frame per second. Sampling at 0.25 therefore gives (1.5, 3,
    // 4.5).
    jorvel_test::ClipDesc desc;
    desc.curves.denseFrames = 2;
    desc.curves.denseCurves = 3;
    desc.curves.denseRate = 1.0f;
    desc.curves.denseSamples = {1, 2, 3, 3, 6, 9};
    // The last value is 5e-6 away from a scale of 1. That is inside the 1e-5 tolerance, so a child
    // at unit scale lets this binding be optimised away.
    desc.curves.constants = {1.0f, 1.0f, 1.000005f};
    // Bindings take the clip's curves in order, dense ones before constants: the position uses the
    // three dense curves, the scale the three constants. Swapping the two would give each the
    // other's values.
    desc.bindings = {TransformCurve("child", kBindTransformPosition), TransformCurve("child", kBindTransformScale)};
    return jorvel_test::BuildClip(desc);
}

class AnimatorBindingsTest : public AnimatorTest
{
protected:
    Transform& TransformOf(GameObject& go) { return *go.QueryComponent<Transform>(); }
    // Creates an active object directly under the parent and returns its transform, so calls can
    // be nested to build deeper paths.
    Transform& Child(GameObject& parent, const char* name) { return TransformOf(NewGameObject(name, true, &parent)); }

    // Bindings and sets that a test creates with this allocator are handed back to it by the
    // matching destroy call in the same test.
    JorvelAllocator allocator{kMemAnimation};
};

// ---------------------------------------------------------------------------
// Path hashes

TEST_F(AnimatorBindingsTest, PathHashesAreTheCrcOfTheSlashJoinedPath)
{
    EXPECT_EQ(0u, PathHashOf(kPathHashStart));
    // AppendPathToHash returns a running state rather than a finished hash. It can be extended by
    // the next path element, with the slash supplied by the function, and PathHashOf turns it into
    // the value that bindings store.
    const uint32_t a = AppendPathToHash(kPathHashStart, "Hips");
    EXPECT_EQ(Hash("Hips"), PathHashOf(a));
    EXPECT_EQ(Hash("Hips/Spine"), PathHashOf(AppendPathToHash(a, "Spine")));
}

// ---------------------------------------------------------------------------
// Avatar root

TEST_F(AnimatorBindingsTest, AvatarRootIsTheOwnTransformWithoutSkeletonAndTheEarlierOfEqualScores)
{
    // Skeleton: root and two nodes below it, named "node1" and "node2".
    jorvel_test::TestAvatar avatar({-1, 0, 0});
    // underX and underY name the children created below two sibling candidates, X first and Y
    // second. expected is the name of the transform that should become the avatar root.
    struct Case
    {
        const char* name;
        std::vector<const char*> underX, underY;
        const char* expected;
    };
    // With "node1" under both, X and Y tie and X stays. Adding "node2" under Y gives it two
    // matches against one, so the later sibling wins. "other" matches no node, so neither
    // candidate scores and the animator's own transform is returned.
    const Case cases[] = {
        {"equal scores: the earlier", {"node1"}, {"node1"}, "X"},
        {"a strictly higher later score", {"node1"}, {"node1", "node2"}, "Y"},
        {"nothing matches: the own transform", {"other"}, {}, "animated"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animator& animator = NewAnimator("animated");
        GameObject& go = animator.GetGameObject();
        Transform& x = Child(go, "X");
        Transform& y = Child(go, "Y");
        for (const char* name : c.underX)
            Child(x.GetGameObject(), name);
        for (const char* name : c.underY)
            Child(y.GetGameObject(), name);
        animator.SetAvatar(avatar.get());
        EXPECT_STREQ(c.expected, animator.GetAvatarRoot().GetName());
        // Without a skeleton the search does not run at all.
        animator.SetAvatar(nullptr);
        EXPECT_EQ(&TransformOf(go), &animator.GetAvatarRoot());
    }

    // An optimized hierarchy scores direct children by name hash.
    Animator& animator = NewAnimator("optimized");
    animator.SetHasTransformHierarchy(false);
    Transform& x = Child(animator.GetGameObject(), "X");
    Child(x.GetGameObject(), "node2");
    // The table runs parallel to the skeleton's nodes, with the root at entry 0. "node2" below X
    // matches entry 2, which is enough to choose X.
    const uint32_t names[] = {0u, Hash("node1"), Hash("node2")};
    // Called directly so that the name table can be passed in. The final false says that there is
    // no full transform hierarchy, in line with the animator's setting above.
    EXPECT_EQ(&x, FindAvatarRoot(*avatar.skeleton(), names, 3, TransformOf(animator.GetGameObject()), false));
}

TEST_F(AnimatorBindingsTest, AvatarBindingTiesHumanNodesToTransformsAndForgetsDestroyedOnes)
{
    std::unique_ptr<jorvel_test::TestAvatar> avatar = jorvel_test::TestAvatar::Humanoid();
    Animator& animator = NewAnimator("human");
    GameObject& go = animator.GetGameObject();
    Transform& hips = Child(go, "node1");
    // This must be set before the binding is created, since creation copies the local position
    // into the skeleton pose; the 0.9 is looked for there further down.
    hips.SetLocalPosition(Vector3f(0.0f, 0.9f, 0.0f));
    // Deeper nodes' paths are not their IDs here: only the hips bind.
    Child(hips.GetGameObject(), "node2");

    AvatarBindingConstant* binding = CreateAvatarBindingConstant(TransformOf(go), avatar->constant(), allocator);
    ASSERT_NE(nullptr, binding);
    ASSERT_EQ(avatar->skeleton()->m_Count, binding->skeletonBindingsCount);
    // The root transform is recorded by instance ID. Its node 0 has a null entry in
    // skeletonBindings, as the loop below expects.
    EXPECT_EQ(go.GetInstanceID(), binding->transformRootInstanceID);
    for (uint32_t node = 0; node < binding->skeletonBindingsCount; ++node)
        EXPECT_EQ(node == 1 ? &hips : nullptr, binding->skeletonBindings[node]) << node;
    ASSERT_NE(nullptr, binding->skeletonPose);
    EXPECT_FLOAT_EQ(0.9f, binding->skeletonPose->m_X[1].t.y);

    // Destruction has to happen while the binding is still allocated: the transform's destroy
    // callback writes into it and nulls entry 1, so no pointer to the dead transform remains.
    DestroyObjectHighLevel(&hips.GetGameObject());
    EXPECT_EQ(nullptr, binding->skeletonBindings[1]);
    Animator::DestroyAvatarBindingConstant(binding, allocator);
}

// ---------------------------------------------------------------------------
// Constant-clip optimisation

// Transform bindings of a set: one animated position on "moving", then
// constant ones on "a" (position), "b" (Euler) and "c" (scale).
struct ConstantSet
{
    // The order matters: animatedTransformCount splits the array, so entry 0 is animated and
    // entries 1 to 3 are constant.
    TransformBinding transforms[4] = {{Hash("moving"), kBindTransformPosition},
                                      {Hash("a"), kBindTransformPosition},
                                      {Hash("b"), kBindTransformEuler},
                                      {Hash("c"), kBindTransformScale}};
    // Three values for each constant binding, in binding order: 0 to 2 for "a", 3 to 5 for "b" in
    // degrees, 6 to 8 for "c". The animated binding has none here.
    float constants[9];
    // Points into the two arrays above, so this object must outlive any use of the set. A copied
    // ConstantSet would still point at the arrays of the one it was copied from.
    AnimationSetBindings set;

    ConstantSet(const float (&values)[9])
    {
        std::copy(values, values + 9, constants);
        set.animatedTransformCount = 1;
        set.transformBindingsCount = 4;
        set.transformBindings = transforms;
        set.constantTransformValueCount = 9;
        set.constantTransformValues = constants;
    }
};

TEST_F(AnimatorBindingsTest, ConstantOptimisationDropsTrailingBindingsEqualWithin1e5WithEulerInDegrees)
{
    Animator& animator = NewAnimator("root");
    GameObject& go = animator.GetGameObject();
    Child(go, "moving");
    Child(go, "a").SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // EulerToQuaternion takes radians, hence the division: the scene holds a turn of 30 degrees
    // about y, and the clip constant that matches it is 30.
    Child(go, "b").SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 30.0f / 57.295776f, 0.0f), math::kOrderZXY));
    Child(go, "c").SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    dynamic_array<BoundTransform> map(kMemTempAlloc);
    // The walk starts at the animator's own transform, which becomes entry 0, and adds the four
    // children after it. The size check guards the fixed indices below.
    GenerateTransformBindingMapRecursive(TransformOf(go), kPathHashStart, map, nullptr, true);
    ASSERT_EQ(5u, map.size());
    // "moving", "a", "b", "c" are map entries 1 to 4.
    const int32_t indices[4] = {1, 2, 3, 4};
    // The same mapping with "c" missing: -1 stands for a binding that has no transform in the map.
    const int32_t unmappedC[4] = {1, 2, 3, -1};

    // written is the number of leading bindings that must still be written. The optimisation
    // shortens the list from its end, so a mismatch also keeps the constant bindings before it.
    struct Case
    {
        const char* name;
        float values[9];
        const int32_t* indices;
        uint32_t written;
    };
    // With a tolerance of 1e-5, 1.000009 matches 1 and only "moving" is left. 1.00002 does not,
    // which keeps "moving" and "a". A mismatch on "c" keeps all four, although "a" and "b" match.
    // About 0.52 against 30 degrees keeps "b" and what precedes it, so 3. In the last case 5
    // differs from the scene's 2, but the unmapped "c" is passed over and the count falls to 1.
    const Case cases[] = {
        {"all within 1e-5", {1.000009f, 2.0f, 3.0f, 0.0f, 30.0f, 0.0f, 2.0f, 2.0f, 1.999991f}, indices, 1},
        {"the first constant differs", {1.00002f, 2.0f, 3.0f, 0.0f, 30.0f, 0.0f, 2.0f, 2.0f, 2.0f}, indices, 2},
        {"the last differs: all kept", {1.0f, 2.0f, 3.0f, 0.0f, 30.0f, 0.0f, 2.0f, 2.0f, 2.1f}, indices, 4},
        {"Euler given in radians differs", {1.0f, 2.0f, 3.0f, 0.0f, 30.0f / 57.295776f, 0.0f, 2.0f, 2.0f, 2.0f}, indices, 3},
        {"an unmapped binding is skipped", {1.0f, 2.0f, 3.0f, 0.0f, 30.0f, 0.0f, 5.0f, 5.0f, 5.0f}, unmappedC, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConstantSet constant(c.values);
        // With a transform hierarchy the values to compare with come from the mapped transforms,
        // so no avatar is passed.
        EXPECT_EQ(c.written, CalculateTransformBindingSizeBasedOnConstantOptimization(constant.set, map, c.indices, nullptr, true));
    }
}

TEST_F(AnimatorBindingsTest, ConstantOptimisationOfAnOptimizedHierarchyReadsTheDefaultPoseInDegrees)
{
    // Nodes "node1" (x 0.1 above the root), "node2", "node3" below the root.
    jorvel_test::TestAvatar avatar({-1, 0, 0, 0});
    // The pose is edited in place before the calculation, because here it takes the role that the
    // scene's transforms play in the previous test.
    jorvel::skeleton::SkeletonPose& pose = *avatar.constant()->m_AvatarSkeletonPose.Get();
    // 45 degrees about z, converted to radians for the function; the matching clip constant is 45.
    const Quaternionf q = EulerToQuaternion(Vector3f(0.0f, 0.0f, 45.0f / 57.295776f), math::kOrderZXY);
    pose.m_X[2].q = math::float4(q.x, q.y, q.z, q.w);
    pose.m_X[3].s = math::float4(3.0f, 3.0f, 3.0f, 1.0f);
    TransformBinding transforms[4] = {{Hash("node0"), kBindTransformPosition},
                                      {Hash("node1"), kBindTransformPosition},
                                      {Hash("node2"), kBindTransformEuler},
                                      {Hash("node3"), kBindTransformScale}};
    // In binding order: the position of "node1", the Euler angles of "node2" in degrees, the scale
    // of "node3". "node0" is the animated binding and has no constants.
    float constants[9] = {0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 45.0f, 3.0f, 3.0f, 3.0f};
    AnimationSetBindings set;
    set.animatedTransformCount = 1;
    set.transformBindingsCount = 4;
    set.transformBindings = transforms;
    set.constantTransformValueCount = 9;
    set.constantTransformValues = constants;
    // The map stays empty and the indices are null, since nothing is read from transforms when the
    // last argument is false.
    dynamic_array<BoundTransform> none(kMemTempAlloc);
    EXPECT_EQ(1u, CalculateTransformBindingSizeBasedOnConstantOptimization(set, none, nullptr, avatar.constant(), false));
    // Element 5 is the z angle of "node2". At about 0.79 it no longer matches 45 degrees, so that
    // binding and the two before it stay and only "node3" is dropped: 3.
    constants[5] = 45.0f / 57.295776f;
    EXPECT_EQ(3u, CalculateTransformBindingSizeBasedOnConstantOptimization(set, none, nullptr, avatar.constant(), false));
}

// ---------------------------------------------------------------------------
// Generic bindings

TEST_F(AnimatorBindingsTest, HumanBonesGetNoTransformCurveAndStayOutOfTheTransformMap)
{
    std::unique_ptr<jorvel_test::TestAvatar> avatar = jorvel_test::TestAvatar::Humanoid();
    Animator& animator = NewAnimator("human");
    GameObject& go = animator.GetGameObject();
    // "node1" is the hips' node; "prop" no node at all.
    Transform& hips = Child(go, "node1");
    Transform& prop = Child(go, "prop");
    hips.SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    prop.SetLocalPosition(Vector3f(4.0f, 5.0f, 6.0f));

    jorvel_test::ClipDesc desc;
    desc.curves.denseFrames = 2;
    desc.curves.denseCurves = 6;
    desc.curves.denseRate = 1.0f;
    // Six curves, three for each position, going from 0 in the first frame to 1 in the second.
    // Both bindings are therefore animated and the constant optimisation leaves them alone.
    desc.curves.denseSamples = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    desc.bindings = {TransformCurve("node1", kBindTransformPosition), TransformCurve("prop", kBindTransformPosition)};
    jorvel_test::TestClip clip = jorvel_test::BuildClip(desc);
    AnimationClip* clips[] = {clip.get()};
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, 1, allocator);
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(2u, set->transformBindingsCount);

    AnimatorGenericBindingConstant* bindings =
        CreateAnimatorGenericBindings(*set, TransformOf(go), avatar->constant(), true, allocator, &animator);
    ASSERT_NE(nullptr, bindings);
    ASSERT_EQ(2u, bindings->transformBindingsCount);
    for (uint32_t i = 0; i < 2; ++i)
    {
        // The set may order its bindings differently from the clip, so each one is identified by
        // its path hash and not by its index.
        const bool isHips = set->transformBindings[i].pathHash == Hash("node1");
        // The hips' entry keeps its kind and its place and merely has no bound object. That keeps
        // the bindings parallel to those of the set.
        EXPECT_EQ(int32_t(kBindTransformPosition), bindings->transformBindings[i].bindKind);
        EXPECT_EQ(isHips ? nullptr : static_cast<Object*>(&prop), bindings->transformBindings[i].boundObject);
    }
    // No node takes a slot from the hips' curve; the prop has no node.
    const jorvel::animation::SkeletonTQSMap* map = bindings->controllerBindingConstant->m_SkeletonTQSMap;
    ASSERT_NE(nullptr, map);
    for (uint32_t node = 0; node < avatar->skeleton()->m_Count; ++node)
        EXPECT_EQ(jorvel::animation::kNoValue, map[node].m_TIndex) << node;
    // The scene's value is the prop's default.
    const jorvel::ValueArray& defaults = *bindings->controllerBindingConstant->m_DynamicValuesDefault;
    // Both bindings are positions, so the index of a binding in the set is also its position slot.
    const uint32_t propSlot = set->transformBindings[0].pathHash == Hash("prop") ? 0 : 1;
    // 5 is the y of the local position given to the prop before the bindings were created, so
    // defaults are captured at creation.
    EXPECT_FLOAT_EQ(5.0f, defaults.m_PositionValues[propSlot].y);

    // Destroying the prop empties its curve in place.
    EXPECT_TRUE(prop.HasEvent(&Animator::GenericBindingCallback, bindings));
    DestroyObjectHighLevel(&prop.GetGameObject());
    // Both entries are expected to be null: the hips were not bound to begin with, and the prop
    // has just been destroyed.
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(nullptr, bindings->transformBindings[i].boundObject);

    Animator::DestroyAnimatorGenericBindings(bindings, allocator);
    DestroyAnimationSetBindings(set, allocator);
}

// Zero clips is valid input. Both create calls still return objects that must be destroyed, the
// counts are zero, the constants match because there are none to differ, and -1 means that no root
// position is bound.
TEST_F(AnimatorBindingsTest, NoClipsGiveEmptyBindings)
{
    Animator& animator = NewAnimator("empty");
    AnimationSetBindings* set = CreateAnimationSetBindings(nullptr, 0, allocator);
    ASSERT_NE(nullptr, set);
    AnimatorGenericBindingConstant* bindings =
        CreateAnimatorGenericBindings(*set, TransformOf(animator.GetGameObject()), nullptr, true, allocator, &animator);
    ASSERT_NE(nullptr, bindings);
    EXPECT_EQ(0u, bindings->transformBindingsCount + bindings->genericBindingsCount + bindings->genericIntBindingsCount +
                      bindings->genericPPtrBindingsCount);
    EXPECT_EQ(0u, bindings->controllerBindingConstant->m_DynamicValuesConstant->m_Count);
    EXPECT_TRUE(bindings->constantTransformsMatch);
    EXPECT_EQ(-1, bindings->rootPositionIndex);
    Animator::DestroyAnimatorGenericBindings(bindings, allocator);
    DestroyAnimationSetBindings(set, allocator);
}

TEST_F(AnimatorBindingsTest, OptimizedHierarchyBindsSkeletonPathsOnlyAndFlagsScaledExposedTransforms)
{
    // Root, "Hips" and "Hips/Spine"; the hierarchy keeps "Spine" directly
    // under the root and an "Extra" that no node names.
    jorvel::skeleton::Skeleton* skeleton = jorvel::skeleton::CreateSkeleton(3, 0, allocator);
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_Node[2].m_ParentId = 1;
    // m_ID holds hashes of full paths, while the names array below holds hashes of the last path
    // element. For node 2 these are "Hips/Spine" and "Spine".
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = Hash("Hips");
    skeleton->m_ID[2] = Hash("Hips/Spine");
    uint32_t names[3] = {0, Hash("Hips"), Hash("Spine")};
    jorvel::animation::AvatarConstant avatar;
    avatar.m_AvatarSkeleton.Set(skeleton);
    avatar.m_SkeletonNameIDCount = 3;
    // The avatar refers to this local array and to the skeleton, so both have to stay alive as
    // long as the bindings are in use.
    avatar.m_SkeletonNameIDArray.Set(names);

    Animator& animator = NewAnimator("optimized");
    animator.SetHasTransformHierarchy(false);
    GameObject& go = animator.GetGameObject();
    Transform& spine = Child(go, "Spine");
    Child(go, "Extra");

    // "Spine" sits directly under the root, so its scene path differs from its skeleton path. It
    // is matched by name hash and tied to node 2. "Extra" has no entry in the names and is not
    // exposed.
    AvatarBindingConstant* binding = CreateAvatarBindingConstantOpt(TransformOf(go), &avatar, allocator);
    ASSERT_NE(nullptr, binding);
    EXPECT_EQ(0u, binding->skeletonBindingsCount);
    ASSERT_EQ(1u, binding->exposedTransformCount);
    EXPECT_EQ(&spine, binding->exposedTransforms[0].transform);
    EXPECT_EQ(2, binding->exposedTransforms[0].skeletonIndex);

    // The active state of a skeleton path binds on its exposed transform;
    // the same property on "Extra", which is no node, stays unbound.
    GenericBinding onSpine;
    onSpine.pathHash = Hash("Hips/Spine");
    onSpine.attribute = Hash("m_IsActive");
    onSpine.persistentTypeID = TypeOf<GameObject>()->GetPersistentTypeID();
    GenericBinding onExtra = onSpine;
    onExtra.pathHash = Hash("Extra");
    jorvel_test::ClipDesc desc;
    desc.curves.denseFrames = 2;
    desc.curves.denseCurves = 5;
    desc.curves.denseRate = 1.0f;
    // Five curves: one for each active state, then three for the scale. The second frame holds 0,
    // 0, 2, 2, 2, so the scale varies and is not dropped as a constant.
    desc.curves.denseSamples = {1, 1, 1, 1, 1, 0, 0, 2, 2, 2};
    desc.bindings = {onSpine, onExtra, TransformCurve("Hips", kBindTransformScale)};
    jorvel_test::TestClip clip = jorvel_test::BuildClip(desc);
    AnimationClip* clips[] = {clip.get()};
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, 1, allocator);
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(2u, set->floatBindingsCount);

    // The avatar binding is an input here, because its exposed transforms are what the
    // active-state curves bind to. It has to be created first.
    AnimatorGenericBindingConstant* bindings =
        CreateAnimatorGenericBindingsOpt(*set, TransformOf(go), &avatar, binding, true, allocator, &animator);
    ASSERT_NE(nullptr, bindings);
    // The scale curve of "Hips" gets no transform binding, as that node has no transform in the
    // scene. It goes to the skeleton through the TQS map checked below.
    EXPECT_EQ(0u, bindings->transformBindingsCount);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const bool isSpine = set->floatBindings[i].pathHash == Hash("Hips/Spine");
        EXPECT_EQ(isSpine ? int32_t(kBindGameObjectActive) : int32_t(kUnbound), bindings->genericBindings[i].bindKind) << i;
    }
    // "Hips" is scaled, so is the spine below it.
    ASSERT_NE(nullptr, bindings->exposedScaleFlags);
    // The flags are indexed by exposed transform and not by skeleton node: entry 0 is the spine,
    // which is node 2.
    EXPECT_EQ(1, bindings->exposedScaleFlags[0]);
    // The scale reaches the map through the node's path.
    EXPECT_EQ(0u, bindings->controllerBindingConstant->m_SkeletonTQSMap[1].m_SIndex);

    // Destroying the spine forgets it in both structures.
    DestroyObjectHighLevel(&spine.GetGameObject());
    EXPECT_EQ(nullptr, binding->exposedTransforms[0].transform);
    // The spine's entry is now unbound as well, and the entry for "Extra" was unbound from the
    // start.
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(int32_t(kUnbound), bindings->genericBindings[i].bindKind) << i;

    Animator::DestroyAnimatorGenericBindings(bindings, allocator);
    DestroyAnimationSetBindings(set, allocator);
    Animator::DestroyAvatarBindingConstant(binding, allocator);
    jorvel::skeleton::DestroySkeleton(skeleton, allocator);
}

// ---------------------------------------------------------------------------
// The whole chain

TEST_F(AnimatorBindingsTest, AClipOnAChildsLocalPositionIsWrittenByThePasses)
{
    Animator& animator = NewAnimator("animated");
    GameObject& go = animator.GetGameObject();
    Transform& child = Child(go, "child");
    child.SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));

    jorvel_test::TestClip clip = ChildPositionClip();

    const auto [output, playable] = PlayClip(animator, clip.get());
    // Prepare builds the bindings and captures the defaults, so it must come before the checks
    // below and before the first pass.
    ASSERT_TRUE(animator.Prepare());

    const AnimatorGenericBindingConstant* bindings = animator.GetBindingsDataSet().m_GenericBindingConstant;
    ASSERT_NE(nullptr, bindings);
    // The matching constant scale is not written and has no value slot.
    EXPECT_EQ(1u, bindings->transformBindingsCount);
    EXPECT_TRUE(bindings->constantTransformsMatch);
    EXPECT_EQ(1u, bindings->controllerBindingConstant->m_DynamicValuesConstant->m_Count);
    EXPECT_EQ(&child, bindings->transformBindings[0].boundObject);
    const AnimationPlayableEvaluationConstant& constant = animator.GetEvaluationConstant();
    EXPECT_EQ(&animator, constant.m_Animator);
    EXPECT_TRUE(constant.m_UseTableCurveCount);
    ASSERT_EQ(1u, constant.m_ClipBindingCount);
    EXPECT_EQ(clip.get(), constant.m_ClipBindingTable[0].clip);

    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    outputs.push_back(output);
    // The clip is linear between its two frames, so the expected position is (1 + 2t, 2 + 4t, 3 +
    // 6t), and 0.25 tests interpolation between them.
    for (float time : {0.0f, 0.25f, 1.0f})
    {
        SCOPED_TRACE(time);
        playable->SetTime(time);
        // The FK pass runs before the IK pass, and the child is read after both, once the pose has
        // reached the transforms.
        Animator::BatchedFKPass(outputs);
        Animator::BatchedIKPass(outputs);
        const Vector3f p = child.GetLocalPosition();
        EXPECT_NEAR(1.0f + 2.0f * time, p.x, 1e-5f);
        EXPECT_NEAR(2.0f + 4.0f * time, p.y, 1e-5f);
        EXPECT_NEAR(3.0f + 6.0f * time, p.z, 1e-5f);
        EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), child.GetLocalScale());
    }

    // Defaults go back in.
    animator.WriteDefaultValuesNoDirty();
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), child.GetLocalPosition());
}

TEST_F(AnimatorBindingsTest, PassesSkipADestroyedTransformAndTheOthersKeepTheirSlots)
{
    Animator& animator = NewAnimator("animated");
    GameObject& go = animator.GetGameObject();
    // "b" sorts before "a" by path hash, so its slot comes first.
    ASSERT_LT(Hash("b"), Hash("a"));
    Transform& a = Child(go, "a");
    Transform& b = Child(go, "b");
    jorvel_test::ClipDesc desc;
    desc.curves.denseFrames = 2;
    desc.curves.denseCurves = 6;
    desc.curves.denseRate = 1.0f;
    // Both frames are equal, with (1, 2, 3) for "a" and (4, 5, 6) for "b", so the result does not
    // depend on the playable's time.
    desc.curves.denseSamples = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};
    desc.bindings = {TransformCurve("a", kBindTransformPosition), TransformCurve("b", kBindTransformPosition)};
    jorvel_test::TestClip clip = jorvel_test::BuildClip(desc);

    AnimationPlayableOutput* output = PlayClip(animator, clip.get()).output;
    ASSERT_TRUE(animator.Prepare());
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    outputs.push_back(output);
    Animator::BatchedFKPass(outputs);
    Animator::BatchedIKPass(outputs);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), a.GetLocalPosition());
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), b.GetLocalPosition());

    DestroyObjectHighLevel(&b.GetGameObject());
    // Moved away from the clip's value so that the next check can pass only if the passes write
    // "a" again. If the slots had closed up after the loss of "b", "a" would read the wrong one.
    a.SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    Animator::BatchedFKPass(outputs);
    Animator::BatchedIKPass(outputs);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), a.GetLocalPosition());
    // The defaults skip it too.
    animator.WriteDefaultValuesNoDirty();
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), a.GetLocalPosition());
}

// A clip of the given bindings: the varying ones sampled densely (two
// frames, each curve going from 1 to 2), then the constant ones at 7.
jorvel_test::TestClip ClipOf(const std::vector<GenericBinding>& varying, const std::vector<GenericBinding>& constant)
{
    jorvel_test::ClipDesc desc;
    uint32_t denseCurves = 0;
    for (const GenericBinding& binding : varying)
        denseCurves += uint32_t(GetCurveCountForBindingType(binding.attribute));
    // Without varying bindings the dense part keeps its defaults, and the clip consists of
    // constants alone.
    if (denseCurves > 0)
    {
        desc.curves.denseFrames = 2;
        desc.curves.denseCurves = denseCurves;
        desc.curves.denseRate = 1.0f;
        desc.curves.denseSamples.assign(denseCurves, 1.0f);
        // assign filled the first frame with 1, and resize appends the second frame with 2 while
        // leaving the first as it is. One position gives 1, 1, 1, 2, 2, 2.
        desc.curves.denseSamples.resize(2 * denseCurves, 2.0f);
    }
    // resize fills just the added elements, so the list grows by one 7 for each curve of the
    // binding.
    for (const GenericBinding& binding : constant)
        desc.curves.constants.resize(desc.curves.constants.size() + GetCurveCountForBindingType(binding.attribute), 7.0f);
    desc.bindings = varying;
    // The varying bindings go first because the dense curves come before the constants in the
    // clip.
    desc.bindings.insert(desc.bindings.end(), constant.begin(), constant.end());
    return jorvel_test::BuildClip(desc);
}

// A curve on the animator itself, identified by the hash of its name through the attribute; the
// path hash is left at its default.
GenericBinding AnimatorFloat(const char* name)
{
    GenericBinding binding;
    binding.attribute = Hash(name);
    binding.persistentTypeID = kAnimatorPersistentTypeID;
    return binding;
}

TEST_F(AnimatorBindingsTest, TheEvaluationConstantCarriesTheRootSlotsAndTheGravityWeightSlot)
{
    // Root slots are ordinals among the written bindings of their kind; the
    // root values count as bound with any one of position, rotation or scale
    // (a clip moving only the root's position must still move it).
    struct Case
    {
        const char* name;
        std::vector<GenericBinding> varying, constant;
        int32_t position, rotation, scale;
        bool rootValues;
    };
    // In the second case the child's varying position takes ordinal 0 and the root's constant one
    // follows at 1. That constant is 7 against a root at the origin, so the optimisation cannot
    // drop it. An Euler curve reports its slot through the same rotation index as a quaternion
    // curve. -1 means that the root has no curve of that kind.
    const Case cases[] = {
        {"position and rotation", {TransformCurve("", kBindTransformPosition), TransformCurve("", kBindTransformRotation)}, {}, 0, 0, -1, true},
        {"a constant root after a varying child",
         {TransformCurve("child", kBindTransformPosition)},
         {TransformCurve("", kBindTransformPosition)},
         1, -1, -1, true},
        {"scale alone", {TransformCurve("", kBindTransformScale)}, {}, -1, -1, 0, true},
        {"Euler rotation alone", {TransformCurve("child", kBindTransformRotation), TransformCurve("", kBindTransformEuler)}, {}, -1, 0, -1, true},
        {"only a child", {TransformCurve("child", kBindTransformPosition)}, {}, -1, -1, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Animator& animator = NewAnimator("animated");
        Child(animator.GetGameObject(), "child");
        jorvel_test::TestClip clip = ClipOf(c.varying, c.constant);
        PlayClip(animator, clip.get());
        ASSERT_TRUE(animator.Prepare());
        const AnimationPlayableEvaluationConstant& constant = animator.GetEvaluationConstant();
        EXPECT_EQ(c.position, constant.m_RootPositionIndex);
        EXPECT_EQ(c.rotation, constant.m_RootRotationIndex);
        EXPECT_EQ(c.scale, constant.m_RootScaleIndex);
        EXPECT_EQ(c.rootValues, constant.m_HasRootTransformValues);
        EXPECT_EQ(-1, constant.m_GravityWeightIndex);
        EXPECT_FALSE(constant.m_IsHuman);
        EXPECT_FALSE(constant.m_SingleHumanPose);
        // Destroyed explicitly so that the animator is gone before the clip it plays leaves scope
        // at the end of the iteration.
        DestroyObjectHighLevel(&animator.GetGameObject());
    }

    // The root-motion value the passes set apart is the "GravityWeight"
    // float's slot; the stride that follows it is the set's, 4.
    for (bool gravity : {false, true})
    {
        SCOPED_TRACE(gravity);
        Animator& animator = NewAnimator("animated");
        // One flag drives two things: root motion is switched on in the same run that adds the
        // "GravityWeight" curve, so both expectations below follow it.
        animator.SetApplyRootMotion(gravity);
        std::vector<GenericBinding> varying = {TransformCurve("", kBindTransformPosition), AnimatorFloat("Speed"), AnimatorFloat("Lean")};
        if (gravity)
            varying.push_back(AnimatorFloat("GravityWeight"));
        jorvel_test::TestClip clip = ClipOf(varying, {});
        PlayClip(animator, clip.get());
        ASSERT_TRUE(animator.Prepare());
        const AnimationPlayableEvaluationConstant& constant = animator.GetEvaluationConstant();
        ASSERT_EQ(gravity ? 3u : 2u, constant.m_GenericBindingCount);
        // The set decides the order of the floats, so the expected slot is searched for by
        // attribute hash instead of being assumed from the order in the clip.
        int32_t expected = -1;
        for (uint32_t i = 0; i < constant.m_GenericBindingCount; ++i)
            if (constant.m_GenericBindings[i].attribute == Hash("GravityWeight"))
                expected = int32_t(i);
        // Makes sure that the search found the curve exactly when it was added; otherwise the next
        // check could pass with -1 on both sides.
        EXPECT_EQ(gravity, expected != -1);
        EXPECT_EQ(expected, constant.m_GravityWeightIndex);
        EXPECT_EQ(4u, constant.m_ObjectCurveStride);
        EXPECT_EQ(1u, constant.m_ClipBindingCount);
        // Without a humanoid, root motion is generic once a motion output exists.
        EXPECT_EQ(gravity, constant.m_GenericRootMotion);
        DestroyObjectHighLevel(&animator.GetGameObject());
    }
}

TEST_F(AnimatorBindingsTest, OneOutputWithAControllerBindsThroughTheControllersOwnSetBindings)
{
    jorvel_test::TestClip clip = ChildPositionClip();
    jorvel_test::ControllerDesc desc;
    desc.layers.emplace_back();
    desc.layers[0].states.push_back(jorvel_test::ClipState("Move", 0));
    jorvel_test::TestController controllerConstant(desc);
    jorvel_test::AssetPtr<AnimatorController> controller = jorvel_test::NewAnimationAsset<AnimatorController>();
    controller->SetControllerConstant(controllerConstant.constant());
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(clip.get());
    controller->SetAnimationClips(clips);
    // The test keeps ownership of this set: the controller and the animator merely use it, and it
    // is freed at the very end, after the animator's object.
    AnimationSetBindings* own = CreateAnimationSetBindings(clips.data(), clips.size(), allocator);
    controller->SetAnimationSetBindings(own);

    // Created inactive so that the child, the animator and its controller are all in place before
    // Activate.
    GameObject& go = NewGameObject("animated", false);
    Transform& child = Child(go, "child");
    Animator& animator = Add<Animator>(go);
    animator.SetRuntimeAnimatorController(controller.get());
    go.Activate();
    ASSERT_TRUE(animator.Prepare());
    ASSERT_EQ(1u, animator.GetBoundPlayables().size());
    EXPECT_EQ(own, animator.GetBindingsDataSet().m_SetBindings);
    // Null because the set in use belongs to the controller, so the animator has nothing to
    // release.
    EXPECT_EQ(nullptr, animator.GetBindingsDataSet().m_ReleaseSetBindings);
    // Nor does it link its clip users to what the playables play.
    const size_t controllerUsers = controller->GetUserList().size();

    // The controller's state plays the clip into the child.
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    outputs.push_back(animator.GetOutputHandle().Get());
    Animator::BatchedFKPass(outputs);
    Animator::BatchedIKPass(outputs);
    // Time has not been advanced, so the state shows the clip's first sample, (1, 2, 3).
    EXPECT_NEAR(1.0f, child.GetLocalPosition().x, 1e-5f);
    EXPECT_NEAR(3.0f, child.GetLocalPosition().z, 1e-5f);

    // A second output: the animator builds and owns set bindings of its own.
    PlayClip(animator, clip.get());
    // The new output changes what has to be bound, and a second Prepare rebuilds the data set
    // before it is read again.
    ASSERT_TRUE(animator.Prepare());
    EXPECT_NE(own, animator.GetBindingsDataSet().m_SetBindings);
    EXPECT_NE(nullptr, animator.GetBindingsDataSet().m_ReleaseSetBindings);
    // Its controller playable links the animator's clip users to the controller.
    EXPECT_EQ(controllerUsers + 1, controller->GetUserList().size());

    DestroyObjectHighLevel(&go);
    DestroyAnimationSetBindings(own, allocator);
}
} // namespace
