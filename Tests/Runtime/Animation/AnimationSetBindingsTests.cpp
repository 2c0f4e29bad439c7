// The slot table over a set of clips: the binding order, hash and equality
// against a Python reference, and the builder's slots, constant analysis and
// per-clip curve maps on small clips built here.
#include "Runtime/Animation/AnimationSetBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/ReserveKeyword.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Runtime/jorvel/crc32.h"
#include "Tests/Runtime/jorvel/ParameterTestSupport.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace VorlaEngine::Animation;

namespace
{
// For attribute 4, the Euler form, customBindingType carries the rotation order; the other
// attributes are usually built with 0.
GenericBinding Transform(uint32_t path, uint32_t attribute, uint8_t order = 0)
{
    GenericBinding b;
    b.pathHash = path;
    b.attribute = attribute;
    b.persistentTypeID = kTransformPersistentTypeID;
    b.customBindingType = order;
    return b;
}

// Builds a binding on something other than a transform by default. The pptr flag marks an object
// reference and isInt an integer; with both at 0 the binding is a float.
GenericBinding Property(uint32_t path, uint32_t attribute, int32_t type, uint8_t pptr = 0, uint8_t isInt = 0, int32_t script = 0,
                        uint8_t custom = 0)
{
    GenericBinding b;
    b.pathHash = path;
    b.attribute = attribute;
    b.persistentTypeID = type;
    b.pptrCurve = pptr;
    b.intCurve = isInt;
    b.script.SetInstanceID(script);
    b.customBindingType = custom;
    return b;
}

// A clip whose curves are numbered streamed, dense, then constant, as the
// runtime data numbers them; only the constants carry values here.
jorvel_test::TestClip MakeClip(std::vector<GenericBinding> bindings, uint32_t streamed, uint32_t dense, std::vector<float> constants)
{
    // Bindings take their curves in list order, as many as their attribute needs. A position
    // followed by a quaternion uses curves 0-2 and 3-6, so streamed, dense and constants together
    // should come to 7. The first constant belongs to curve streamed + dense.
    jorvel_test::ClipDesc desc;
    desc.curves.streamedCurves = streamed;
    desc.curves.denseCurves = dense;
    desc.curves.constants = std::move(constants);
    desc.bindings = std::move(bindings);
    return jorvel_test::BuildClip(desc);
}

// Builds over the clips and checks on destruction that everything went back.
struct Built
{
    // The vector is gone once the constructor returns, but the table goes on pointing at the clips
    // themselves. The tests therefore declare their clips before the Built, so that the clips are
    // destroyed after it.
    explicit Built(std::vector<AnimationClip*> clips)
    {
        bindings = CreateAnimationSetBindings(clips.data(), clips.size(), allocator);
    }
    ~Built()
    {
        // The count is read after the table is destroyed, so an allocation that was not returned
        // fails the test that made it. The check sits in the destructor body, while the allocator
        // member still exists.
        DestroyAnimationSetBindings(bindings, allocator);
        EXPECT_EQ(allocator.Live(), 0);
    }
    // The index follows the vector of clips passed in, null entries included.
    const jorvel::animation::AnimationSet::Clip& Clip(size_t i) const { return bindings->animationSet->m_ClipConstant[i]; }
    // Entries are numbered across all kinds, while an entry's m_Index counts within its own kind.
    const jorvel::ValueConstant& Value(size_t i) const { return bindings->animationSet->m_DynamicFullValuesConstant->m_ValueArray[i]; }

    jorvel_test::CountingAllocator allocator;
    AnimationSetBindings* bindings = nullptr;
};

// Passes the request through a temporary file on the script's standard input and returns what the
// script prints. Failure is reported as an empty string, so callers must check for that before
// comparing anything.
std::string RunReference(const char* script, const std::string& request)
{
    // mkstemp replaces the X characters in place, so this has to be a writable array.
    char path[] = "/tmp/set_bindings_reference_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return std::string();
    // A short write counts as failure, since the script would otherwise answer for a truncated
    // request.
    const bool written = write(fd, request.data(), request.size()) == ssize_t(request.size());
    close(fd);
    // Starts as a failure, so a reply is accepted only once the command has set the status to 0.
    int status = -1;
    std::string reply = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Runtime/Animation/" + script + "' < " + path,
                                   &status);
    // The file may go only after the command has finished reading it, and it goes on failure as
    // well.
    unlink(path);
    return written && status == 0 ? reply : std::string();
}

// A missing array comes out as -2, which keeps it apart from -1, the index of a slot that the clip
// does not feed.
std::vector<int> Indices(const int16_t* indices, uint32_t count)
{
    std::vector<int> out;
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(indices != nullptr ? indices[i] : -2);
    return out;
}
} // namespace

// The table holds near duplicates that differ in one field, such as rotation order, script,
// reference flag or integer flag, so that a comparison which ignores or wrongly includes a field
// disagrees with the reference on some pair.
TEST(GenericBinding, HashOrderAndEqualityMatchTheReference)
{
    // The top bit is set, so comparing paths as signed numbers would sort this one before 0
    // instead of after 7.
    const uint32_t high = 0xF00DBEEFu;
    const std::vector<GenericBinding> table = {
        Transform(0, 1), Transform(high, 1), Transform(7, 1), Transform(7, 2), Transform(7, 4, 4), Transform(7, 4, 1),
        Transform(3, 4), Transform(high, 2), Transform(7, 3), Transform(2, 3), Transform(7, 5), Transform(7, 1, 3),
        Property(7, 0x9A3C5E11u, 23), Property(7, 0x9A3C5E11u, 23, 0, 0, 0, 21), Property(7, 0x9A3C5E11u, 23, 1),
        Property(7, 0x9A3C5E11u, 23, 0, 1), Property(high, 0x9A3C5E11u, 23), Property(7, 2, 23), Property(7, 4, 23),
        Property(7, 0x11u, -3), Property(7, 0x11u, 114, 0, 0, -5001), Property(7, 0x11u, 114, 0, 0, 7001),
        Property(7, 0x11u, 114, 0, 0, 7001, 24), Property(0, 0x2C3E1A07u, kAnimatorPersistentTypeID, 0, 0, 0, kBindMuscle)};

    std::ostringstream request;
    // One line per binding; the reference answers by line position. The casts print the small
    // fields as numbers, because a byte-sized one would be streamed as a character.
    for (const GenericBinding& b : table)
        request << b.pathHash << ' ' << b.attribute << ' ' << b.script.GetInstanceID() << ' ' << b.persistentTypeID << ' '
                << int(b.customBindingType) << ' ' << int(b.pptrCurve) << ' ' << int(b.intCurve) << '\n';
    const std::string text = RunReference("generic_binding_reference.py", request.str());
    ASSERT_FALSE(text.empty());
    std::istringstream reply(text);

    std::vector<uint32_t> hashes(table.size());
    std::set<std::pair<size_t, size_t>> less, same;
    std::string kind;
    uint64_t a, b;
    // The reply is made of triples: "hash i h" gives the hash of entry i, while "less i j" and
    // "same i j" name a pair for which the relation holds. A pair that is not mentioned is
    // expected to be false.
    while (reply >> kind >> a >> b)
    {
        if (kind == "hash")
            hashes[a] = uint32_t(b);
        else
            (kind == "less" ? less : same).insert({a, b});
    }
    // Both orders of a pair are tested, and so is an entry against itself, which covers the rule
    // that nothing sorts before itself.
    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ(GenericBindingHashFunctor()(table[i]), hashes[i]) << i;
        for (size_t j = 0; j < table.size(); ++j)
        {
            EXPECT_EQ(table[i] < table[j], less.count({i, j}) != 0) << i << " < " << j;
            EXPECT_EQ(GenericBindingValueArrayUnique()(table[i], table[j]), same.count({i, j}) != 0) << i << " == " << j;
        }
    }
    // What the reference must agree on, spelled out.
    EXPECT_EQ(GenericBindingHashFunctor()(Transform(0x10, 4)), 0x10u ^ 0x20002u);
    EXPECT_EQ(GenericBindingHashFunctor()(Transform(0x10, 3)), 0x10u ^ 0x30003u);
    // Entries 3, 4 and 5 are the quaternion and two Euler orders of path 7; they count as one
    // property.
    EXPECT_TRUE(same.count({4, 5}) && same.count({3, 4}));
}

// Position, Euler and scale take three curves and the quaternion four; other attributes, 0 and 5
// among them, take one. A muscle binding needs both the animator type and kBindMuscle, hence the
// two negative cases with one of them missing.
TEST(GenericBinding, CurveCountsAndMuscleTest)
{
    const std::pair<uint32_t, int> counts[] = {{1, 3}, {2, 4}, {3, 3}, {4, 3}, {0, 1}, {5, 1}, {0x9A3C5E11u, 1}};
    for (const auto& c : counts)
        EXPECT_EQ(GetCurveCountForBindingType(c.first), c.second) << c.first;
    EXPECT_TRUE(IsMuscleBinding(Property(0, 99, kAnimatorPersistentTypeID, 0, 0, 0, kBindMuscle)));
    EXPECT_FALSE(IsMuscleBinding(Property(0, 99, kAnimatorPersistentTypeID, 0, 0, 0, 7)));
    EXPECT_FALSE(IsMuscleBinding(Property(0, 99, 23, 0, 0, 0, kBindMuscle)));
}

// An empty set still gets an animation set object, while its binding lists are null. The counts
// are unsigned, so a sum of 0 stands for all of them being 0.
TEST(AnimationSetBindings, NoClipsGiveAnEmptyTable)
{
    Built built({});
    const AnimationSetBindings& s = *built.bindings;
    EXPECT_EQ(s.floatBindingsCount + s.intBindingsCount + s.pptrBindingsCount + s.transformBindingsCount + s.animatedTransformCount +
                  s.constantTransformValueCount,
              0u);
    EXPECT_EQ(s.floatBindings, nullptr);
    EXPECT_EQ(s.intBindings, nullptr);
    EXPECT_EQ(s.pptrBindings, nullptr);
    EXPECT_EQ(s.transformBindings, nullptr);
    EXPECT_EQ(s.constantTransformValues, nullptr);
    ASSERT_NE(s.animationSet, nullptr);
    EXPECT_EQ(s.animationSet->m_ClipCount, 0u);
    // -1 says that no float slot holds the gravity weight; 0 would name a real slot.
    EXPECT_EQ(s.animationSet->m_GravityWeightIndex, -1);
    EXPECT_EQ(s.animationSet->m_ObjectCurveStride, 4);
}

TEST(AnimationSetBindings, QuaternionAndEulerCurvesOfOnePropertyShareOneRotationSlot)
{
    // Clip a: a position (curves 0-2) and the quaternion (3-6); clip b: the
    // Euler form (0-2, order 1) and another path's quaternion (3-6).
    jorvel_test::TestClip a = MakeClip({Transform(0x50, 1), Transform(0x50, 2)}, 7, 0, {});
    jorvel_test::TestClip b = MakeClip({Transform(0x50, 4, 1), Transform(0x40, 2)}, 7, 0, {});
    Built built({a.get(), b.get()});
    const AnimationSetBindings& s = *built.bindings;
    ASSERT_EQ(s.transformBindingsCount, 3u);
    EXPECT_EQ(s.animatedTransformCount, 3u);
    // Positions first, then rotations by path.
    EXPECT_EQ(s.transformBindings[0].attribute, 1u);
    EXPECT_EQ(s.transformBindings[1].pathHash, 0x40u);
    EXPECT_EQ(s.transformBindings[2].pathHash, 0x50u);

    const jorvel::animation::ClipBindings& ca = built.Clip(0).m_Bindings;
    const jorvel::animation::ClipBindings& cb = built.Clip(1).m_Bindings;
    // Path 0x40 gets rotation slot 0 and 0x50 slot 1. Clip a feeds slot 1 from curve 3 as a
    // quaternion. Clip b feeds slot 0 from curve 3 as a quaternion and slot 1 from curve 0 as
    // Euler angles. The two index arrays run in parallel, and -1 marks the form a clip does not
    // use.
    ASSERT_EQ(ca.m_QuaternionCount, 2u);
    EXPECT_EQ(Indices(ca.m_PositionIndex.Get(), 1), std::vector<int>({0}));
    EXPECT_EQ(Indices(ca.m_QuaternionIndex.Get(), 2), std::vector<int>({-1, 3}));
    EXPECT_EQ(Indices(ca.m_EulerIndex.Get(), 2), std::vector<int>({-1, -1}));
    EXPECT_EQ(Indices(cb.m_PositionIndex.Get(), 1), std::vector<int>({-1}));
    EXPECT_EQ(Indices(cb.m_QuaternionIndex.Get(), 2), std::vector<int>({3, -1}));
    EXPECT_EQ(Indices(cb.m_EulerIndex.Get(), 2), std::vector<int>({-1, 0}));
    EXPECT_EQ(cb.m_EulerRotationOrder[1], 1);
    // The count reaches one past the last sampled curve: both clips end with a quaternion on
    // curves 3-6, hence 7.
    EXPECT_EQ(built.Clip(0).m_TotalUsedOptimizedCurveCount, 7u);
    EXPECT_EQ(built.Clip(1).m_TotalUsedOptimizedCurveCount, 7u);

    // The value constant names the transforms by path and slot.
    const jorvel::ValueArrayConstant& values = *s.animationSet->m_DynamicFullValuesConstant;
    ASSERT_EQ(values.m_Count, 3u);
    EXPECT_EQ(built.Value(0).m_ID, 0x50u);
    EXPECT_EQ(built.Value(0).m_Type, uint32_t(jorvel::kPositionType));
    EXPECT_EQ(built.Value(2).m_ID, 0x50u);
    EXPECT_EQ(built.Value(2).m_Type, uint32_t(jorvel::kQuaternionType));
    // This is entry 2 of the table but rotation slot 1, because the index leaves out the position
    // entry before it.
    EXPECT_EQ(built.Value(2).m_Index, 1u);
}

TEST(AnimationSetBindings, ConstantsWithinOneMillionthStayConstant)
{
    // The limit is inclusive. Clip a's x is 0, so the difference is the case's own value without
    // rounding: 1e-6 passes, and the next float above it does not.
    const float step = 1e-6f;
    struct Case
    {
        float second;
        bool constant;
    } cases[] = {{step, true}, {-step, true}, {std::nextafter(step, 1.0f), false}, {0.0f, true}};
    for (const Case& c : cases)
    {
        // A scale held constant in two clips, its x differing by the case.
        jorvel_test::TestClip a = MakeClip({Transform(0x9, 3)}, 0, 0, {0.0f, 2.0f, 3.0f});
        jorvel_test::TestClip b = MakeClip({Transform(0x9, 3)}, 0, 0, {c.second, 2.0f, 3.0f});
        Built built({a.get(), b.get()});
        const AnimationSetBindings& s = *built.bindings;
        ASSERT_EQ(s.transformBindingsCount, 1u);
        EXPECT_EQ(s.animatedTransformCount, c.constant ? 0u : 1u) << c.second;
        ASSERT_EQ(s.constantTransformValueCount, c.constant ? 3u : 0u) << c.second;
        if (c.constant)
        {
            // The stored value is the first clip's 0, even when the second clip holds 1e-6.
            EXPECT_EQ(s.constantTransformValues[0], 0.0f);
            EXPECT_EQ(s.constantTransformValues[2], 3.0f);
        }
        // Constant curves are not sampled: nothing counts for evaluation.
        EXPECT_EQ(built.Clip(0).m_TotalUsedOptimizedCurveCount, c.constant ? 0u : 3u);
    }
}

TEST(AnimationSetBindings, VaryingTransformsPrecedeConstantOnesAndConstantsKeepTheirValues)
{
    // a: a sampled position of 0x1 (0-2), a constant position of 0x2 (3-5)
    // and a constant float (6), stored among the constants yet varying.
    // b: 0x2 is absent, a constant rotation of 0x3 (0-3).
    jorvel_test::TestClip a = MakeClip({Transform(0x1, 1), Transform(0x2, 1), Property(0x1, 0xABCu, 23)}, 3, 0, {4, 5, 6, 0.5f});
    jorvel_test::TestClip b = MakeClip({Transform(0x3, 2)}, 0, 0, {0, 0, 0, 1});
    Built built({a.get(), b.get()});
    const AnimationSetBindings& s = *built.bindings;
    ASSERT_EQ(s.transformBindingsCount, 3u);
    // Only 0x1 varies. Clip b lacks 0x2 and clip a lacks 0x3, but a missing binding does not turn
    // a constant into a varying property.
    EXPECT_EQ(s.animatedTransformCount, 1u);
    EXPECT_EQ(s.transformBindings[0].pathHash, 0x1u);
    EXPECT_EQ(s.transformBindings[1].pathHash, 0x2u);
    EXPECT_EQ(s.transformBindings[2].pathHash, 0x3u);
    ASSERT_EQ(s.constantTransformValueCount, 7u);
    // The constants lie end to end in slot order: three for the position of 0x2, then four for the
    // rotation of 0x3.
    const std::vector<float> constants(s.constantTransformValues, s.constantTransformValues + 7);
    EXPECT_EQ(constants, std::vector<float>({4, 5, 6, 0, 0, 0, 1}));
    ASSERT_EQ(s.floatBindingsCount, 1u);
    EXPECT_EQ(s.floatBindings[0].attribute, 0xABCu);
    // Curves up to the float must be sampled; b samples nothing.
    EXPECT_EQ(built.Clip(0).m_TotalUsedOptimizedCurveCount, 7u);
    EXPECT_EQ(Indices(built.Clip(0).m_Bindings.m_FloatIndex.Get(), 1), std::vector<int>({6}));
    EXPECT_EQ(built.Clip(1).m_TotalUsedOptimizedCurveCount, 0u);
    // The clip map still names the curve of a constant binding, although the clip samples nothing.
    EXPECT_EQ(Indices(built.Clip(1).m_Bindings.m_QuaternionIndex.Get(), 1), std::vector<int>({0}));
}

TEST(AnimationSetBindings, ObjectReferencesTakeTheIntegerSlotsAfterTheIntegers)
{
    // The reference binding's type sorts before the integer's.
    jorvel_test::TestClip clip = MakeClip({Property(0, 0x77u, 300, 0, 1), Property(0, 0x66u, 12, 1), Property(0, 0x55u, 12), Property(0, 0x88u, 400, 0, 1)}, 4,
                  0, {});
    clip->GetObjectReferences().push_back(PPtr<Object>(1234));
    clip->GetObjectReferences().push_back(PPtr<Object>(-42));
    Built built({clip.get()});
    const AnimationSetBindings& s = *built.bindings;
    // Integers take slots 0 (0x77) and 1 (0x88), and the reference 0x66 takes slot 2 even though
    // its type sorts first. It sits on curve 1 of the clip, so the curve map reads {0, 3, 1} and
    // the reference flags {0, 0, 1}.
    ASSERT_EQ(s.intBindingsCount, 2u);
    ASSERT_EQ(s.pptrBindingsCount, 1u);
    ASSERT_EQ(s.floatBindingsCount, 1u);
    EXPECT_EQ(s.intBindings[0].attribute, 0x77u);
    EXPECT_EQ(s.intBindings[1].attribute, 0x88u);

    const jorvel::animation::ClipBindings& c = built.Clip(0).m_Bindings;
    ASSERT_EQ(c.m_IntCount, 3u);
    EXPECT_EQ(Indices(c.m_IntIndex.Get(), 3), std::vector<int>({0, 3, 1}));
    EXPECT_EQ(Indices(c.m_IntReference.Get(), 3), std::vector<int>({0, 0, 1}));
    EXPECT_EQ(Indices(c.m_FloatIndex.Get(), 1), std::vector<int>({2}));
    // The reference table: the objects' IDs, four bytes apart.
    ASSERT_EQ(c.m_ReferenceTableSize, 8u);
    int32_t ids[2];
    std::memcpy(ids, c.m_ReferenceTable.Get(), sizeof(ids));
    EXPECT_EQ(ids[0], 1234);
    EXPECT_EQ(ids[1], -42);

    // Floats, integers, then references after the integers.
    const uint32_t expected[][3] = {{0x55u, jorvel::kFloatType, 0}, {0x77u, jorvel::kInt32Type, 0}, {0x88u, jorvel::kInt32Type, 1},
                                    {0x66u, jorvel::kInt32Type, 2}};
    ASSERT_EQ(s.animationSet->m_DynamicFullValuesConstant->m_Count, 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(built.Value(i).m_ID, expected[i][0]) << i;
        EXPECT_EQ(built.Value(i).m_Type, expected[i][1]) << i;
        EXPECT_EQ(built.Value(i).m_Index, expected[i][2]) << i;
    }
}

TEST(AnimationSetBindings, MuscleBindingsGetNoSlotButCountTheirCurves)
{
    // Muscles are driven through the clip's muscle table, never a slot.
    jorvel_test::TestClip clip = MakeClip({Property(0, 0x1234u, kAnimatorPersistentTypeID, 0, 0, 0, kBindMuscle), Property(0, 0x99u, 23)}, 2, 0, {});
    // Curve 4 in the muscle table asks for five curves, while the float on curve 1 would need just
    // two.
    clip.muscle->m_CurveIndexArray[20] = 4;
    Built built({clip.get()});
    const AnimationSetBindings& s = *built.bindings;
    EXPECT_EQ(s.floatBindingsCount, 1u);
    EXPECT_EQ(s.intBindingsCount + s.pptrBindingsCount + s.transformBindingsCount, 0u);
    // The muscle binding has no slot but still takes curve 0, so the float after it reads curve 1.
    EXPECT_EQ(Indices(built.Clip(0).m_Bindings.m_FloatIndex.Get(), 1), std::vector<int>({1}));
    // The muscle table's highest curve outweighs the sampled bindings.
    EXPECT_EQ(built.Clip(0).m_TotalUsedOptimizedCurveCount, 5u);
}

TEST(AnimationSetBindings, GravityWeightRootMotionAndClipsWithoutData)
{
    const uint32_t gravity = jorvel::CRCKey(jorvel::eGravityWeight);
    EXPECT_EQ(gravity, jorvel::crc32("GravityWeight"));
    jorvel_test::TestClip clip = MakeClip({Property(0, 0x10u, kAnimatorPersistentTypeID), Property(0, gravity, kAnimatorPersistentTypeID)}, 2, 0, {});
    jorvel_test::TestClip noData = MakeClip({Property(0, 0x5u, 23)}, 1, 0, {});
    // The clip keeps its binding and its object, so the checks below show that both are ignored.
    noData->SetJorvelDataValid(false);
    noData->GetObjectReferences().push_back(PPtr<Object>(5));

    {
        Built built({nullptr, clip.get(), noData.get()});
        const jorvel::animation::AnimationSet& set = *built.bindings->animationSet;
        // The two floats come from the second clip; 0x5 of the clip without data adds none.
        EXPECT_EQ(built.bindings->floatBindingsCount, 2u);
        EXPECT_EQ(set.m_GravityWeightIndex, 1);
        EXPECT_EQ(set.m_RootMotionFlag, 0);
        // A null clip keeps its place, so the positions of the clips after it do not shift.
        EXPECT_EQ(set.m_ClipConstant[0].m_Clip, nullptr);
        EXPECT_EQ(set.m_ClipConstant[1].m_Clip, clip.get());
        // A clip without data keeps its pointer and nothing else.
        EXPECT_EQ(set.m_ClipConstant[2].m_Clip, noData.get());
        EXPECT_EQ(set.m_ClipConstant[2].m_Bindings.m_FloatIndex.Get(), nullptr);
        EXPECT_EQ(set.m_ClipConstant[2].m_Bindings.m_ReferenceTable.Get(), nullptr);
    }
    // A transform whose path hashes like the weight's name is no weight.
    {
        // A transform's value entry is identified by its path and a float's by its attribute, so
        // the two can carry the same ID. Looking for the weight by ID alone would find this
        // transform.
        jorvel_test::TestClip named = MakeClip({Transform(gravity, 1)}, 3, 0, {});
        Built built({named.get()});
        EXPECT_EQ(built.bindings->animationSet->m_GravityWeightIndex, -1);
    }
    // A curve in a motion slot (0-6) or a root slot (7-13) raises the flag.
    for (int slot : {3, 10})
    {
        jorvel_test::TestClip moving = MakeClip({Property(0, 0x10u, 23)}, 1, 0, {});
        // Curve 0 is a valid curve, so the test for use has to be "not negative" rather than "not
        // zero".
        moving.muscle->m_CurveIndexArray[slot] = 0;
        Built built({clip.get(), moving.get()});
        EXPECT_EQ(built.bindings->animationSet->m_RootMotionFlag, 1) << slot;
    }
}

TEST(AnimationSetBindings, ManyClipsUseTheTemporaryAllocator)
{
    // More clip pointers than fit on the stack.
    std::vector<jorvel_test::TestClip> clips;
    // The pointers are taken while the vector is still growing, which works only as long as a clip
    // stays put when its TestClip is moved.
    std::vector<AnimationClip*> pointers;
    for (int i = 0; i < 300; ++i)
    {
        // Clips with the same i % 7 share both path and value, so the 300 clips reduce to seven
        // slots, all constant.
        clips.push_back(MakeClip({Transform(uint32_t(i % 7), 1)}, 0, 0, {float(i % 7), 0, 0}));
        pointers.push_back(clips.back().get());
    }
    Built built(pointers);
    EXPECT_EQ(built.bindings->transformBindingsCount, 7u);
    EXPECT_EQ(built.bindings->animatedTransformCount, 0u);
    EXPECT_EQ(built.bindings->animationSet->m_ClipCount, 300u);
}

TEST(AnimationSetBindings, ABindingFlaggedBothWaysIsOneObjectReferenceEverywhere)
{
    // Its slot, its list, its value entry and its clip flag must all agree,
    // or the value array and the clip maps name different slots.
    jorvel_test::TestClip clip = MakeClip({Property(0, 0xB0u, 40, 1, 1), Property(0, 0xA0u, 50, 0, 1), Property(0, 0xC0u, 60, 1)}, 3, 0, {});
    Built built({clip.get()});
    const AnimationSetBindings& s = *built.bindings;
    // 0xB0 carries both flags and must count as a reference, which leaves 0xA0 as the one integer
    // and makes two references.
    ASSERT_EQ(s.intBindingsCount, 1u);
    ASSERT_EQ(s.pptrBindingsCount, 2u);
    EXPECT_EQ(s.intBindings[0].attribute, 0xA0u);
    const jorvel::animation::ClipBindings& c = built.Clip(0).m_Bindings;
    ASSERT_EQ(c.m_IntCount, 3u);
    // Each integer entry's slot is fed by the curve of the binding it names.
    const std::pair<uint32_t, int> curveOf[] = {{0xB0u, 0}, {0xA0u, 1}, {0xC0u, 2}};
    // Entries are matched by attribute, so the test does not depend on which of the two references
    // comes first.
    for (uint32_t v = 0; v < 3; ++v)
    {
        const jorvel::ValueConstant& value = built.Value(v);
        ASSERT_EQ(value.m_Type, uint32_t(jorvel::kInt32Type));
        // Guards the index before it is used on the two three-entry arrays below.
        ASSERT_LT(value.m_Index, 3u);
        for (const auto& [attribute, curve] : curveOf)
            if (attribute == value.m_ID)
            {
                EXPECT_EQ(c.m_IntIndex[value.m_Index], curve) << std::hex << attribute;
                EXPECT_EQ(c.m_IntReference[value.m_Index], attribute == 0xA0u ? 0 : 1) << std::hex << attribute;
            }
    }
}

TEST(AnimationSetBindings, ATransformAttributeOutsideTheFourGetsNoSlotAndNoValue)
{
    // Attribute 5 gets no slot but still takes one curve, which is why the position starts at
    // curve 1 and the clip has four curves in all.
    jorvel_test::TestClip clip = MakeClip({Transform(0x1, 5), Transform(0x1, 1)}, 4, 0, {});
    Built built({clip.get()});
    const AnimationSetBindings& s = *built.bindings;
    ASSERT_EQ(s.transformBindingsCount, 1u);
    EXPECT_EQ(s.transformBindings[0].attribute, 1u);
    EXPECT_EQ(s.animatedTransformCount, 1u);
    ASSERT_EQ(s.animationSet->m_DynamicFullValuesConstant->m_Count, 1u);
    EXPECT_EQ(built.Value(0).m_Type, uint32_t(jorvel::kPositionType));
    EXPECT_EQ(Indices(built.Clip(0).m_Bindings.m_PositionIndex.Get(), 1), std::vector<int>({1}));
}

TEST(AnimationSetBindings, CurvesPastTheSixteenBitIndexFeedNothing)
{
    // 16384 rotations take curves 0..65535; the float after them is curve
    // 65536, which a 16-bit index would turn into curve 0.
    std::vector<GenericBinding> bindings;
    // The paths rise with i, so the rotation of path i + 1 lands in slot i and its first curve is
    // i * 4.
    for (uint32_t i = 0; i < 16384; ++i)
        bindings.push_back(Transform(i + 1, 2));
    bindings.push_back(Property(0, 0xF1u, 23));
    jorvel_test::TestClip clip = MakeClip(bindings, 65537, 0, {});
    Built built({clip.get()});
    const jorvel::animation::ClipBindings& c = built.Clip(0).m_Bindings;
    ASSERT_EQ(c.m_FloatCount, 1u);
    EXPECT_EQ(c.m_FloatIndex[0], -1);
    ASSERT_EQ(c.m_QuaternionCount, 16384u);
    // Slot 8191 starts at 32764 and its fourth curve is 32767, the largest signed 16-bit value.
    // Slot 8192 would start at 32768, so it gets -1.
    EXPECT_EQ(c.m_QuaternionIndex[8191], 8191 * 4);
    // 32764 is the last curve a signed 16-bit index reaches with four curves.
    EXPECT_EQ(c.m_QuaternionIndex[8192], -1);
}

TEST(AnimationSetBindings, ConstantsOfTheTwoRotationFormsAreNotComparedWithEachOther)
{
    // Euler degrees that happen to equal a quaternion's x, y, z: the rotations
    // differ, so the property must vary for the Euler clip to be sampled.
    jorvel_test::TestClip quaternion = MakeClip({Transform(0x7, 2)}, 0, 0, {0.1f, 0.2f, 0.3f, 0.927f});
    jorvel_test::TestClip euler = MakeClip({Transform(0x7, 4, 4)}, 0, 0, {0.1f, 0.2f, 0.3f});
    Built built({quaternion.get(), euler.get()});
    EXPECT_EQ(built.bindings->animatedTransformCount, 1u);
    EXPECT_EQ(built.bindings->constantTransformValueCount, 0u);
    // The Euler clip's three constants now have to be sampled, because the shared slot varies.
    EXPECT_EQ(built.Clip(1).m_TotalUsedOptimizedCurveCount, 3u);
    // One form alone in two clips stays constant.
    jorvel_test::TestClip eulerAgain = MakeClip({Transform(0x7, 4, 4)}, 0, 0, {0.1f, 0.2f, 0.3f});
    Built same({euler.get(), eulerAgain.get()});
    EXPECT_EQ(same.bindings->animatedTransformCount, 0u);
    EXPECT_EQ(same.bindings->constantTransformValueCount, 3u);
    // Equal angles in another rotation order are another rotation: one slot, varying.
    jorvel_test::TestClip otherOrder = MakeClip({Transform(0x7, 4, 1)}, 0, 0, {0.1f, 0.2f, 0.3f});
    Built orders({euler.get(), otherOrder.get()});
    ASSERT_EQ(orders.bindings->transformBindingsCount, 1u);
    EXPECT_EQ(orders.bindings->animatedTransformCount, 1u);
    EXPECT_EQ(orders.bindings->constantTransformValueCount, 0u);
    // The order is kept per clip, not per slot, so two clips can feed one slot with different
    // orders.
    EXPECT_EQ(orders.Clip(0).m_Bindings.m_EulerRotationOrder[0], 4);
    EXPECT_EQ(orders.Clip(1).m_Bindings.m_EulerRotationOrder[0], 1);
    EXPECT_EQ(orders.Clip(1).m_TotalUsedOptimizedCurveCount, 3u);
}

TEST(AnimationSetBindings, AConstantBindingPastTheStoredConstantsVaries)
{
    // A damaged clip: the position's three constants are not all there.
    jorvel_test::TestClip clip = MakeClip({Property(0, 0xF1u, 23), Transform(0x2, 1)}, 1, 0, {0.5f});
    Built built({clip.get()});
    EXPECT_EQ(built.bindings->animatedTransformCount, 1u);
    EXPECT_EQ(built.bindings->constantTransformValueCount, 0u);
}

namespace
{
// The built table in the reference's text form.
std::string Dump(const AnimationSetBindings& s, size_t clipCount)
{
    // The text is compared with the script's reply as a whole, so line order, spacing and names
    // are part of the format and have to change on both sides together.
    std::ostringstream out;
    const auto bindings = [&out](const char* name, const GenericBinding* list, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            out << name << ' ' << list[i].pathHash << ' ' << list[i].attribute << ' ' << list[i].persistentTypeID << '\n';
    };
    bindings("float", s.floatBindings, s.floatBindingsCount);
    bindings("int", s.intBindings, s.intBindingsCount);
    bindings("pptr", s.pptrBindings, s.pptrBindingsCount);
    for (uint32_t i = 0; i < s.transformBindingsCount; ++i)
        out << "transform " << s.transformBindings[i].pathHash << ' ' << s.transformBindings[i].attribute << '\n';
    out << "animated " << s.animatedTransformCount << "\nconstants";
    char number[32];
    for (uint32_t i = 0; i < s.constantTransformValueCount; ++i)
    {
        // Nine significant digits are enough to tell any two floats apart, so equal text means
        // equal values.
        std::snprintf(number, sizeof(number), " %.9g", double(s.constantTransformValues[i]));
        out << number;
    }
    out << '\n';
    const jorvel::animation::AnimationSet& set = *s.animationSet;
    const jorvel::ValueArrayConstant* values = set.m_DynamicFullValuesConstant;
    for (uint32_t i = 0; values != nullptr && i < values->m_Count; ++i)
        out << "value " << values->m_ValueArray[i].m_ID << ' ' << values->m_ValueArray[i].m_Type << ' ' << values->m_ValueArray[i].m_Index
            << '\n';
    out << "gravity " << set.m_GravityWeightIndex << '\n';
    for (size_t k = 0; k < clipCount; ++k)
    {
        const jorvel::animation::AnimationSet::Clip& clip = set.m_ClipConstant[k];
        const jorvel::animation::ClipBindings& c = clip.m_Bindings;
        // A null clip and one without runtime data print alike, just as both are described to the
        // reference as "none".
        if (clip.m_Clip == nullptr || clip.m_Clip->GetRuntimeAsset() == nullptr)
        {
            out << "clip " << k << " none\n";
            continue;
        }
        out << "clip " << k << " total " << clip.m_TotalUsedOptimizedCurveCount << '\n';
        // The array's type is left open, so one lambda serves the curve indices, rotation orders
        // and reference flags. The cast prints byte-sized elements as numbers, and -2 again marks
        // a missing array.
        const auto list = [&](const char* name, const auto* array, uint32_t count) {
            out << "clip " << k << ' ' << name;
            for (uint32_t i = 0; i < count; ++i)
                out << ' ' << (array != nullptr ? int(array[i]) : -2);
            out << '\n';
        };
        list("pos", c.m_PositionIndex.Get(), c.m_PositionCount);
        list("quat", c.m_QuaternionIndex.Get(), c.m_QuaternionCount);
        // Euler indices and rotation orders are parallel to the quaternion indices, so all three
        // use the rotation slot count.
        list("euler", c.m_EulerIndex.Get(), c.m_QuaternionCount);
        list("order", c.m_EulerRotationOrder.Get(), c.m_QuaternionCount);
        list("scale", c.m_ScaleIndex.Get(), c.m_ScaleCount);
        list("float", c.m_FloatIndex.Get(), c.m_FloatCount);
        list("int", c.m_IntIndex.Get(), c.m_IntCount);
        // Integers and references share their slots, so the flags run to the same count as the
        // integer indices.
        list("ref", c.m_IntReference.Get(), c.m_IntCount);
    }
    return out.str();
}
} // namespace

TEST(AnimationSetBindings, RandomClipSetsMatchTheReferenceModel)
{
    const uint32_t gravity = jorvel::crc32("GravityWeight");
    // Properties that clips share: both rotation forms of some paths, muscles,
    // integers and references on several types, an unknown transform attribute.
    const std::vector<GenericBinding> pool = {
        Transform(0, 1), Transform(0, 2), Transform(0, 4, 4), Transform(0, 3), Transform(0x11, 1), Transform(0x11, 2),
        Transform(0x11, 4, 1), Transform(0x22, 3), Transform(0x22, 4, 2), Transform(0x22, 4, 4), Transform(0x33, 1), Transform(0x33, 6), Transform(gravity, 1),
        Property(0, gravity, kAnimatorPersistentTypeID), Property(0, 0x1001u, kAnimatorPersistentTypeID, 0, 0, 0, kBindMuscle),
        Property(0, 0x1002u, kAnimatorPersistentTypeID, 0, 0, 0, kBindMuscle), Property(0x11, 0x2001u, 23), Property(0x22, 0x2002u, 23),
        Property(0x11, 0x2003u, 212, 0, 1), Property(0x22, 0x2004u, 20, 0, 1), Property(0x11, 0x2005u, 114, 1),
        Property(0x11, 0x2006u, 8, 1), Property(0x33, 0x2007u, 30, 1, 1), Property(0x33, 0x2008u, 23, 0, 0, 0, 21)};
    // These values straddle the constant limit: 0 and 1e-6 count as equal, while 0 and 2e-6 do
    // not.
    const float constants[] = {0.0f, 1e-6f, 2e-6f, 0.5f, 1.0f};

    // Every set is described to the reference in one request, then built.
    constexpr uint32_t kSets = 60;
    std::ostringstream request;
    std::vector<std::vector<jorvel_test::TestClip>> sets(kSets);
    std::vector<std::vector<AnimationClip*>> setPointers(kSets);
    std::vector<std::string> descriptions(kSets);
    for (uint32_t seed = 0; seed < kSets; ++seed)
    {
        // The seed fixes the set, so a failing number can be run again. The draws form one
        // sequence: adding, removing or moving a call to below changes what follows it in the same
        // set.
        std::mt19937 random(seed + 1);
        std::vector<jorvel_test::TestClip>& clips = sets[seed];
        std::vector<AnimationClip*>& pointers = setPointers[seed];
        std::ostringstream description;
        // The standard fixes mt19937's output but not that of its distributions, so a plain
        // remainder gives the same sets on any library.
        const auto below = [&random](uint32_t n) { return uint32_t(random() % n); };
        const size_t clipCount = below(5);
        for (size_t k = 0; k < clipCount; ++k)
        {
            // Shape 0 is a null clip, shape 1 a clip without data, and the other six are ordinary
            // clips.
            const uint32_t shape = below(8);
            if (shape == 0)
            {
                pointers.push_back(nullptr);
                description << "clip " << k << " none\n";
                continue;
            }
            std::vector<GenericBinding> bindings;
            for (const GenericBinding& b : pool)
                if (below(2) == 0)
                    bindings.insert(bindings.begin() + below(uint32_t(bindings.size()) + 1), b);
            uint32_t curves = 0;
            for (const GenericBinding& b : bindings)
                curves += uint32_t(GetCurveCount(b));
            // Of the curves, sampled are streamed or dense and the rest constant. With 10 curves,
            // sampled 6 and streamed 4, curves 0-3 are streamed, 4-5 dense and 6-9 constant.
            // Either part may be empty.
            const uint32_t sampled = below(curves + 1);
            const uint32_t streamed = below(sampled + 1);
            // Now and then the constants stop short, as in a damaged clip.
            const uint32_t constantCount = curves - sampled - (below(6) == 0 ? below(curves - sampled + 1) : 0);
            std::vector<float> values;
            for (uint32_t i = 0; i < constantCount; ++i)
                values.push_back(constants[below(5)]);
            clips.push_back(MakeClip(bindings, streamed, sampled - streamed, values));
            // -1 leaves the muscle table without a curve here; otherwise the number can reach
            // curves + 3, past the clip's last curve.
            const int32_t muscleCurve = below(3) == 0 ? int32_t(below(curves + 4)) : -1;
            clips.back().muscle->m_CurveIndexArray[below(200)] = muscleCurve;
            // Invalidated after being filled, so its bindings are present and must be ignored.
            if (shape == 1)
                clips.back()->SetJorvelDataValid(false);
            pointers.push_back(clips.back().get());

            if (shape == 1)
            {
                description << "clip " << k << " none\n";
                continue;
            }
            description << "clip " << k << " data " << streamed << ' ' << sampled - streamed << ' ' << muscleCurve << '\n';
            for (const GenericBinding& b : bindings)
                description << "b " << b.pathHash << ' ' << b.attribute << ' ' << b.script.GetInstanceID() << ' ' << b.persistentTypeID << ' '
                        << int(b.customBindingType) << ' ' << int(b.pptrCurve) << ' ' << int(b.intCurve) << '\n';
            // The constants follow the bindings on a line starting with "c", which is written even
            // when there are none.
            description << 'c';
            char number[32];
            for (float v : values)
            {
                std::snprintf(number, sizeof(number), " %.9g", double(v));
                description << number;
            }
            description << '\n';
        }
        descriptions[seed] = description.str();
        // The script's reply is cut at the same "next" line, so replies and sets stay in step.
        request << descriptions[seed] << "next\n";
    }
    std::istringstream reply(RunReference("set_bindings_reference.py", request.str()));
    for (uint32_t seed = 0; seed < kSets; ++seed)
    {
        std::string expected, line;
        while (std::getline(reply, line) && line != "next")
            expected += line + "\n";
        // Even a set without clips has "animated", "constants" and "gravity" lines, so an empty
        // text means that the script failed or its reply ended early.
        ASSERT_FALSE(expected.empty()) << seed;
        // Built inside the loop, so the allocator check runs for each set before the next one
        // begins.
        Built built(setPointers[seed]);
        EXPECT_EQ(Dump(*built.bindings, setPointers[seed].size()), expected) << "set " << seed << "\n" << descriptions[seed];
    }
}
