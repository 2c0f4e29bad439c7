/*
 * Sends a managed object holding a curve, a gradient and an array of curves through the scripting
 * serializer and back, then compares the native objects behind the script wrappers. The holder
 * class comes from a small test image whose field table describes a C++ struct with the same
 * layout. One adapter carries the object through writing, reading and type tree generation, so the
 * three passes share a single Transfer path and have to agree on the order of the fields.
 */
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Scripts/Engine/PlayableScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

using namespace VorlaEngineScripts;

namespace
{
// Native view of a managed Holder instance, so the object header has to come first. The field
// table takes its offsets from this struct and the class definition takes its size; a new member
// also needs a row in kHolderFields before the serializer can see it.
struct HolderScript
{
    DravikObject header;
    AnimationCurveScript* curve;
    GradientScript* gradient;
    DravikArray* curves;
};

const DravikFieldDefinition kHolderFields[] = {
    {"curve", "VorlaEngine.AnimationCurve", offsetof(HolderScript, curve), kDravikFieldPublic},
    {"gradient", "VorlaEngine.Gradient", offsetof(HolderScript, gradient), kDravikFieldPublic},
    {"curves", "VorlaEngine.AnimationCurve[]", offsetof(HolderScript, curves), kDravikFieldPublic},
};
const DravikClassDefinition kTestClasses[] = {
    {"CurveFieldTests", "Holder", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(HolderScript), kHolderFields},
};

DravikClass* HolderClass()
{
    // The static initializer registers the image once, on the first call, and later calls go
    // straight to the lookup below. The lookup by image name depends on that registration having
    // run.
    static const bool registered = [] {
        dravik_image_add_classes(dravik_image_register("CurveFieldTests.dll"), kTestClasses);
        AddCommonTransferFunctionsToScriptingTraitsCache();
        return true;
    }();
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("CurveFieldTests.dll"), "CurveFieldTests", "Holder");
}

// Gives a managed object the Transfer and GetTypeString members of a native serializable type. The
// class is taken from the object itself, so the object must be set before a transfer starts.
struct Fields
{
    ScriptingObjectPtr object;
    static const char* GetTypeString() { return "Holder"; }
    template<class T>
    void Transfer(T& transfer)
    {
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
    }
};

AnimationCurve& CurveOf(AnimationCurveScript* curve)
{
    return *static_cast<AnimationCurve*>(curve->m_Ptr);
}

DravikArray* Keys(std::initializer_list<KeyframeScript> keys)
{
    DravikArray* array = dravik_array_new(ScriptClassOf<KeyframeScript>(), uint32_t(keys.size()));
    uint32_t i = 0;
    // Keyframes lie inline in the array as plain structs, not as references, so each one is copied
    // bytewise into its slot.
    for (const KeyframeScript& key : keys)
        std::memcpy(dravik_array_addr(array, sizeof(KeyframeScript), i++), &key, sizeof(KeyframeScript));
    return array;
}
} // namespace

TEST(CurveAndGradientFields, ScriptCurvesAndGradientsRoundTripThroughTheirNativeForms)
{
    auto* source = reinterpret_cast<HolderScript*>(dravik_object_new(HolderClass()));
    source->curve = NewAnimationCurve(Keys({{0, 1, 0, 0}, {2, 5, 0, 0}}));
    // Post infinity here and the gradient mode below are set on the native objects behind m_Ptr.
    // Finding them again in the copy shows that native state was stored, not just the wrapper.
    CurveOf(source->curve).SetPostInfinity(0);
    source->gradient = NewGradient();
    static_cast<Gradient*>(source->gradient->m_Ptr)->m_Mode = 1;
    source->curves = dravik_array_new(ScriptClassOf<AnimationCurveScript>(), 1);
    dravik_array_set_ref(source->curves, 0, reinterpret_cast<DravikObject*>(NewAnimationCurve(Keys({{1, 3, 0, 0}}))));
    Fields write{reinterpret_cast<ScriptingObjectPtr>(source)};
    const std::vector<uint8_t> bytes = WriteValue(write);
    // The curve first: its key count, then time, value, inSlope, outSlope of each key.
    int32_t count = 0;
    // Guards the memcpy below. Two keys of four floats take 2 * 16 bytes after the 4-byte count,
    // 36 in all; this is a lower bound because the gradient and the curve array follow.
    ASSERT_GE(bytes.size(), 4u + 2 * 16u);
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(2, count);

    auto* copy = reinterpret_cast<HolderScript*>(dravik_object_new(HolderClass()));
    Fields read{reinterpret_cast<ScriptingObjectPtr>(copy)};
    EXPECT_EQ(bytes.size(), ReadValue(read, bytes));
    // Null wrapper fields receive new wrappers with the stored values.
    ASSERT_NE(nullptr, copy->curve);
    ASSERT_EQ(2, CurveOf(copy->curve).GetKeyCount());
    EXPECT_EQ(2.0f, CurveOf(copy->curve).GetKey(1).time);
    // Time 1 lies halfway between the keys (0, 1) and (2, 5). Both slopes are zero, so the curve
    // passes through the middle value there: 1 + (5 - 1) / 2 = 3.
    EXPECT_FLOAT_EQ(3.0f, CurveOf(copy->curve).Evaluate(1.0f));
    EXPECT_EQ(0, CurveOf(copy->curve).GetPostInfinity());
    ASSERT_NE(nullptr, copy->gradient);
    EXPECT_EQ(1, static_cast<Gradient*>(copy->gradient->m_Ptr)->m_Mode);
    ASSERT_NE(nullptr, copy->curves);
    ASSERT_EQ(1u, dravik_array_length(copy->curves));
    auto* element = reinterpret_cast<AnimationCurveScript*>(dravik_array_get_ref(copy->curves, 0));
    ASSERT_NE(nullptr, element);
    EXPECT_EQ(1.0f, CurveOf(element).GetKey(0).time);

    TypeTree tree;
    GenerateTree(read, tree);
    TypeTreeIterator curve = FindNode(tree, "curve");
    ASSERT_FALSE(curve.IsNull());
    EXPECT_STREQ("AnimationCurve", curve.Type());
    EXPECT_EQ(2, curve.GetNode().m_Version);
    EXPECT_FALSE(FindNode(tree, "curve/m_Curve").IsNull());
    EXPECT_FALSE(FindNode(tree, "curve/m_RotationOrder").IsNull());
    EXPECT_STREQ("Gradient", FindNode(tree, "gradient").Type());
}
