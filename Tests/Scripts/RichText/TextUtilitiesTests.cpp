// Name hashes, case folding and hexadecimal conversions, natively and through
// the script class the markup parser and style lookups call.
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <gtest/gtest.h>

using namespace Scrivo;

namespace
{
// Calls a one-parameter static method of the script class. A string is passed as its object
// pointer, a value such as a char as the address of a variable holding it.
DravikObject* CallStatic(const char* name, void* argument)
{
    RegisterRichTextScriptClasses();
    DravikMethod* method = dravik_class_get_method_from_name(RichTextClass("SCV_TextUtilities"), name, 1);
    EXPECT_NE(method, nullptr) << name;
    // EXPECT_NE records the failure but does not leave the function, so a missing method has to be
    // stopped here.
    if (method == nullptr)
        return nullptr;
    void* arguments[] = {argument};
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << name;
    return result;
}

// T must be the exact type that was boxed, since the bytes are read as they are. Null gives a zero
// value instead of a crash.
template<class T>
T Unboxed(DravikObject* boxed)
{
    return boxed != nullptr ? *static_cast<T*>(dravik_object_unbox(boxed)) : T{};
}
} // namespace

TEST(TextUtilities, HashesMatchTheKnownValuesNativelyAndThroughTheScriptClass)
{
    struct Case
    {
        const char* text;
        int32_t simple;
        uint32_t lowercase;
    };
    // Lower-case hashes of "ABC" and "abc" agree; both from 5381.
    const Case cases[] = {
        {"abc", 108832, 193409669u},
        {"ABC", 68800, 193409669u},
        {"", 0, 5381u},
    };
    for (const Case& c : cases)
    {
        DravikString* s = dravik_string_new(c.text);
        EXPECT_EQ(GetSimpleHashCode(s), c.simple) << c.text;
        EXPECT_EQ(GetSimpleHashCodeLowercase(s), c.lowercase) << c.text;
        EXPECT_EQ(Unboxed<int32_t>(CallStatic("GetSimpleHashCode", s)), c.simple) << c.text;
        EXPECT_EQ(Unboxed<uint32_t>(CallStatic("GetSimpleHashCodeLowercase", s)), c.lowercase) << c.text;
    }
    // A long name wraps in 32 bits: h * 33 ^ c, checked against a 64-bit masked reference.
    const std::u16string name = u"Fonts & Materials/DejaVuSans SDF - Outline";
    // Masking after each character keeps the value within 32 bits, so the multiplication cannot
    // overflow 64 bits and the reference wraps as a 32-bit hash does.
    uint64_t reference = 0;
    for (char16_t ch : name)
        reference = ((reference * 33) ^ ch) & 0xFFFFFFFFu;
    EXPECT_EQ(static_cast<uint32_t>(GetSimpleHashCode(name)), reference);
    // The cast chooses the overload for managed strings, where null hashes to 0 like the empty
    // string.
    EXPECT_EQ(GetSimpleHashCode(static_cast<const DravikString*>(nullptr)), 0);
}

TEST(TextUtilities, HexDigitsAndHexStrings)
{
    // Whatever is not a hexadecimal digit counts as 15, including a space and a digit from another
    // script.
    const std::pair<char16_t, int32_t> digits[] = {{u'0', 0}, {u'9', 9}, {u'a', 10}, {u'f', 15}, {u'A', 10},
                                                   {u'F', 15}, {u'g', 15}, {u' ', 15}, {u'G', 15}, {u'\u0660', 15}};
    for (auto [c, value] : digits)
    {
        EXPECT_EQ(HexToInt(c), value) << int(c);
        char16_t argument = c;
        EXPECT_EQ(Unboxed<int32_t>(CallStatic("HexToInt", &argument)), value) << int(c);
    }
    // The digits add up by place: "1A" is 16 + 10 = 26, and "zz" is 15 * 16 + 15 = 255. In
    // "200000001" the ninth digit adds the int minimum twice, which wraps to 0 and leaves 1.
    const std::pair<const char*, int32_t> strings[] = {{"FF", 255}, {"1A", 26}, {"", 0}, {"ff00", 0xFF00}, {"7FFFFF", 0x7FFFFF}, {"zz", 255},
                                                      // Beyond the int range the sum wraps; a ninth digit's place is the int minimum.
                                                      {"FFFFFFFF", -1}, {"100000000", INT32_MIN}, {"200000001", 1}};
    for (auto [text, value] : strings)
    {
        EXPECT_EQ(StringToInt(dravik_string_new(text)), value) << text;
        EXPECT_EQ(Unboxed<int32_t>(CallStatic("StringToInt", dravik_string_new(text))), value) << text;
    }
}

TEST(TextUtilities, CaseTablesFoldLatin1AndLeaveTheRestAlone)
{
    struct Case
    {
        char16_t c, lower, upper;
    };
    // The signs U+00D7 and U+00F7 lie 32 apart like a letter pair but must not fold. The capital
    // of U+00FF lies outside Latin-1, so that letter stays as it is.
    const Case cases[] = {
        {u'A', u'a', u'A'}, {u'z', u'z', u'Z'},      {u'\u00C0', u'\u00E0', u'\u00C0'}, {u'\u00FE', u'\u00FE', u'\u00DE'},
        {u'\u00D7', u'\u00D7', u'\u00D7'}, {u'\u00F7', u'\u00F7', u'\u00F7'}, {u'\u00FF', u'\u00FF', u'\u00FF'},
        {u'\u00DF', u'\u00DF', u'\u00DF'}, {u'1', u'1', u'1'},      {u'\u0100', u'\u0100', u'\u0100'}, {u'\u03A3', u'\u03A3', u'\u03A3'},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ToLowerFast(c.c), c.lower) << int(c.c);
        EXPECT_EQ(ToUpperFast(c.c), c.upper) << int(c.c);
    }
    // Every folded pair round-trips, so names hashed lower-case agree whatever their case.
    for (int c = 0; c < kCaseTableLength; ++c)
    {
        // Starts from the lower-case form, so 'A' goes to 'a', 'A' and back to 'a'. An upper-case
        // entry without a matching lower-case one would fail here.
        const char16_t lower = ToLowerFast(static_cast<char16_t>(c));
        EXPECT_EQ(ToLowerFast(ToUpperFast(lower)), lower) << c;
    }
}
