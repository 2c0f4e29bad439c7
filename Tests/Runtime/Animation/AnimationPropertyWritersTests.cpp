/*
 * Checks the functions that carry evaluated animation values into transforms, floats, integers,
 * object references and exposed skeleton nodes, and the one that reads a transform's global
 * position, rotation and scale. Three tests fill a value array by slot, list curves in binding
 * order, call a writer and compare the targets with the slots those curves should have reached.
 * The skeleton test supplies poses instead of slots and takes its input matrix from Eigen. Slots
 * are found by counting curves, so the order of the curve lists and the counts in the binding
 * constant decide which value reaches which target.
 */
#include "Runtime/Animation/AnimationPropertyWriters.h"

#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AvatarBindingConstant.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/ControllerBindingConstant.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"
#include "Tests/Runtime/jorvel/SkeletonTestSupport.h"

#include <Eigen/Geometry>

#include <utility>
#include <vector>

using namespace animatortests;
using VorlaEngine::Animation::AnimatorGenericBindingConstant;
using VorlaEngine::Animation::AvatarBindingConstant;
using VorlaEngine::Animation::BoundCurve;
using VorlaEngine::Animation::ExposedTransform;

namespace
{
// Values of every kind, 0-based slot numbers inside each kind.
class Values
{
public:
    // The IDs run on across the kinds while the slot number restarts in each kind. With Values(3,
    // 3, 2, 0, 0), entry 3 becomes {4, kQuaternionType, 0}, the first rotation. The kFloatType
    // passed at creation does not last, because the loop rewrites the entries up to the full
    // count.
    Values(uint32_t positions, uint32_t rotations, uint32_t scales, uint32_t floats, uint32_t ints) : m_Allocator(kMemTempAlloc)
    {
        const uint32_t counts[] = {positions, rotations, scales, floats, ints};
        const jorvel::ValueType types[] = {jorvel::kPositionType, jorvel::kQuaternionType, jorvel::kScaleType, jorvel::kFloatType,
                                           jorvel::kInt32Type};
        m_Constant = jorvel::CreateValueArrayConstant(jorvel::kFloatType, positions + rotations + scales + floats + ints, m_Allocator);
        uint32_t entry = 0;
        for (int kind = 0; kind < 5; ++kind)
            for (uint32_t i = 0; i < counts[kind]; ++i, ++entry)
                m_Constant->m_ValueArray.Get()[entry] = {entry + 1, types[kind], i};
        // The array is created from the constant, so the entries must be final before this call.
        values = jorvel::CreateValueArray(*m_Constant, m_Allocator);
    }
    // Frees in the reverse order of creation, through the allocator both objects came from.
    ~Values()
    {
        jorvel::DestroyValueArray(values, m_Allocator);
        jorvel::DestroyValueArrayConstant(m_Constant, m_Allocator);
    }
    // Both pointers are freed by the destructor, so a copy would free them a second time.
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;

    jorvel::ValueArray* values;

private:
    JorvelAllocator m_Allocator;
    jorvel::ValueArrayConstant* m_Constant;
};

class AnimationPropertyWritersTest : public AnimatorTest
{
protected:
    Transform& NewTransform(const char* name) { return *NewGameObject(name).QueryComponent<Transform>(); }
};

// Counting through the list, the position curves take slots 0 (excluded), 1 (no transform) and 2
// (b). The rotation curves take 0 (no transform), 1 (a, Euler) and 2 (b), and the scale curves 0
// (a) and 1 (b). If a skipped curve did not use up its slot, the curves after it would read the
// wrong values.
TEST_F(AnimationPropertyWritersTest, TransformCurvesKeepOneSlotPerKindEvenWhereNothingIsWritten)
{
    Transform& a = NewTransform("a");
    Transform& b = NewTransform("b");
    Transform& excluded = NewTransform("root");
    Values v(3, 3, 2, 0, 0);
    for (uint32_t i = 0; i < 3; ++i)
    {
        v.values->m_PositionValues[i] = math::float4(float(i + 1), 0.0f, 0.0f, 0.0f);
        // The ratio of x to w is 1, 2 and 3 by slot, so a rotation read from the wrong slot still
        // shows after normalisation.
        v.values->m_QuaternionValues[i] = jorvel_test::Unit(float(i + 1), 0.0f, 0.0f, 1.0f);
    }
    v.values->m_ScaleValues[0] = math::float4(2.0f, 2.0f, 2.0f, 1.0f);
    v.values->m_ScaleValues[1] = math::float4(3.0f, 3.0f, 3.0f, 1.0f);

    // Quaternion (2) and Euler (4) curves share the rotation slots; a curve
    // without a transform or on the excluded one still takes its slot.
    BoundCurve curves[] = {
        {nullptr, 1, nullptr, &excluded}, {nullptr, 2, nullptr, nullptr}, {nullptr, 3, nullptr, &a},
        {nullptr, 1, nullptr, nullptr},   {nullptr, 4, nullptr, &a},      {nullptr, 1, nullptr, &b},
        {nullptr, 2, nullptr, &b},        {nullptr, 3, nullptr, &b},      {nullptr, 0, nullptr, &b},
    };
    AnimatorGenericBindingConstant bindings;
    bindings.transformBindingsCount = sizeof(curves) / sizeof(curves[0]);
    bindings.transformBindings = curves;
    // Position slot 0 holds (1, 0, 0), so a write to the excluded transform would replace this
    // value and be noticed.
    excluded.SetLocalPosition(Vector3f(9.0f, 9.0f, 9.0f));

    VorlaEngine::Animation::SetGenericTransformPropertyValues(bindings, *v.values, &excluded, 0);

    EXPECT_EQ(Vector3f(9.0f, 9.0f, 9.0f), excluded.GetLocalPosition());
    EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), a.GetLocalScale());
    const Quaternionf qa = a.GetLocalRotation(), qb = b.GetLocalRotation();
    // The transform renormalises what it is given.
    EXPECT_NEAR(v.values->m_QuaternionValues[1].x, qa.x, 1e-6f);
    EXPECT_NEAR(v.values->m_QuaternionValues[2].x, qb.x, 1e-6f);
    // The 3 comes from position slot 2: the two position curves before b's are skipped but still
    // count.
    EXPECT_EQ(Vector3f(3.0f, 0.0f, 0.0f), b.GetLocalPosition());
    EXPECT_EQ(Vector3f(3.0f, 3.0f, 3.0f), b.GetLocalScale());
}

// Floats and integers are numbered separately, so both lists start at slot 0 of their own kind.
// The unbound float curve in the middle must leave its target alone and still use up slot 1, or
// the third curve would receive 7.0 instead of 0.25.
TEST_F(AnimationPropertyWritersTest, FloatAndIntegerCurvesWriteTheirOwnSlotsAndSkipUnbound)
{
    Transform& owner = NewTransform("owner");
    // The -1 marks a target that must stay untouched; slot 1 holds 7.0, so a stray write would
    // show.
    float floats[3] = {0.0f, -1.0f, 0.0f};
    int32_t ints[2] = {0, 0};
    BoundCurve floatCurves[] = {
        {&floats[0], VorlaEngine::Animation::kBindFloat, nullptr, &owner},
        {&floats[1], VorlaEngine::Animation::kUnbound, nullptr, nullptr},
        {&floats[2], VorlaEngine::Animation::kBindFloat, nullptr, &owner},
    };
    BoundCurve intCurves[] = {
        {&ints[0], VorlaEngine::Animation::kBindFloatToInt, nullptr, &owner},
        {&ints[1], VorlaEngine::Animation::kBindFloatToInt, nullptr, &owner},
    };
    AnimatorGenericBindingConstant bindings;
    bindings.genericBindingsCount = 3;
    bindings.genericBindings = floatCurves;
    bindings.genericIntBindingsCount = 2;
    bindings.genericIntBindings = intCurves;
    Values v(0, 0, 0, 3, 2);
    v.values->m_FloatValues[0] = 0.5f;
    v.values->m_FloatValues[1] = 7.0f;
    v.values->m_FloatValues[2] = 0.25f;
    v.values->m_IntValues[0] = 3;
    v.values->m_IntValues[1] = -2;

    VorlaEngine::Animation::SetGenericFloatPropertyValues(bindings, *v.values);
    VorlaEngine::Animation::SetGenericIntPropertyValues(bindings, *v.values);

    EXPECT_EQ(0.5f, floats[0]);
    EXPECT_EQ(-1.0f, floats[1]);
    EXPECT_EQ(0.25f, floats[2]);
    EXPECT_EQ(3, ints[0]);
    EXPECT_EQ(-2, ints[1]);
}

// Notes every object reference it is given.
class ReferenceRecorder : public IAnimationBinding
{
public:
    // SetPPtrValue is the one method that records anything; the rest are inert bodies that the
    // interface requires.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& curve, int32_t instanceID) const override
    {
        // The address is a small curve number in disguise and is cast back, not dereferenced.
        written.push_back({static_cast<int>(reinterpret_cast<intptr_t>(curve.valueAddress)), instanceID});
    }
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string&, bool, uint32_t&) const override { return false; }
    const Vorla::Type* BindValue(Object&, uint32_t, bool, BoundCurve&) const override { return nullptr; }

    // Mutable because the interface makes SetPPtrValue const, yet the recorder has to append to
    // the list.
    mutable std::vector<std::pair<int, int32_t>> written;
};

// Integers and references share the integer slots. With two integer curves the references start at
// slot 2, so curve 0 reads 1001 and curve 2 reads 1003. The unbound middle curve is not reported
// but still uses up 1002.
TEST_F(AnimationPropertyWritersTest, ObjectReferenceCurvesReadTheIntegerSlotsAfterTheIntegerCurves)
{
    Transform& owner = NewTransform("owner");
    ReferenceRecorder recorder;
    int32_t ints[2] = {0, 0};
    BoundCurve intCurves[] = {
        {&ints[0], VorlaEngine::Animation::kBindFloatToInt, nullptr, &owner},
        {&ints[1], VorlaEngine::Animation::kBindFloatToInt, nullptr, &owner},
    };
    // The curve number rides in the value address; the middle curve is unbound.
    BoundCurve referenceCurves[] = {
        {reinterpret_cast<void*>(intptr_t(0)), 30, &recorder, &owner},
        {reinterpret_cast<void*>(intptr_t(1)), VorlaEngine::Animation::kUnbound, &recorder, &owner},
        {reinterpret_cast<void*>(intptr_t(2)), 30, &recorder, &owner},
    };
    AnimatorGenericBindingConstant bindings;
    // This count also matters to the reference writer, since it is the number of slots to pass
    // over before the first reference.
    bindings.genericIntBindingsCount = 2;
    bindings.genericIntBindings = intCurves;
    bindings.genericPPtrBindingsCount = 3;
    bindings.genericPPtrBindings = referenceCurves;
    Values v(0, 0, 0, 0, 5);
    const int32_t slots[] = {7, -3, 1001, 1002, 1003};
    for (int i = 0; i < 5; ++i)
        v.values->m_IntValues[i] = slots[i];

    VorlaEngine::Animation::SetGenericPPtrPropertyValues(bindings, *v.values);
    VorlaEngine::Animation::SetGenericIntPropertyValues(bindings, *v.values);

    EXPECT_EQ((std::vector<std::pair<int, int32_t>>{{0, 1001}, {2, 1003}}), recorder.written);
    EXPECT_EQ(7, ints[0]);
    EXPECT_EQ(-3, ints[1]);
}

// The expected position, rotation and scale are the node's own values, so the writer has to take
// the root's full transform, scale included, back out of the global matrix. The stretched root
// makes the order matter: its unequal scale shears the rotated node, and the shear goes away when
// the root's rotation and scale are undone before the node's rotation is read. The mirrored root
// turns the matrix's determinant negative.
TEST_F(AnimationPropertyWritersTest, ExposedTransformTakesItsNodeRelativeToTheRootNode)
{
    struct Case
    {
        const char* name;
        Eigen::Vector3f rootScale;
        bool scaled;
    };
    const Case cases[] = {
        {"uniform root", Eigen::Vector3f(2.0f, 2.0f, 2.0f), true},
        {"stretched root", Eigen::Vector3f(1.5f, 0.5f, 2.0f), true},
        {"mirrored root", Eigen::Vector3f(-1.0f, 1.0f, 1.0f), true},
        {"scale not animated", Eigen::Vector3f(1.0f, 1.0f, 1.0f), false},
    };
    // The list gives parent indices: node 0 is the root and node 1 is its child.
    jorvel::skeleton::Skeleton* skeleton = jorvel_test::MakeSkeleton({-1, 0});
    jorvel::animation::AvatarConstant* avatar =
        jorvel::animation::CreateAvatarConstant(skeleton, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), jorvel_test::TestAllocator());
    jorvel::skeleton::SkeletonPose* local = jorvel::skeleton::CreateSkeletonPose<math::trsX>(skeleton, jorvel_test::TestAllocator());
    jorvel::skeleton::SkeletonPoseAffine* global = jorvel::skeleton::CreateSkeletonPose<math::affineX>(skeleton, jorvel_test::TestAllocator());

    const Eigen::Vector3f rootT(0.3f, -1.0f, 2.0f), nodeT(0.5f, 0.25f, -0.75f), nodeS(1.25f, 0.8f, 1.1f);
    const Eigen::Quaternionf rootQ = Eigen::Quaternionf(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(0.2f, 1.0f, 0.1f).normalized()));
    const Eigen::Quaternionf nodeQ = Eigen::Quaternionf(Eigen::AngleAxisf(-0.4f, Eigen::Vector3f(1.0f, 0.3f, 0.0f).normalized()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh target per case keeps one case's result from passing for the next one's.
        Transform& target = NewTransform("exposed");
        // The root's values enter through this entry of the local pose; of the global pose the
        // loop fills entry 1 alone.
        local->m_X[0] = math::trsX(math::float4(rootT.x(), rootT.y(), rootT.z(), 0.0f),
                                   math::float4(rootQ.x(), rootQ.y(), rootQ.z(), rootQ.w()),
                                   math::float4(c.rootScale.x(), c.rootScale.y(), c.rootScale.z(), 1.0f));
        local->m_X[1] = math::trsX(math::float4(nodeT.x(), nodeT.y(), nodeT.z(), 0.0f),
                                   math::float4(nodeQ.x(), nodeQ.y(), nodeQ.z(), nodeQ.w()),
                                   math::float4(nodeS.x(), nodeS.y(), nodeS.z(), 1.0f));
        // The node's global matrix, composed independently.
        const Eigen::Affine3f g = Eigen::Translation3f(rootT) * rootQ * Eigen::Scaling(c.rootScale) * Eigen::Translation3f(nodeT) * nodeQ *
                                  Eigen::Scaling(nodeS);
        // rs holds columns: rs[k] takes rows 0 to 2 of column k of Eigen's linear part.
        for (int k = 0; k < 3; ++k)
            global->m_X[1].rs[k] = math::float4(g.linear()(0, k), g.linear()(1, k), g.linear()(2, k), 0.0f);
        global->m_X[1].t = math::float4(g.translation().x(), g.translation().y(), g.translation().z(), 0.0f);

        ExposedTransform exposed{&target, 1, 1};
        AvatarBindingConstant binding;
        binding.exposedTransformCount = 1;
        binding.exposedTransforms = &exposed;
        // The binding constant keeps a pointer to this flag, so it has to live until the writer
        // has run.
        uint8_t scaleFlag = c.scaled ? 1 : 0;
        AnimatorGenericBindingConstant bindings;
        bindings.exposedScaleFlags = &scaleFlag;
        // A marker scale: with the flag at 0 it must survive, with the flag at 1 it must give way
        // to nodeS.
        target.SetLocalScale(Vector3f(7.0f, 7.0f, 7.0f));

        VorlaEngine::Animation::SetExposedSkeletonTransforms(*avatar, bindings, *local, *global, binding, 0);

        const Vector3f p = target.GetLocalPosition();
        EXPECT_NEAR(nodeT.x(), p.x, 1e-5f);
        EXPECT_NEAR(nodeT.y(), p.y, 1e-5f);
        EXPECT_NEAR(nodeT.z(), p.z, 1e-5f);
        const Quaternionf q = target.GetLocalRotation();
        // q and -q are the same rotation, so the absolute dot product is compared with 1 instead
        // of the components.
        EXPECT_NEAR(1.0f, std::fabs(q.x * nodeQ.x() + q.y * nodeQ.y() + q.z * nodeQ.z() + q.w * nodeQ.w()), 1e-5f);
        const Vector3f s = target.GetLocalScale();
        const Eigen::Vector3f expectedScale = c.scaled ? nodeS : Eigen::Vector3f(7.0f, 7.0f, 7.0f);
        EXPECT_NEAR(expectedScale.x(), s.x, 1e-4f);
        EXPECT_NEAR(expectedScale.y(), s.y, 1e-4f);
        EXPECT_NEAR(expectedScale.z(), s.z, 1e-4f);
    }
    // The poses and the avatar were created from the skeleton, so the skeleton is destroyed last.
    jorvel::skeleton::DestroySkeletonPose(global, jorvel_test::TestAllocator());
    jorvel::skeleton::DestroySkeletonPose(local, jorvel_test::TestAllocator());
    jorvel::animation::DestroyAvatarConstant(avatar, jorvel_test::TestAllocator());
    jorvel::skeleton::DestroySkeleton(skeleton, jorvel_test::TestAllocator());
}

// The parent scales x by -2 and the child scales evenly by 3. The child turns about x, an axis the
// parent's scale treats alike on both sides (y and z are both 1), so the expected global scale
// works out as (-6, 3, 3).
TEST_F(AnimationPropertyWritersTest, GlobalTRSOfANodeUnderAMirroringParent)
{
    Transform& parent = NewTransform("parent");
    Transform& child = *NewGameObject("child", true, &parent.GetGameObject()).QueryComponent<Transform>();
    const Eigen::Quaternionf parentQ(Eigen::AngleAxisf(0.5f, Eigen::Vector3f(0.0f, 1.0f, 0.0f)));
    const Eigen::Quaternionf childQ(Eigen::AngleAxisf(0.3f, Eigen::Vector3f(1.0f, 0.0f, 0.0f)));
    parent.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    parent.SetLocalRotation(Quaternionf(parentQ.x(), parentQ.y(), parentQ.z(), parentQ.w()));
    parent.SetLocalScale(Vector3f(-2.0f, 1.0f, 1.0f));
    child.SetLocalPosition(Vector3f(0.5f, 0.0f, -1.0f));
    child.SetLocalRotation(Quaternionf(childQ.x(), childQ.y(), childQ.z(), childQ.w()));
    child.SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));

    math::trsX x;
    VorlaEngine::Animation::GlobalXToTRS(child.GetTransformAccess(), x);

    // Position through the parent's matrix; the rotation mirrored by the
    // parent's scale (x is negative: y and z of the child's rotation flip).
    const Eigen::Affine3f parentM = Eigen::Translation3f(1.0f, 2.0f, 3.0f) * parentQ * Eigen::Scaling(-2.0f, 1.0f, 1.0f);
    // The point is scaled to (-1, 0, -1), turned by 0.5 radians about y and then moved, which
    // gives about (-0.357, 2, 2.602).
    const Eigen::Vector3f p = parentM * Eigen::Vector3f(0.5f, 0.0f, -1.0f);
    EXPECT_NEAR(p.x(), x.t.x, 1e-5f);
    EXPECT_NEAR(p.y(), x.t.y, 1e-5f);
    EXPECT_NEAR(p.z(), x.t.z, 1e-5f);
    // Eigen's constructor takes w first, unlike the Quaternionf calls above, which pass w last.
    const Eigen::Quaternionf mirrored(childQ.w(), childQ.x(), -childQ.y(), -childQ.z());
    const Eigen::Quaternionf q = parentQ * mirrored;
    EXPECT_NEAR(1.0f, std::fabs(q.x() * x.q.x + q.y() * x.q.y + q.z() * x.q.z + q.w() * x.q.w), 1e-5f);
    // The lossy scale: what the global matrix shows along the global rotation's axes.
    const Eigen::Matrix3f rs = parentM.linear() * childQ.toRotationMatrix() * 3.0f;
    // The transpose of a rotation matrix is its inverse, so this expresses the global matrix in
    // the axes of the global rotation; its diagonal is the scale along them.
    const Eigen::Matrix3f diagonal = q.toRotationMatrix().transpose() * rs;
    EXPECT_NEAR(diagonal(0, 0), x.s.x, 1e-4f);
    EXPECT_NEAR(diagonal(1, 1), x.s.y, 1e-4f);
    EXPECT_NEAR(diagonal(2, 2), x.s.z, 1e-4f);
}
} // namespace
