#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"
#include "Tests/Support/ManagedMethods.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibText.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
DravikClass* Builder()
{
    return CorlibClass("System.Text", "StringBuilder");
}

// The method of that name whose parameters have these type names.
DravikMethod* Method(const char* name, std::initializer_list<const char*> parameters)
{
    DravikMethod* method = FindMethod(Builder(), name, parameters);
    if (method == nullptr)
        ADD_FAILURE() << name;
    return method;
}

DravikObject* Call(DravikObject* self, const char* name, std::initializer_list<const char*> parameters, std::vector<void*> arguments,
                   DravikObject** exception = nullptr)
{
    DravikMethod* method = Method(name, parameters);
    DravikObject* local = nullptr;
    DravikObject* result =
        method != nullptr ? dravik_runtime_invoke(method, self, arguments.empty() ? nullptr : arguments.data(), exception ? exception : &local)
                          : nullptr;
    EXPECT_EQ(local, nullptr) << name;
    return result;
}

DravikObject* New(std::initializer_list<const char*> parameters = {}, std::vector<void*> arguments = {}, DravikObject** exception = nullptr)
{
    DravikObject* self = dravik_object_new(Builder());
    Call(self, ".ctor", parameters, arguments, exception);
    return self;
}

CorlibStringBuilder* Fields(DravikObject* self)
{
    return reinterpret_cast<CorlibStringBuilder*>(self);
}

int32_t Int(DravikObject* boxed)
{
    return boxed != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(boxed)) : -1;
}

std::string Text(DravikObject* self)
{
    return Utf8(Call(self, "ToString", {}, {}));
}

std::string ExceptionName(DravikObject* exception)
{
    return exception != nullptr ? dravik_class_get_name(dravik_object_get_class(exception)) : "none";
}

using StringBuilderTests = DravikTest;
} // namespace

TEST_F(StringBuilderTests, AppendsOfEachKindChainAndReadAsTheirToString)
{
    DravikObject* builder = New();
    DravikString* wind = dravik_string_new("Wind ");
    float speed = 7.5f;
    char16_t space = u' ';
    DravikString* unit = dravik_string_new("m/s");
    int32_t negative = -12;
    DravikString* none = nullptr;
    EXPECT_EQ(Call(builder, "Append", {"System.String"}, {wind}), builder);
    EXPECT_EQ(Call(builder, "Append", {"System.Single"}, {&speed}), builder);
    EXPECT_EQ(Call(builder, "Append", {"System.Char"}, {&space}), builder);
    Call(builder, "Append", {"System.String"}, {unit});
    Call(builder, "Append", {"System.Int32"}, {&negative});
    Call(builder, "Append", {"System.String"}, {none});
    EXPECT_EQ(Text(builder), "Wind 7.5 m/s-12");
    EXPECT_EQ(Int(Call(builder, "get_Length", {}, {})), 15);

    struct Case
    {
        float value;
        const char* text;
    };
    for (const Case& c : {Case{3.14159f, "3.14159"}, Case{0.1f, "0.1"}, Case{1e10f, "1E+10"}, Case{-0.25f, "-0.25"}, Case{100.0f, "100"},
                          Case{2147483647.0f, "2.147484E+09"}})
    {
        DravikObject* one = New();
        float value = c.value;
        Call(one, "Append", {"System.Single"}, {&value});
        EXPECT_EQ(Text(one), c.text) << c.value;
    }
    int32_t lowest = INT32_MIN;
    DravikObject* one = New();
    Call(one, "Append", {"System.Int32"}, {&lowest});
    EXPECT_EQ(Text(one), "-2147483648");
}

TEST_F(StringBuilderTests, CapacityDoublesOrTakesWhatIsNeededAndAClearedBuilderReusesItsBuffer)
{
    DravikObject* builder = New();
    EXPECT_EQ(Int(Call(builder, "get_Capacity", {}, {})), 16);
    DravikString* seventeen = dravik_string_new("abcdefghijklmnopq");
    Call(builder, "Append", {"System.String"}, {seventeen});
    EXPECT_EQ(Int(Call(builder, "get_Capacity", {}, {})), 32);
    DravikString* hundred = dravik_string_new(std::string(100, 'x').c_str());
    Call(builder, "Append", {"System.String"}, {hundred});
    EXPECT_EQ(Int(Call(builder, "get_Capacity", {}, {})), 117);
    EXPECT_EQ(Text(builder).substr(0, 18), "abcdefghijklmnopqx");

    DravikArray* buffer = Fields(builder)->chunkChars;
    EXPECT_EQ(Call(builder, "Clear", {}, {}), builder);
    EXPECT_EQ(Int(Call(builder, "get_Length", {}, {})), 0);
    EXPECT_EQ(Text(builder), "");
    Call(builder, "Append", {"System.String"}, {hundred});
    EXPECT_EQ(Fields(builder)->chunkChars, buffer) << "no new buffer while the capacity suffices";

    int32_t capacity = 3;
    EXPECT_EQ(Int(Call(New({"System.Int32"}, {&capacity}), "get_Capacity", {}, {})), 3);
    DravikObject* fromText = New({"System.String"}, {seventeen});
    EXPECT_EQ(Text(fromText), "abcdefghijklmnopq");
    EXPECT_EQ(Int(Call(fromText, "get_Capacity", {}, {})), 17);
}

TEST_F(StringBuilderTests, IndexerAndLengthEditInPlaceAndRefuseOutsideTheText)
{
    DravikString* abc = dravik_string_new("abc");
    DravikObject* builder = New({"System.String"}, {abc});
    int32_t index = 1;
    char16_t x = u'X';
    Call(builder, "set_Chars", {"System.Int32", "System.Char"}, {&index, &x});
    DravikObject* got = Call(builder, "get_Chars", {"System.Int32"}, {&index});
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*static_cast<char16_t*>(dravik_object_unbox(got)), u'X');
    EXPECT_EQ(Text(builder), "aXc");

    int32_t longer = 5;
    Call(builder, "set_Length", {"System.Int32"}, {&longer});
    EXPECT_EQ(Int(Call(builder, "get_Length", {}, {})), 5);
    EXPECT_EQ(dravik_array_data<char16_t>(Fields(builder)->chunkChars)[4], u'\0');
    int32_t shorter = 2;
    Call(builder, "set_Length", {"System.Int32"}, {&shorter});
    EXPECT_EQ(Text(builder), "aX");

    struct Case
    {
        const char* method;
        std::initializer_list<const char*> parameters;
        int32_t index;
        const char* exception;
    };
    for (const Case& c : {Case{"get_Chars", {"System.Int32"}, 2, "IndexOutOfRangeException"},
                          Case{"get_Chars", {"System.Int32"}, -1, "IndexOutOfRangeException"},
                          Case{"set_Chars", {"System.Int32", "System.Char"}, 2, "ArgumentOutOfRangeException"},
                          Case{"set_Length", {"System.Int32"}, -1, "ArgumentOutOfRangeException"}})
    {
        DravikObject* exception = nullptr;
        int32_t at = c.index;
        Call(builder, c.method, c.parameters, {&at, &x}, &exception);
        EXPECT_EQ(ExceptionName(exception), c.exception) << c.method << " " << c.index;
    }
    DravikObject* exception = nullptr;
    int32_t negative = -1;
    New({"System.Int32"}, {&negative}, &exception);
    EXPECT_EQ(ExceptionName(exception), "ArgumentOutOfRangeException");
    EXPECT_EQ(Text(builder), "aX");
}
