// GUI styles as script fields: the native style behind a style field is
// stored in the style's own form (checked against a layout written here from
// that form), read back into new style objects, and described by the type
// tree.
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Scripts/Engine/IMGUIScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace VorlaEngineScripts;

// The header comes first because the runtime's object pointers are cast to this type. The integer
// after the styles shows whether they took up exactly their own bytes.
struct StyleHolderScript
{
    DravikObject header;
    GUIStyleScript* style;
    DravikArray* styles;
    int32_t after;
};

// Fields are stored in the order of this table, which the expected bytes below follow. The offsets
// tie each name to the struct, so a changed member needs its row changed too.
const DravikFieldDefinition kHolderFields[] = {
    {"style", "VorlaEngine.GUIStyle", offsetof(StyleHolderScript, style)},
    {"styles", "VorlaEngine.GUIStyle[]", offsetof(StyleHolderScript, styles)},
    {"after", "System.Int32", offsetof(StyleHolderScript, after)},
};
const DravikClassDefinition kHolderClasses[] = {
    {"GUIStyleFieldTests", "StyleHolder", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(StyleHolderScript),
     kHolderFields},
};

DravikClass* HolderClass()
{
    // The static initialiser registers the image and its class once for the process; later calls
    // return the same class.
    static DravikClass* klass = [] {
        DravikImage* image = dravik_image_register("GUIStyleFieldTests.dll");
        dravik_image_add_classes(image, kHolderClasses);
        return dravik_class_from_name(image, "GUIStyleFieldTests", "StyleHolder");
    }();
    return klass;
}

// Lets the serialization helpers treat a script object as a plain value: they call Transfer, which
// hands over the object's fields by its runtime class.
struct Fields
{
    ScriptingObjectPtr object;
    static const char* GetTypeString() { return "StyleHolder"; }
    template<class T>
    void Transfer(T& transfer)
    {
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
    }
};

GUIStyleScript* NewStyle()
{
    // Allocation does not run the constructor, so it is invoked by name. It is what sets m_Ptr,
    // which the tests go on to fill.
    auto* style = reinterpret_cast<GUIStyleScript*>(dravik_object_new(IMGUIClass("GUIStyle")));
    dravik_runtime_invoke(dravik_class_get_method_from_name(IMGUIClass("GUIStyle"), ".ctor", 0), style, nullptr, nullptr);
    return style;
}

// The stored form of a style, written field by field as the form lists them.
class StyleBytes
{
public:
    void Int(int32_t v) { Raw(&v, 4); }
    void Float(float v) { Raw(&v, 4); }
    void Byte(uint8_t v) { Raw(&v, 1); }
    void Align()
    {
        // Padding counts from the start of the buffer, not of the field. This gives the right
        // result only while the bytes before it are complete.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void Text(const char* text)
    {
        // The length leaves out the terminator. "box" takes 4 + 3 bytes and one of padding, 8 in
        // all; "window title" takes 4 + 12 and needs none.
        Int(int32_t(std::strlen(text)));
        Raw(text, std::strlen(text));
        Align();
    }
    // A reference outside a file: the instance ID, then a 64-bit zero.
    void Reference(int32_t instanceID)
    {
        // Twelve bytes in all; the 64-bit zero is written as two 32-bit ones.
        Int(instanceID);
        Int(0);
        Int(0);
    }
    void Style(const GUIStyle& s)
    {
        // The order of the calls from here on is the format itself. A field added to the stored
        // style needs a line at the matching place, or everything after it shifts.
        Text(s.m_Name.c_str());
        for (const GUIStyleState* state : {&s.m_Normal, &s.m_Hover, &s.m_Active, &s.m_Focused, &s.m_OnNormal, &s.m_OnHover,
                                           &s.m_OnActive, &s.m_OnFocused})
        {
            // A state takes 12 bytes of reference and 16 of colour, so the eight states take 224
            // bytes.
            Reference(state->m_Background.GetInstanceID());
            for (float c : {state->m_TextColor.r, state->m_TextColor.g, state->m_TextColor.b, state->m_TextColor.a})
                Float(c);
        }
        // The sides go left, right, top, bottom: four offsets of 16 bytes each make 64.
        for (const RectOffset* offset : {&s.m_Border, &s.m_Margin, &s.m_Padding, &s.m_Overflow})
            for (int32_t side : {offset->left, offset->right, offset->top, offset->bottom})
                Int(side);
        Reference(s.m_Font.GetInstanceID());
        Int(s.m_FontSize);
        Int(s.m_FontStyle);
        Int(s.m_Alignment);
        // The two flags share one aligned group: two bytes, then two of padding before the next
        // integer.
        Byte(s.m_WordWrap);
        Byte(s.m_RichText);
        Align();
        Int(s.m_TextClipping);
        Int(s.m_ImagePosition);
        Float(s.m_ContentOffset.x);
        Float(s.m_ContentOffset.y);
        Float(s.m_FixedWidth);
        Float(s.m_FixedHeight);
        // Again two flags and two bytes of padding, which also leaves every style ending on a
        // four-byte boundary.
        Byte(s.m_StretchWidth);
        Byte(s.m_StretchHeight);
        Align();
    }
    std::vector<uint8_t> bytes;

private:
    void Raw(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

void Fill(GUIStyle& s, const char* name, int seed)
{
    // Sets a spread of fields and leaves the others at their defaults. The seed makes styles
    // differ: seed 1 gives font size 15 and overflow {-1, 0, 1, 7}, seed 2 gives 16 and {-2, 0, 2,
    // 7}.
    s.m_Name = name;
    s.m_Hover.m_TextColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    s.m_OnFocused.m_TextColor = ColorRGBAf(1, 0, float(seed), 0.5f);
    s.m_Border = RectOffset{1, 2, 3, 4};
    s.m_Overflow = RectOffset{-seed, 0, seed, 7};
    s.m_FontSize = 14 + seed;
    s.m_Alignment = 4;
    // Neighbouring flags get opposite values here and for the stretch pair below, so swapped bytes
    // would show.
    s.m_WordWrap = true;
    s.m_RichText = false;
    s.m_ImagePosition = 2;
    s.m_ContentOffset = Vector2f(0, -18);
    s.m_FixedWidth = 12.5f;
    s.m_StretchWidth = false;
    s.m_StretchHeight = true;
}

bool SameStyle(const GUIStyle& a, const GUIStyle& b)
{
    // Compares stored forms, so only what the form holds counts, and floats must match bit for
    // bit.
    StyleBytes x, y;
    x.Style(a);
    y.Style(b);
    return x.bytes == y.bytes;
}

class GUIStyleFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The class has to be registered before the script manager is replaced, because the list
        // below names its assembly.
        HolderClass();
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.IMGUIModule.dll",
                                            "ScriptingTests.dll", "GUIStyleFieldTests.dll"});
        // The style row takes its class from the module, as the player's script manager does on load.
        InitializeModule_IMGUI();
        InitializeIMGUIScriptingClasses();
        AddCommonTransferFunctionsToScriptingTraitsCache();
        InitializeStdConverters();
    }
    void TearDown() override { CleanupModule_IMGUI(); }

    StyleHolderScript* NewHolder()
    {
        return reinterpret_cast<StyleHolderScript*>(dravik_object_new(HolderClass()));
    }
};

TEST_F(GUIStyleFieldTest, AStyleFieldStoresTheNativeStyleInItsOwnForm)
{
    StyleHolderScript* holder = NewHolder();
    holder->style = NewStyle();
    Fill(*holder->style->m_Ptr, "box", 1);
    // Only slot 0 is filled; slot 1 stays null to show what a null element stores.
    holder->styles = dravik_array_new(IMGUIClass("GUIStyle"), 2);
    GUIStyleScript* first = NewStyle();
    Fill(*first->m_Ptr, "window title", 2);
    dravik_array_set_ref(holder->styles, 0, &first->header);
    holder->after = 0x12345678;

    Fields fields{reinterpret_cast<ScriptingObjectPtr>(holder)};
    const std::vector<uint8_t> written = WriteValue(fields);

    StyleBytes expected;
    expected.Style(*holder->style->m_Ptr);
    // The array's element count comes before its elements.
    expected.Int(2);
    expected.Style(*first->m_Ptr);
    expected.Style(GUIStyle());   // a null element stores a default style
    // The array ends aligned. The last style already does, so this adds no bytes here.
    expected.Align();
    expected.Int(0x12345678);
    EXPECT_EQ(written, expected.bytes);
}

TEST_F(GUIStyleFieldTest, ReadingGivesNullStyleFieldsNewStylesWithTheStoredValues)
{
    StyleHolderScript* source = NewHolder();
    source->style = NewStyle();
    Fill(*source->style->m_Ptr, "button", 3);
    source->styles = dravik_array_new(IMGUIClass("GUIStyle"), 1);
    GUIStyleScript* element = NewStyle();
    Fill(*element->m_Ptr, "label", 4);
    dravik_array_set_ref(source->styles, 0, &element->header);
    source->after = -5;
    Fields written{reinterpret_cast<ScriptingObjectPtr>(source)};
    const std::vector<uint8_t> bytes = WriteValue(written);
    // The tree is made from the source's fields and tells the type-tree reader how the bytes are
    // laid out.
    TypeTree tree;
    GenerateTree(written, tree);

    struct Case
    {
        const char* reader;
        bool safe;
    };
    // The streamed reader takes the bytes in field order and is given no tree; the type-tree
    // reader is. Both must give the same object.
    for (const Case& c : {Case{"streamed", false}, Case{"type-tree", true}})
    {
        // A fresh holder for each reader has null style fields, so the read itself has to create
        // the styles and the array.
        StyleHolderScript* target = NewHolder();
        Fields fields{reinterpret_cast<ScriptingObjectPtr>(target)};
        const size_t read = c.safe ? SafeReadValue(fields, tree, bytes) : ReadValue(fields, bytes);
        // Every byte must be consumed; a style read too short or too long would show here.
        EXPECT_EQ(read, bytes.size()) << c.reader;
        ASSERT_NE(target->style, nullptr) << c.reader;
        ASSERT_NE(target->style->m_Ptr, nullptr) << c.reader;
        // The values are equal but the object is a new one, not shared with the source.
        EXPECT_NE(target->style, source->style);
        EXPECT_TRUE(SameStyle(*target->style->m_Ptr, *source->style->m_Ptr)) << c.reader;
        ASSERT_NE(target->styles, nullptr) << c.reader;
        ASSERT_EQ(dravik_array_length(target->styles), 1u) << c.reader;
        auto* readElement = reinterpret_cast<GUIStyleScript*>(dravik_array_get_ref(target->styles, 0));
        ASSERT_NE(readElement, nullptr) << c.reader;
        EXPECT_TRUE(SameStyle(*readElement->m_Ptr, *element->m_Ptr)) << c.reader;
        // This field lies behind both style fields, so it also proves that reading stayed in step.
        EXPECT_EQ(target->after, -5) << c.reader;
    }
}

// Reference remapping visits each style's eight backgrounds, then its font,
// and stores what the remapper answers.
TEST_F(GUIStyleFieldTest, RemappingVisitsTheBackgroundsThenTheFontOfEveryStyle)
{
    // Records each ID in the order visited and answers with it plus 1000, which makes a stored
    // answer easy to tell from the old ID.
    struct Shift : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
        {
            seen.push_back(instanceID);
            return instanceID + 1000;
        }
        std::vector<int32_t> seen;
    } shift;
    StyleHolderScript* holder = NewHolder();
    holder->style = NewStyle();
    GUIStyle& style = *holder->style->m_Ptr;
    // Listed in the expected visiting order, so the backgrounds get rising IDs from 10 to 17.
    GUIStyleState* states[] = {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused,
                               &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    for (int i = 0; i < 8; ++i)
        states[i]->m_Background = PPtr<Texture2D>(10 + i);
    style.m_Font = PPtr<TextRendering::Font>(20);
    holder->styles = dravik_array_new(IMGUIClass("GUIStyle"), 2);
    GUIStyleScript* element = NewStyle();
    element->m_Ptr->m_Font = PPtr<TextRendering::Font>(30);
    // Slot 0 stays null and slot 1 has only a font, so its eight backgrounds are visited with ID
    // 0.
    dravik_array_set_ref(holder->styles, 1, &element->header);

    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&shift);
    Fields fields{reinterpret_cast<ScriptingObjectPtr>(holder)};
    fields.Transfer(remap);
    // First the field style's 10 to 17 and its font 20, then eight zeros and font 30 from the
    // array's slot 1. A visited null element would have added nine more entries.
    EXPECT_EQ(shift.seen, (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 17, 20, 0, 0, 0, 0, 0, 0, 0, 0, 30}))
        << "the null element is skipped";
    // The last background was 10 + 7 = 17, so it is now 1017: the answers reach the native style
    // itself, not a copy.
    EXPECT_EQ(style.m_OnFocused.m_Background.GetInstanceID(), 1017);
    EXPECT_EQ(style.m_Font.GetInstanceID(), 1020);
    EXPECT_EQ(element->m_Ptr->m_Font.GetInstanceID(), 1030);
}

TEST_F(GUIStyleFieldTest, TheTypeTreeDescribesTheStylesForm)
{
    // Both style fields are null here, so the tree has to come from the fields' types rather than
    // from live styles.
    StyleHolderScript* holder = NewHolder();
    Fields fields{reinterpret_cast<ScriptingObjectPtr>(holder)};
    TypeTree tree;
    GenerateTree(fields, tree);
    struct Case
    {
        const char* path;
        const char* type;
    };
    // A path names nodes from the root down; an array's element type sits below its "Array/data"
    // node.
    const Case cases[] = {
        {"style", "GUIStyle"},
        {"style/m_Name", "string"},
        {"style/m_Normal", "GUIStyleState"},
        {"style/m_OnFocused/m_Background", "PPtr<Texture2D>"},
        {"style/m_OnFocused/m_TextColor", "ColorRGBA"},
        {"style/m_Overflow", "RectOffset"},
        {"style/m_Font", "PPtr<Font>"},
        {"style/m_RichText", "bool"},
        {"style/m_ContentOffset", "Vector2f"},
        {"style/m_StretchHeight", "bool"},
        {"styles", "vector"},
        {"styles/Array/data", "GUIStyle"},
        {"styles/Array/data/m_Padding", "RectOffset"},
        {"after", "int"},
    };
    for (const Case& c : cases)
    {
        TypeTreeIterator it = FindNode(tree, c.path);
        // Stops at a missing node, since the type below is read from it.
        ASSERT_FALSE(it.IsNull()) << c.path;
        EXPECT_STREQ(it.Type(), c.type) << c.path;
    }
    EXPECT_NE(FindNode(tree, "style/m_ContentOffset").GetNode().m_MetaFlag & kValueTypeField, 0u);
}
} // namespace
