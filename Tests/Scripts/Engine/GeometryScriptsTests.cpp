/*
 * Calls script classes such as Rect, Color, Plane and RectOffset by name through the managed
 * runtime and compares the results with values worked out by hand. A value type is passed by the
 * address of a local and a managed object as its own pointer. Setters and constructors called on a
 * value type change that local in place, so its fields can be read straight afterwards. RectOffset
 * is a managed object in front of a native record, so its tests also count records across garbage
 * collections.
 */
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// Copies the value out of a boxed result. An exception is recorded as a failure without ending the
// test, and a null result gives T{}, so no null pointer is followed. T must match the boxed type,
// since the cast is unchecked.
template<class T>
T Unbox(const Outcome& outcome)
{
    EXPECT_EQ(outcome.exception, nullptr) << outcome.ExceptionMessage();
    return outcome.result != nullptr ? *static_cast<T*>(dravik_object_unbox(outcome.result)) : T{};
}

// Contains is overloaded on its parameter type, so the type's name picks the method. Taking both
// by value gives the call copies whose addresses it can pass.
bool Contains(RectScript rect, Vector2Script point)
{
    return CallOverload(EngineClass("Rect"), "Contains", "VorlaEngine.Vector2", &rect, {&point}).Bool();
}

bool Overlaps(RectScript a, RectScript b)
{
    return Call(EngineClass("Rect"), "Overlaps", &a, {&b}).Bool();
}

bool OverlapsInverse(RectScript a, RectScript b, bool allowInverse)
{
    return Call(EngineClass("Rect"), "Overlaps", &a, {&b, &allowInverse}).Bool();
}
} // namespace

TEST(ScriptRect, ContainmentIsHalfOpenOnTheMaxEdges)
{
    const RectScript r{0, 0, 10, 10};
    struct Case
    {
        Vector2Script point;
        bool inside;
    };
    // The minimum edge is inside and the maximum edge outside: x 0 counts, x 10 does not. NaN
    // fails every ordered comparison, so it is outside.
    const Case cases[] = {{{0, 0}, true}, {{9.99f, 5}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-0.01f, 5}, false}, {{NAN, 5}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Contains(r, c.point), c.inside) << c.point.x << "," << c.point.y;
    RectScript rect = r;
    Vector3Script deep{5, 5, 1000};
    EXPECT_TRUE(CallOverload(EngineClass("Rect"), "Contains", "VorlaEngine.Vector3", &rect, {&deep}).Bool());
}

TEST(ScriptRect, OverlapIsStrictAndInvertedRectanglesNeedAllowInverse)
{
    EXPECT_FALSE(Overlaps({0, 0, 10, 10}, {10, 0, 5, 5}));   // touching edges
    EXPECT_TRUE(Overlaps({0, 0, 10, 10}, {9, 9, 5, 5}));
    // A width of -10 from x 0 covers -10 to 0, and the other rectangle covers -5 to -3. They
    // overlap once allowInverse puts the swapped ends in order.
    EXPECT_FALSE(OverlapsInverse({0, 0, -10, 10}, {-5, 0, 2, 2}, false));
    EXPECT_TRUE(OverlapsInverse({0, 0, -10, 10}, {-5, 0, 2, 2}, true));
}

TEST(ScriptRect, WritingEdgesKeepsTheOppositeOneAndEqualityFollowsTheFloatRules)
{
    RectScript r{0, 0, 10, 10};
    float two = 2;
    // The right edge stays at 10, so the width has to become 10 - 2 = 8.
    Call(EngineClass("Rect"), "set_xMin", &r, {&two});
    EXPECT_EQ(r.m_XMin, 2.0f);
    EXPECT_EQ(r.m_Width, 8.0f);
    EXPECT_EQ(r.m_Height, 10.0f);
    RectScript s{0, 0, 10, 10};
    float four = 4;
    Call(EngineClass("Rect"), "set_xMax", &s, {&four});
    EXPECT_EQ(s.m_XMin, 0.0f);
    EXPECT_EQ(s.m_Width, 4.0f);

    RectScript a{NAN, 0, 1, 1}, b{NAN, 0, 1, 1};
    // The operator follows float comparison, where NaN is unequal to itself. Equals takes two NaNs
    // as equal, so the same pair gives opposite answers.
    EXPECT_FALSE(Call(EngineClass("Rect"), "op_Equality", nullptr, {&a, &b}).Bool());
    EXPECT_TRUE(Call(EngineClass("Rect"), "Equals", &a, {dravik_value_box(EngineClass("Rect"), &b)}).Bool());
    const Vector2Script center = Unbox<Vector2Script>(Call(EngineClass("Rect"), "get_center", &s));
    EXPECT_EQ(center.x, 2.0f);
    EXPECT_EQ(center.y, 5.0f);
}

TEST(ScriptColor, ConversionsToBytesClampAndTruncate)
{
    struct Case
    {
        ColorScript color;
        Color32Script bytes;
    };
    // Channels are limited to 0..1, scaled by 255 and cut rather than rounded: 0.5 gives 127.5 and
    // so 127, 0.999 gives 254.745 and so 254. NaN becomes 0 and the infinities go to the ends.
    const Case cases[] = {
        {{0.5f, 1.2f, -0.1f, 1}, {127, 255, 0, 255}},
        {{NAN, 0.999f, 1.0f / 255.0f, 0}, {0, 254, 1, 0}},
        {{-INFINITY, INFINITY, 0.0f, -0.0f}, {0, 255, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ColorScript color = c.color;
        const Color32Script bytes =
            Unbox<Color32Script>(CallOverload(EngineClass("Color32"), "op_Implicit", "VorlaEngine.Color", nullptr, {&color}));
        EXPECT_EQ(bytes.r, c.bytes.r);
        EXPECT_EQ(bytes.g, c.bytes.g);
        EXPECT_EQ(bytes.b, c.bytes.b);
        EXPECT_EQ(bytes.a, c.bytes.a);
    }
    Color32Script bytes{255, 0, 128, 255};
    const ColorScript back = Unbox<ColorScript>(CallOverload(EngineClass("Color32"), "op_Implicit", "VorlaEngine.Color32", nullptr, {&bytes}));
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.g, 0.0f);
    EXPECT_FLOAT_EQ(back.b, 0.5019608f);
    EXPECT_EQ(back.a, 1.0f);
    EXPECT_EQ(Call(EngineClass("Color32"), "ToString", &bytes).String(), "RGBA(255, 0, 128, 255)");
}

TEST(ScriptColor, LerpClampsAndEqualityIsTheVectorBound)
{
    ColorScript a{0, 0, 0, 0}, b{1, 0.5f, 0.25f, 1};
    float t = 2;
    // t is 2 but is held to 1, so the result is b; unlimited, g would come out as 1.
    const ColorScript lerped = Unbox<ColorScript>(Call(EngineClass("Color"), "Lerp", nullptr, {&a, &b, &t}));
    EXPECT_EQ(lerped.g, 0.5f);
    EXPECT_EQ(lerped.b, 0.25f);
    ColorScript c{0, 0, 0, 9e-6f};
    // The alphas differ by 9e-6, a squared distance of 8.1e-11, which the operator still takes as
    // equal. Equals compares the channels exactly and says no.
    EXPECT_TRUE(Call(EngineClass("Color"), "op_Equality", nullptr, {&a, &c}).Bool());
    EXPECT_FALSE(Call(EngineClass("Color"), "Equals", &a, {dravik_value_box(EngineClass("Color"), &c)}).Bool());
    const ColorScript yellow = Unbox<ColorScript>(Call(EngineClass("Color"), "get_yellow", nullptr));
    EXPECT_EQ(yellow.g, 235.0f / 255.0f);
    EXPECT_EQ(yellow.b, 4.0f / 255.0f);
}

TEST(ScriptGeometry, PlaneRaycastBoundsEncapsulateAndRay)
{
    PlaneScript plane{};
    Vector3Script up{0, 2, 0}, point{0, 1, 0};
    Call(EngineClass("Plane"), ".ctor", &plane, {&up, &point});
    EXPECT_EQ(plane.m_Normal.y, 1.0f);
    EXPECT_EQ(plane.m_Distance, -1.0f);

    // Builds the ray through its constructor, which normalizes the direction. enter goes in by
    // address because Raycast writes it even when it returns false.
    auto raycast = [&](Vector3Script origin, Vector3Script direction, float& enter) {
        RayScript ray{};
        Call(EngineClass("Ray"), ".ctor", &ray, {&origin, &direction});
        return Call(EngineClass("Plane"), "Raycast", &plane, {&ray, &enter}).Bool();
    };
    float enter = -1;
    EXPECT_FALSE(raycast({0, 0, 0}, {1, 0, 0}, enter));   // parallel
    EXPECT_EQ(enter, 0.0f);
    EXPECT_TRUE(raycast({0, 0, 0}, {0, 4, 0}, enter));    // direction normalized by the ray
    EXPECT_EQ(enter, 1.0f);
    // The signed distance is (1 - 3) / 1 = -2. It is still written, although a plane behind the
    // origin is no hit.
    EXPECT_FALSE(raycast({0, 3, 0}, {0, 1, 0}, enter));   // plane behind the origin
    EXPECT_EQ(enter, -2.0f);

    BoundsScript bounds{};
    Vector3Script center{0, 0, 0}, size{2, 2, 2};
    Call(EngineClass("Bounds"), ".ctor", &bounds, {&center, &size});
    Vector3Script inside{0.5f, 0, 0}, outside{2, 0, 0};
    Call(EngineClass("Bounds"), "Encapsulate", &bounds, {&inside});
    EXPECT_EQ(bounds.m_Center.x, 0.0f);
    EXPECT_EQ(bounds.m_Extents.x, 1.0f);
    Call(EngineClass("Bounds"), "Encapsulate", &bounds, {&outside});
    EXPECT_EQ(bounds.m_Center.x, 0.5f);
    EXPECT_EQ(bounds.m_Extents.x, 1.5f);
    EXPECT_EQ(bounds.m_Extents.y, 1.0f);
    BoundsScript negative{};
    Vector3Script negativeSize{-2, 4, 0};
    Call(EngineClass("Bounds"), ".ctor", &negative, {&center, &negativeSize});
    EXPECT_EQ(negative.m_Extents.x, -1.0f);
}

TEST(ScriptValues, LayerMaskRangeIntAndPropertyNameIds)
{
    int32_t mask = 0x50;
    const LayerMaskScript layer = Unbox<LayerMaskScript>(CallOverload(EngineClass("LayerMask"), "op_Implicit", "System.Int32", nullptr, {&mask}));
    EXPECT_EQ(layer.m_Mask, 0x50);
    RangeIntScript range{3, 4};
    EXPECT_EQ(Call(EngineClass("RangeInt"), "get_end", &range).Int(), 7);

    DravikString* name = dravik_string_new("_MainTex");
    const PropertyNameScript fromUtils = Unbox<PropertyNameScript>(Call(EngineClass("PropertyNameUtils"), "PropertyNameFromString", nullptr, {name}));
    EXPECT_EQ(fromUtils.id, PropertyNameFromString(reinterpret_cast<ScriptingStringPtr>(name)));
    EXPECT_NE(fromUtils.id, 0);
    PropertyNameScript constructed{};
    CallOverload(EngineClass("PropertyName"), ".ctor", "System.String", &constructed, {name});
    EXPECT_EQ(constructed.id, fromUtils.id);
    // A null string maps to id 0, so the nonzero check above tells a real name from none.
    EXPECT_EQ(Unbox<PropertyNameScript>(Call(EngineClass("PropertyNameUtils"), "PropertyNameFromString", nullptr, {nullptr})).id, 0);
    PropertyNameScript other{fromUtils.id};
    EXPECT_TRUE(Call(EngineClass("PropertyName"), "op_Equality", nullptr, {&constructed, &other}).Bool());
    EXPECT_EQ(Call(EngineClass("PropertyName"), "GetHashCode", &other).Int(), fromUtils.id);
}

namespace
{
// Made in a frame of their own so that nothing on the test's stack keeps them.
__attribute__((noinline)) void MakeRectOffsets(RectOffset* styleRecord, DravikObject* style)
{
    // New runs the default constructor, which creates a native record that this object owns and
    // its finalizer has to free.
    DravikObject* owned = New(EngineClass("RectOffset"));
    int32_t seven = 7;
    Call(EngineClass("RectOffset"), "set_left", owned, {&seven});
    // Allocated without running a constructor, so no record is made yet. The two-argument
    // constructor then points the object at the caller's record; that pointer is a value type to
    // the runtime and is passed by address.
    DravikObject* borrowed = dravik_object_new(EngineClass("RectOffset"));
    void* record = styleRecord;
    Call(EngineClass("RectOffset"), ".ctor", borrowed, {style, &record});
    int32_t nine = 9;
    Call(EngineClass("RectOffset"), "set_bottom", borrowed, {&nine});
}
} // namespace

TEST(ScriptRectOffset, FinalizerFreesOnlyTheRecordItOwns)
{
    // Finalizes what earlier tests left behind; otherwise their records could be freed during this
    // test and upset the count.
    ScriptingTests::CollectThoroughly();
    const int before = GetRectOffsetRecordCount();
    RectOffset* styleRecord = new RectOffset{1, 2, 3, 4};
    // The handle keeps the style object alive across the collection, since no local here holds it.
    const uint32_t styleHandle = dravik_gchandle_new(dravik_object_new(EngineClass("RectOffset")), false);
    MakeRectOffsets(styleRecord, dravik_gchandle_get_target(styleHandle));
    // The one extra record is the owned object's; styleRecord, made with plain new, is not
    // counted.
    EXPECT_EQ(GetRectOffsetRecordCount(), before + 1);
    ScriptingTests::CollectThoroughly();
    EXPECT_EQ(GetRectOffsetRecordCount(), before);
    // The borrowed record belongs to its owner and is still whole.
    EXPECT_EQ(*styleRecord, (RectOffset{1, 2, 3, 9}));
    dravik_gchandle_free(styleHandle);
    delete styleRecord;
}

TEST(ScriptRectOffset, SidesGoThroughTheNativeRecordAndAMissingOneRaisesGetRef)
{
    DravikObject* offset = New(EngineClass("RectOffset"));
    int32_t values[4] = {1, 2, 3, 4};
    const char* setters[4] = {"set_left", "set_right", "set_top", "set_bottom"};
    for (int i = 0; i < 4; ++i)
        Call(EngineClass("RectOffset"), setters[i], offset, {&values[i]});
    EXPECT_EQ(Call(EngineClass("RectOffset"), "get_horizontal", offset).Int(), 3);
    EXPECT_EQ(Call(EngineClass("RectOffset"), "get_vertical", offset).Int(), 7);
    EXPECT_EQ(Call(EngineClass("RectOffset"), "ToString", offset).String(), "RectOffset (l:1 r:2 t:3 b:4)");

    // No constructor has run, so the object has no native record and reading a side raises instead
    // of following a null pointer.
    DravikObject* empty = dravik_object_new(EngineClass("RectOffset"));
    const Outcome missing = Call(EngineClass("RectOffset"), "get_top", empty);
    EXPECT_EQ(missing.ExceptionClass(), "System.NullReferenceException");
    EXPECT_EQ(missing.ExceptionMessage(), "GetRef");
}
