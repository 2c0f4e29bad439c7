// What scripts call on the base rich-text component beside its properties: a
// string builder as the text, and the layout record of another text, which
// leaves the displayed text and its mesh as they were.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Support/ManagedMethods.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// The method of the class with that name and those parameter type names.
DravikMethod* Method(DravikClass* klass, const char* name, std::initializer_list<const char*> parameters)
{
    // The parameter type names pick one overload out of several of the same name, such as SetText
    // with a string or with a string builder.
    DravikMethod* method = FindMethod(klass, name, parameters);
    if (method == nullptr)
        ADD_FAILURE() << name;
    // A missing method fails the test without stopping it, so null can reach the caller, which has
    // to check it before use.
    return method;
}

// Arguments go in parameter order: objects, strings and arrays as their own pointers, and values
// such as bool, int and float as the address of a variable that outlives the call. The result is
// null when the method was not found.
DravikObject* Invoke(DravikClass* klass, const char* name, std::initializer_list<const char*> parameters, void* target,
                     std::vector<void*> arguments)
{
    DravikMethod* method = Method(klass, name, parameters);
    // As a script's call: the object's own override.
    if (method != nullptr && target != nullptr)
        method = dravik_object_get_virtual_method(static_cast<DravikObject*>(target), method);
    DravikObject* exception = nullptr;
    DravikObject* result = method != nullptr ? dravik_runtime_invoke(method, target, arguments.data(), &exception) : nullptr;
    // The expectation does not end the test, so a caller that reads through the result has to
    // check it for null first.
    EXPECT_EQ(exception, nullptr) << name;
    return result;
}

DravikClass* BuilderClass()
{
    return dravik_class_from_name(dravik_get_corlib(), "System.Text", "StringBuilder");
}

DravikObject* Builder(std::initializer_list<const char*> parts)
{
    DravikObject* builder = dravik_object_new(BuilderClass());
    // The constructor is invoked explicitly, before the first Append uses the builder.
    Invoke(BuilderClass(), ".ctor", {}, builder, {});
    for (const char* part : parts)
        Invoke(BuilderClass(), "Append", {"System.String"}, builder, {dravik_string_new(part)});
    return builder;
}

// Reads the component's converted input, not its text property. Each code point is cut to 16 bits,
// so 0x1F600 would come out as 0xF600; texts beyond that range have to be compared in the buffer
// itself.
std::u16string CodePoints(TextScript* text)
{
    const SCV_TextInput& input = TextStateOf(text)->input;
    std::u16string points;
    for (int32_t i = 0; i < input.CodePointCount(); ++i)
        points += static_cast<char16_t>(input.m_codePointBuffer[i]);
    return points;
}

using TextManagedSurface = ComponentTest;
} // namespace

TEST_F(TextManagedSurface, AStringBuilderBecomesCodePointsOfKindTwoAndFlagsEveryRebuild)
{
    ScrivaneUGUIScript* t = NewComponent(u"before");
    TextScript* text = &t->base;
    // The three flags are cleared first, so finding them set afterwards proves that SetText set
    // them.
    text->m_havePropertiesChanged = false;
    text->m_isCalculateSizeRequired = false;
    text->m_isInputParsingRequired = false;
    // With this on, the backslash and the n in the builder become one line feed.
    text->m_parseCtrlCharacters = true;
    DravikObject* builder = Builder({"25.3", " m/s\\n", "<b>ok</b>"});
    Invoke(TextClass(), "SetText", {"System.Text.StringBuilder"}, text, {builder});
    EXPECT_EQ(text->m_inputSource, kTextInputSetText);
    EXPECT_TRUE(text->m_havePropertiesChanged);
    EXPECT_TRUE(text->m_isCalculateSizeRequired);
    EXPECT_TRUE(text->m_isInputParsingRequired);
    EXPECT_EQ(CodePoints(text), u"25.3 m/s\n<b>ok</b>") << "escapes joined, tags kept for the layout";
    // The text property keeps its old string, as the builder's content goes only to the input
    // buffer.
    EXPECT_EQ(dravik_string_to_utf8(text->m_text), "before");

    Settle();
    EXPECT_FALSE(text->m_isInputParsingRequired);
    // Eight characters of "25.3 m/s", the line feed and the two of "ok" make 11.
    EXPECT_EQ(TextStateOf(text)->textInfo.characterCount, 11) << "the bold tags laid out as markup";

    // A null builder has to give an empty input and raise no exception, which Invoke would report.
    Invoke(TextClass(), "SetText", {"System.Text.StringBuilder"}, text, {nullptr});
    EXPECT_EQ(CodePoints(text), u"");
}

TEST_F(TextManagedSurface, TextInfoOfAnotherTextDescribesItAndLeavesTheShownTextAndMesh)
{
    ScrivaneUGUIScript* t = NewComponent(u"shown");
    TextScript* text = &t->base;
    Mesh* mesh = dynamic_pptr_cast<Mesh>(text->m_mesh->m_CachedPtr);
    ASSERT_NE(mesh, nullptr);
    const VertexData& data = mesh->GetVertexData();
    // A copy of the bytes, since the reference would follow the mesh through any later change.
    const std::vector<uint8_t> before(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    DravikString* shown = text->m_text;

    // Shorter than the shown text, so the buffers keep their size.
    auto* info = reinterpret_cast<TextInfoScript*>(Invoke(TextClass(), "GetTextInfo", {"System.String"}, text, {dravik_string_new("a b")}));
    ASSERT_NE(info, nullptr);
    // The cast above checks nothing, so the object's class is confirmed by name.
    EXPECT_STREQ(dravik_class_get_name(dravik_object_get_class(&info->header)), "SCV_TextInfo");
    EXPECT_EQ(info->textComponent, text);
    EXPECT_EQ(info->characterCount, 3);
    EXPECT_EQ(info->lineCount, 1);
    EXPECT_EQ(info->materialCount, 1);
    // Compares the pointers, so even an equal string put in its place would fail.
    EXPECT_EQ(text->m_text, shown);
    EXPECT_EQ(text->m_renderMode, kTextRenderAll);
    const VertexData& after = mesh->GetVertexData();
    EXPECT_EQ(std::vector<uint8_t>(after.GetDataPtr(), after.GetDataPtr() + after.GetDataSize()), before) << "nothing uploaded";

    // The base itself lays nothing out (the test text keeps its slot).
    EXPECT_EQ(Invoke(TextClass(), "GetTextInfo", {"System.String"}, NewText(u"abc"), {dravik_string_new("x")}), nullptr);
}

// The overloads scripts find beside the plain ones: a text with a further
// argument that changes nothing, a format with two numbers (the third is 255),
// and a range of a char or code-point array.
TEST_F(TextManagedSurface, TheFurtherOverloadsConvertAsTheirPlainForms)
{
    ScrivaneUGUIScript* t = NewComponent(u"before");
    TextScript* text = &t->base;
    bool flag = true;
    Invoke(TextClass(), "SetText", {"System.String", "System.Boolean"}, text, {dravik_string_new("a<br>b"), &flag});
    EXPECT_EQ(text->m_inputSource, kTextInputSetText);
    // The br tag is already a line feed in the input, whereas the bold tags above stay until the
    // layout.
    EXPECT_EQ(CodePoints(text), u"a\nb");

    float a = 1.5f, b = -2.0f;
    Invoke(TextClass(), "SetText", {"System.String", "System.Single", "System.Single"}, text,
           {dravik_string_new("{0:1} {1} {2}"), &a, &b});
    EXPECT_EQ(text->m_inputSource, kTextInputSetCharArray);
    // The formatted characters are parsed here directly, without a layout, before the code points
    // are read.
    Invoke(TextClass(), "ParseInputText", {}, text, {});
    EXPECT_EQ(CodePoints(text), u"1.5 -2.0 255.0") << "the first precision holds for the later numbers";

    DravikArray* chars = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Char"), 6);
    const char16_t letters[] = u"xy\\nzw";
    // Six characters are copied to fill the array; the literal's terminator stays out.
    std::copy(letters, letters + 6, dravik_array_data<char16_t>(chars));
    int32_t start = 1, length = 4;
    text->m_isInputParsingRequired = false;
    Invoke(TextClass(), "SetCharArray", {"System.Char[]", "System.Int32", "System.Int32"}, text, {chars, &start, &length});
    // The length counts source characters: the four from index 1 are y, backslash, n and z, which
    // give three code points.
    EXPECT_EQ(CodePoints(text), u"y\nz");
    EXPECT_TRUE(text->m_isInputParsingRequired);

    DravikArray* codes = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 4);
    const int32_t points[] = {0x1F600, 'q', '<', 'r'};
    std::copy(points, points + 4, dravik_array_data<int32_t>(codes));
    // The variables are passed by address, so the next call reads these new values and takes only
    // the first two code points.
    start = 0;
    length = 2;
    Invoke(TextClass(), "SetCharArray", {"System.Int32[]", "System.Int32", "System.Int32"}, text, {codes, &start, &length});
    const SCV_TextInput& input = TextStateOf(text)->input;
    ASSERT_EQ(input.CodePointCount(), 2);
    EXPECT_EQ(input.m_codePointBuffer[0], 0x1F600) << "code points pass whole";
    EXPECT_EQ(input.m_codePointBuffer[1], 'q');
}
