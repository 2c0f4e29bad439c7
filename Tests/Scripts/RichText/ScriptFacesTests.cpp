// The colour helpers and the old alignment numbering as scripts call them.
#include "Scripts/RichText/RichTextScriptClasses.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/RichText/Text/Text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

using namespace Scrivo;
using VorlaEngineScripts::Color32Script;

namespace
{
// Runs a static script method through the runtime and copies its boxed result out as R. R has to
// match the method's return type in layout, since the unboxed pointer is simply cast. A null
// result gives a default R.
template<class R>
R CallStatic(const char* className, const char* name, std::vector<void*> arguments)
{
    // Must come before the class lookup. Repeated on each call so that a test using this helper
    // doesn't depend on which test ran first.
    RegisterRichTextScriptClasses();
    // The overload is chosen by name and argument count, so the vector must hold exactly one entry
    // per parameter.
    DravikMethod* method = dravik_class_get_method_from_name(RichTextClass(className), name, static_cast<int>(arguments.size()));
    EXPECT_NE(method, nullptr) << className << "." << name;
    // EXPECT_NE records the failure but carries on, so the missing method has to be caught here
    // before it is invoked.
    if (method == nullptr)
        return R{};
    DravikObject* exception = nullptr;
    // The target is null because the method is static. Value arguments are passed as pointers to
    // the caller's variables.
    DravikObject* boxed = dravik_runtime_invoke(method, nullptr, arguments.data(), &exception);
    EXPECT_EQ(exception, nullptr);
    return boxed != nullptr ? *static_cast<R*>(dravik_object_unbox(boxed)) : R{};
}
} // namespace

TEST(RichTextScriptFaces, AlignmentAndColourHelpers)
{
    // Both ends of the old numbering, 0 and 23, and a value beyond each end, which falls back to
    // 257.
    const std::pair<int32_t, int32_t> alignments[] = {{0, 257}, {23, 8200}, {30, 257}, {-1, 257}};
    for (auto [old, converted] : alignments)
    {
        int32_t argument = old;
        EXPECT_EQ(CallStatic<int32_t>("SCV_Compatibility", "ConvertTextAlignmentEnumValues", {&argument}), converted) << old;
    }
    Color32Script a{128, 255, 255, 255}, b{128, 64, 0, 255};
    const Color32Script product = CallStatic<Color32Script>("Scrivo_ExtensionMethods", "Multiply", {&a, &b});
    // 128 * 128 / 255 is cut to 64 for red, while the 255 in green leaves the other factor, 64,
    // unchanged.
    EXPECT_EQ(product.r, 64);
    EXPECT_EQ(product.g, 64);
    EXPECT_EQ(product.b, 0);
    EXPECT_EQ(product.a, 255);
    Color32Script c{200, 200, 200, 200};
    float tint = 0.5f;
    EXPECT_EQ(CallStatic<Color32Script>("Scrivo_ExtensionMethods", "Tint", {&c, &tint}).r, 100);
}

// SCV_TextInfo.Resize<T> on managed arrays, instantiated as scripts do for a
// value type and a reference type: the lengths of the growth rules, kept
// elements, and the block form that leaves an array of the right length alone.
TEST(RichTextScriptFaces, TextInfoResizeGrowsManagedArraysByTheBlockRules)
{
    RegisterRichTextScriptClasses();
    DravikClass* int32 = dravik_class_from_type(dravik_type_from_name("System.Int32", nullptr));
    DravikClass* string = dravik_class_from_type(dravik_type_from_name("System.String", nullptr));
    // SCV_TextInfo has overloads named Resize, so a lookup by name is not enough. The loop tells
    // them apart by parameter count: two for the growing form, otherwise the one with the extra
    // block flag.
    DravikMethod* resize = nullptr;
    DravikMethod* resizeBlock = nullptr;
    for (DravikMethod* m : dravik_class_get_methods(RichTextClass("SCV_TextInfo")))
        if (std::string(dravik_method_get_name(m)) == "Resize")
            (dravik_method_get_param_count(m) == 2 ? resize : resizeBlock) = m;
    ASSERT_TRUE(resize != nullptr && resizeBlock != nullptr);
    // A generic method has to be given its type argument before it can be invoked. The int and
    // string versions are separate methods made from the same definition.
    DravikMethod* resizeInts = dravik_method_inflate(resize, std::array<DravikClass*, 1>{int32});
    DravikMethod* resizeStrings = dravik_method_inflate(resize, std::array<DravikClass*, 1>{string});
    DravikMethod* blockInts = dravik_method_inflate(resizeBlock, std::array<DravikClass*, 1>{int32});
    ASSERT_TRUE(resizeInts != nullptr && resizeStrings != nullptr && blockInts != nullptr);
    // The array parameter is by reference. That is why the calls below pass the address of the
    // array pointer and read the new array back from the same variable.
    EXPECT_TRUE(dravik_type_is_byref(dravik_method_get_param_type(resizeInts, 0)));

    DravikObject* exception = nullptr;
    struct Case
    {
        uint32_t length;
        int32_t size;
        uint32_t expected;
    };
    // Size 5 goes up to 8, and 8, already a power of two, stays. 1025 gets 256 on top, making
    // 1281. The new length follows the size and not the old length, so 16 elements shrink to 8,
    // and size 0 leaves an empty array.
    for (const Case& c : {Case{3, 5, 8}, Case{8, 8, 8}, Case{16, 5, 8}, Case{4, 1025, 1281}, Case{2, 0, 0}})
    {
        DravikArray* array = dravik_array_new(int32, c.length);
        // Numbered from 1 so that a kept element can't be mistaken for a zeroed new one.
        for (uint32_t i = 0; i < c.length; ++i)
            dravik_array_data<int32_t>(array)[i] = int32_t(i + 1);
        // Keeps the old pointer, since the call overwrites array. Even the case of length 8 and
        // size 8 must yield a different one.
        DravikArray* before = array;
        int32_t size = c.size;
        void* arguments[] = {&array, &size};
        dravik_runtime_invoke(resizeInts, nullptr, arguments, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_EQ(dravik_array_length(array), c.expected) << c.size;
        EXPECT_NE(array, before) << "always a new array";
        // Elements up to the shorter of the two lengths are carried over and the remainder is
        // zero. In the shrinking case, the first eight of sixteen are left.
        for (uint32_t i = 0; i < c.expected; ++i)
            EXPECT_EQ(dravik_array_data<int32_t>(array)[i], i < c.length ? int32_t(i + 1) : 0) << c.size << " " << i;
    }
    DravikArray* texts = dravik_array_new(string, 1);
    DravikString* kept = dravik_string_new("kept");
    dravik_array_set_ref(texts, 0, reinterpret_cast<DravikObject*>(kept));
    int32_t three = 3;
    void* textArguments[] = {&texts, &three};
    dravik_runtime_invoke(resizeStrings, nullptr, textArguments, &exception);
    // Size 3 rounds up to 4.
    ASSERT_EQ(dravik_array_length(texts), 4u);
    // The same string object is expected, not an equal copy. Slots beyond the old length are null
    // for a reference type.
    EXPECT_EQ(dravik_array_get_ref(texts, 0), reinterpret_cast<DravikObject*>(kept));
    EXPECT_EQ(dravik_array_get_ref(texts, 3), nullptr);

    // The block form: rounded only when asked, reallocated only for another length.
    struct BlockCase
    {
        uint32_t length;
        int32_t size;
        bool block;
        uint32_t expected;
        // Whether the caller's array must come back untouched, compared by pointer.
        bool same;
    };
    // With the flag, 5 rounds to 8, which the array already has, so it is kept. Without the flag,
    // 5 is taken exactly and the array of 8 is replaced. Size 9 with the flag becomes 16.
    for (const BlockCase& c : {BlockCase{8, 5, true, 8, true}, BlockCase{8, 5, false, 5, false}, BlockCase{5, 5, false, 5, true},
                               BlockCase{5, 9, true, 16, false}})
    {
        DravikArray* array = dravik_array_new(int32, c.length);
        DravikArray* before = array;
        int32_t size = c.size;
        bool block = c.block;
        void* arguments[] = {&array, &size, &block};
        dravik_runtime_invoke(blockInts, nullptr, arguments, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(dravik_array_length(array), c.expected) << c.size << " " << c.block;
        EXPECT_EQ(array == before, c.same) << c.size << " " << c.block;
    }
    DravikArray* none = nullptr;
    int32_t minusOne = -1;
    bool asIs = false;
    // Holds addresses, so the second call sees the array assigned to none in between without this
    // list being rebuilt.
    void* refused[] = {&none, &minusOne, &asIs};
    dravik_runtime_invoke(blockInts, nullptr, refused, &exception);
    ASSERT_NE(exception, nullptr);
    // Both arguments are bad in this call, and the null array is reported ahead of the negative
    // size.
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "NullReferenceException");
    // With a real array in place, the size of -1 is what remains to be refused.
    none = dravik_array_new(int32, 2);
    dravik_runtime_invoke(blockInts, nullptr, refused, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentOutOfRangeException");
}

// SCV_Text.ResizeInternalArray<T>, as a subclass's script calls it on itself:
// the power of two above the length, the elements kept.
TEST(RichTextScriptFaces, ResizeInternalArrayGoesToThePowerOfTwoAboveTheLength)
{
    RegisterRichTextScriptClasses();
    DravikClass* int32 = dravik_class_from_type(dravik_type_from_name("System.Int32", nullptr));
    // The definition takes one by-reference array and no size, since the new length comes from the
    // old one.
    DravikMethod* resize = dravik_method_inflate(dravik_class_get_method_from_name(RichTextClass("SCV_Text"), "ResizeInternalArray", 1),
                                                 std::array<DravikClass*, 1>{int32});
    ASSERT_NE(resize, nullptr);
    DravikObject* exception = nullptr;
    // The new length is strictly above the old: 8 becomes 16 and 16 becomes 32, although both are
    // powers of two already. An empty array grows to 1, so repeated calls can grow it from
    // nothing.
    for (const auto& [length, expected] : {std::pair{8u, 16u}, std::pair{16u, 32u}, std::pair{0u, 1u}})
    {
        DravikArray* array = dravik_array_new(int32, length);
        for (uint32_t i = 0; i < length; ++i)
            dravik_array_data<int32_t>(array)[i] = int32_t(i + 1);
        void* arguments[] = {&array};
        // The target is not read: the method needs no component of its own.
        dravik_runtime_invoke(resize, nullptr, arguments, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_EQ(dravik_array_length(array), expected) << length;
        for (uint32_t i = 0; i < expected; ++i)
            EXPECT_EQ(dravik_array_data<int32_t>(array)[i], i < length ? int32_t(i + 1) : 0) << length << " " << i;
    }
}

// Without a settings asset the null-safe getters answer null and the
// properties fail as a null reference does.
TEST(RichTextScriptFaces, SettingsPropertiesNeedASettingsAsset)
{
    RegisterRichTextScriptClasses();
    // These return null without raising an exception, so script code may call them before settings
    // exist.
    for (const char* name : {"GetSettings", "GetFontAsset", "GetSpriteAsset", "GetStyleSheet"})
    {
        // Declared inside the loop so that an exception from one getter can't be taken for the
        // next one's.
        DravikObject* exception = nullptr;
        DravikMethod* method = dravik_class_get_method_from_name(RichTextClass("SCV_Settings"), name, 0);
        ASSERT_NE(method, nullptr) << name;
        EXPECT_EQ(dravik_runtime_invoke(method, nullptr, nullptr, &exception), nullptr) << name;
        EXPECT_EQ(exception, nullptr) << name;
    }
    for (const char* name : {"get_defaultFontSize", "get_enableKerning", "get_defaultFontAssetPath", "get_defaultScrivaneUITextContainerSize"})
    {
        DravikObject* exception = nullptr;
        DravikMethod* method = dravik_class_get_method_from_name(RichTextClass("SCV_Settings"), name, 0);
        ASSERT_NE(method, nullptr) << name;
        // The return value is ignored: the exception is the result under test.
        dravik_runtime_invoke(method, nullptr, nullptr, &exception);
        ASSERT_NE(exception, nullptr) << name;
        EXPECT_STREQ(dravik_class_get_name(dravik_object_get_class(exception)), "NullReferenceException") << name;
    }
}

// A gradient preset made by a script: white corners, one colour in all four,
// or four colours in field order.
TEST(RichTextScriptFaces, ColourGradientConstructorsFillTheirCorners)
{
    RegisterRichTextScriptClasses();
    DravikClass* klass = RichTextClass("SCV_ColorGradient");
    // Makes an object and runs the constructor that takes this many arguments, with the object as
    // its target. The cast at the end reads the managed object directly as ColorGradientScript, so
    // that struct has to match the managed field layout.
    auto make = [&](std::vector<void*> arguments) {
        DravikObject* gradient = dravik_object_new(klass);
        DravikObject* exception = nullptr;
        dravik_runtime_invoke(dravik_class_get_method_from_name(klass, ".ctor", static_cast<int>(arguments.size())), gradient,
                              arguments.empty() ? nullptr : arguments.data(), &exception);
        EXPECT_EQ(exception, nullptr);
        return reinterpret_cast<ColorGradientScript*>(gradient);
    };
    // Exact float comparison works here because 0, 0.5 and 1 are stored exactly and the
    // constructors just copy them.
    auto same = [](const VorlaEngineScripts::ColorScript& c, float r, float g, float b, float a) {
        return c.r == r && c.g == g && c.b == b && c.a == a;
    };
    ColorGradientScript* white = make({});
    EXPECT_TRUE(same(white->topLeft, 1, 1, 1, 1) && same(white->bottomRight, 1, 1, 1, 1));
    // Four different colours, so that two swapped corners would be noticed.
    VorlaEngineScripts::ColorScript red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    ColorGradientScript* one = make({&red});
    EXPECT_TRUE(same(one->topLeft, 1, 0, 0, 1) && same(one->topRight, 1, 0, 0, 1) && same(one->bottomLeft, 1, 0, 0, 1) &&
                same(one->bottomRight, 1, 0, 0, 1));
    // The argument order is top left, top right, bottom left, bottom right: row by row, not round
    // the rectangle.
    ColorGradientScript* four = make({&red, &green, &blue, &grey});
    EXPECT_TRUE(same(four->topLeft, 1, 0, 0, 1));
    EXPECT_TRUE(same(four->topRight, 0, 1, 0, 1));
    EXPECT_TRUE(same(four->bottomLeft, 0, 0, 1, 1));
    EXPECT_TRUE(same(four->bottomRight, 0.5f, 0.5f, 0.5f, 1));
}
