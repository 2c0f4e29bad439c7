#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibFormatting.h"

#include <vector>

namespace
{
DravikObject* Box(const char* type, const void* value)
{
    return dravik_value_box(CorlibClass("System", type), value);
}
DravikObject* F(float v)
{
    return Box("Single", &v);
}
DravikObject* D(double v)
{
    return Box("Double", &v);
}
DravikObject* I(int32_t v)
{
    return Box("Int32", &v);
}
DravikObject* S(const char* s)
{
    return &dravik_string_new(s)->object;
}

std::string Format(const char* format, std::vector<DravikObject*> args, DravikObject** exception = nullptr)
{
    DravikClass* string = CorlibClass("System", "String");
    DravikMethod* m = nullptr;
    for (DravikMethod* candidate : dravik_class_get_methods(string))
        if (std::string(dravik_method_get_name(candidate)) == "Format" && dravik_method_get_param_count(candidate) == 2 &&
            dravik_type_get_type(dravik_method_get_param_type(candidate, 1)) == kDravikTypeSZArray)
            m = candidate;
    EXPECT_NE(m, nullptr);
    DravikArray* array = dravik_array_new(CorlibClass("System", "Object"), uint32_t(args.size()));
    for (size_t i = 0; i < args.size(); ++i)
        dravik_array_data<DravikObject*>(array)[i] = args[i];
    void* params[] = {dravik_string_new(format), array};
    DravikObject* local = nullptr;
    DravikObject* result = dravik_runtime_invoke(m, nullptr, params, exception ? exception : &local);
    EXPECT_EQ(local, nullptr);
    return result ? Utf8(result) : std::string();
}

using FormattingTests = DravikTest;

TEST_F(FormattingTests, CompositeFormatsWithAlignmentAndNumberFormats)
{
    bool yes = true;
    struct Case
    {
        const char* format;
        std::vector<DravikObject*> args;
        const char* expected;
    };
    const Case cases[] = {
        {"({0:F1}, {1:F1}, {2:F1})", {F(1.0f), F(2.5f), F(-3.25f)}, "(1.0, 2.5, -3.3)"},
        {"{0,5}|{1,-4}|", {I(42), S("ab")}, "   42|ab  |"},
        {"{{x}} {0}", {I(7)}, "{x} 7"},
        {"{0:D4} {0:X} {1:x8}", {I(42), I(-1)}, "0042 2A ffffffff"},
        {"{0:N2}", {D(1234567.891)}, "1,234,567.89"},
        {"{0:E2}", {D(12345.678)}, "1.23E+004"},
        {"{0:P1}", {D(0.256)}, "25.6 %"},
        {"{0:0.00}|{1:#,##0}|{2:0.##}", {D(3.14159), I(1234567), D(2.5)}, "3.14|1,234,567|2.5"},
        {"{0} {1} {2}", {F(0.1f), F(1e10f), D(0.1)}, "0.1 1E+10 0.1"},
        {"{0:R}", {F(0.1f)}, "0.1"},
        {"{0} [{1}]", {Box("Boolean", &yes), nullptr}, "True []"},
        {"{0:F0} {1:F0}", {D(2.5), D(-0.4)}, "3 0"},
        {"{0:F3}", {F(1.0005f)}, "1.001"},
        {"{0}", {S("plain")}, "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST_F(FormattingTests, MalformedFormatsRaiseFormatException)
{
    for (const char* format : {"{1}", "{0", "}", "{0:{}", "{x}", "{0,}"})
    {
        DravikObject* exception = nullptr;
        Format(format, {I(1)}, &exception);
        ASSERT_NE(exception, nullptr) << format;
        EXPECT_STREQ(dravik_class_get_name(exception->klass), "FormatException") << format;
    }
}

TEST_F(FormattingTests, PrimitivesFormatThroughToStringWithAFormat)
{
    DravikMethod* m = nullptr;
    for (DravikMethod* candidate : dravik_class_get_methods(CorlibClass("System", "Single")))
        if (std::string(dravik_method_get_name(candidate)) == "ToString" && dravik_method_get_param_count(candidate) == 1)
            m = candidate;
    ASSERT_NE(m, nullptr);
    float value = 12.3456f;
    void* args[] = {dravik_string_new("F2")};
    DravikObject* exception = nullptr;
    EXPECT_EQ(Utf8(dravik_runtime_invoke(m, &value, args, &exception)), "12.35");
    EXPECT_EQ(corlib_format_integer(-5, false, 32, "D3"), "-005");
    EXPECT_EQ(corlib_format_floating(-1.5, false, "N1"), "-1.5");
    EXPECT_EQ(corlib_format_floating(9.99, false, "E1"), "1.0E+001");
    EXPECT_EQ(corlib_format_floating(0.0, false, "E2"), "0.00E+000");
}
} // namespace
