// The rich-text component's stored form: bytes laid out by an independent
// Python struct writer, read by the streamed script-field reader into a live
// component; a form stored under the alignment's former name, with its type
// tree, loads through the component with the tolerant reader.
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Serialize/StoredTreeSupport.h"
#include "Tests/Scripts/RichTextText/TestTextComponent.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>


using namespace Scrivo;

namespace
{
// The test classes' image, shared with the component tests.
constexpr const char* kAssembly = "RichTextComponentTests.dll";

// Gives a live script object the shape the serialization helpers expect, a type string and a
// Transfer method. Reading into this wrapper writes straight into the component's fields; the
// wrapper holds only the reference.
struct StoredFields
{
    ScriptingObjectPtr object;
    static const char* GetTypeString() { return "SCV_Text"; }
    template<class T>
    void Transfer(T& transfer)
    {
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
    }
};

// Builds one live text per test, without a canvas. The two tests fill it by different routes: the
// first streams bytes straight into the script's fields, the second reads through the native
// object with a type tree.
struct TextStoredForm : ::testing::Test
{
    GameObject* object = nullptr;
    TextScript* text = nullptr;
    void SetUp() override
    {
        InitializeBatchDelete();
        UITests::EnsureUIClasses();
        RegisterRichTextScriptClasses();
        // Runs for every test, but the class is added to the image only the first time, so later
        // tests get the existing one.
        DravikClass* klass = RichTextTests::TestTextClass(dravik_image_register(kAssembly));
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll",
                                            "VorlaEngine.UI.dll", "ScriptingTests.dll", kRichTextAssembly, kAssembly});
        // The comma expression runs the setup and yields true, and the static local keeps it to
        // once per process. It has to come before any field transfer. The cast below only marks
        // the variable as used.
        static const bool transfers = (AddCommonTransferFunctionsToScriptingTraitsCache(), true);
        (void)transfers;
        object = &UITests::NewUIObject("text");
        text = reinterpret_cast<TextScript*>(UITests::AddScript(*object, klass));
        ASSERT_NE(text, nullptr);
    }
    void TearDown() override
    {
        UITests::DestroyNow(*object);
        CleanupBatchDelete();
    }
};

TEST_F(TextStoredForm, FieldsWrittenByAnIndependentWriterLoadAndTheOldAlignmentConvertsOnce)
{
    // The writer's output is binary and may hold zero bytes. Copying by iterators keeps them,
    // where handling it as a C string would stop at the first one.
    const std::string stored = RunCommand("python3 " VORLA_SOURCE_DIR "/Tests/Scripts/RichTextText/write_text_stored_form.py");
    const std::vector<uint8_t> bytes(stored.begin(), stored.end());
    StoredFields fields{reinterpret_cast<ScriptingObjectPtr>(text)};
    // The reader has to use up exactly the bytes written. One field too many, too few or of the
    // wrong width would shift what follows, so the value checks make sense only if this holds, and
    // the test stops otherwise.
    ASSERT_EQ(ReadValue(fields, bytes), bytes.size());
    // Six characters but seven bytes in UTF-8, because the degree sign takes two. A length counted
    // in characters would cut the string and misplace the fields after it.
    EXPECT_EQ(dravik_string_to_utf8(text->m_text), "21.5\u00b0C");
    EXPECT_EQ(text->base.base.m_Color.g, 0.25f);
    EXPECT_EQ(text->m_fontColor32.g, 20);
    EXPECT_EQ(text->m_fontColor.b, 0.3f);
    EXPECT_TRUE(text->m_enableVertexGradient);
    EXPECT_EQ(text->m_fontColorGradient.topRight.g, 1.0f);
    EXPECT_EQ(text->m_fontColorGradient.bottomRight.b, 0.0f);
    EXPECT_TRUE(text->m_tintAllSprites);
    EXPECT_EQ(text->m_faceColor.a, 4);
    EXPECT_EQ(text->m_outlineColor.r, 5);
    EXPECT_EQ(text->m_fontSize, 24.0f);
    EXPECT_EQ(text->m_fontSizeBase, 20.0f);
    EXPECT_EQ(text->m_fontWeight, 700);
    EXPECT_TRUE(text->m_enableAutoSizing);
    EXPECT_EQ(text->m_fontSizeMax, 40.0f);
    EXPECT_EQ(text->m_fontStyle, 2);
    EXPECT_EQ(text->m_lineSpacing, -3.0f);
    EXPECT_EQ(text->m_charWidthMaxAdj, 6.0f);
    EXPECT_EQ(text->m_wordWrappingRatios, 0.25f);
    EXPECT_EQ(text->m_overflowMode, 3);
    EXPECT_EQ(text->m_firstOverflowCharacterIndex, 7);
    EXPECT_TRUE(text->m_isTextTruncated);
    EXPECT_TRUE(text->checkPaddingRequired);
    // A new text has rich text and control characters switched on, so false here can only have
    // come from the stored bytes.
    EXPECT_FALSE(text->m_isRichText);
    EXPECT_FALSE(text->m_parseCtrlCharacters);
    EXPECT_TRUE(text->m_isOrthographic);
    EXPECT_FALSE(text->m_ignoreCulling);
    EXPECT_EQ(text->m_verticalMapping, 2);
    EXPECT_EQ(text->m_uvLineOffset, 0.75f);
    EXPECT_EQ(text->m_firstVisibleCharacter, 3);
    EXPECT_FALSE(text->m_useMaxVisibleDescender);
    EXPECT_EQ(text->m_pageToDisplay, 2);
    EXPECT_EQ(text->m_margin.w, 4.0f);
    ASSERT_NE(text->m_textInfo, nullptr);
    EXPECT_EQ(text->m_textInfo->characterCount, 11);
    EXPECT_EQ(text->m_textInfo->materialCount, 2);
    EXPECT_TRUE(text->m_havePropertiesChanged);
    EXPECT_TRUE(text->m_isVolumetricText);
    EXPECT_TRUE(text->m_isInputParsingRequired);
    EXPECT_EQ(text->m_inputSource, kTextInputString);

    // The text is set, so loading the defaults converts the alignment but leaves the font size at
    // the stored 24. The second call finds the alignment already converted and keeps 514.
    TextLoadDefaultSettings(text);
    EXPECT_EQ(text->m_textAlignment, 514);
    EXPECT_EQ(text->m_fontSize, 24.0f) << "a stored text keeps its settings";
    TextLoadDefaultSettings(text);
    EXPECT_EQ(text->m_textAlignment, 514);

    // The streamed bytes carry no field names, so the read above says nothing about the former
    // name. This checks that the field at least carries the attribute the name lookup depends on.
    DravikField* alignment = dravik_class_get_field_from_name(TextClass(), "m_textAlignment");
    DravikClass* former = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Serialization.FormerlySerializedAsAttribute", nullptr));
    ASSERT_NE(former, nullptr);
    EXPECT_TRUE(dravik_field_has_attribute(alignment, former));
}

TEST_F(TextStoredForm, AlignmentStoredUnderItsFormerNameLoadsThroughTheComponentAndConvertsOnce)
{
    TypeTree tree;
    std::vector<uint8_t> body;
    ASSERT_TRUE(
        SplitTreeAndBody(RunCommand("python3 " VORLA_SOURCE_DIR "/Tests/Scripts/RichTextText/write_text_former_alignment.py"), tree, body));
    // The tolerant reader works on the native object behind the script, which the script reaches
    // through its cached pointer.
    Object* behaviour = reinterpret_cast<VorlaEngineScripts::ObjectScript*>(text)->m_CachedPtr;
    ASSERT_NE(behaviour, nullptr);
    // A bool takes one byte and is padded to four, and the reader stops right after the value,
    // which leaves three bytes unread.
    EXPECT_EQ(SafeReadObject(*behaviour, tree, body), body.size() - 3) << "all but the last bool's padding";
    EXPECT_EQ(dravik_string_to_utf8(text->m_text), "Wind 7.5 m/s");
    EXPECT_EQ(text->m_fontSize, 18.0f);
    // Reading brings in the raw number. The conversion to 514 is a separate step done by
    // TextLoadDefaultSettings.
    EXPECT_EQ(text->m_textAlignment, 5);
    TextLoadDefaultSettings(text);
    EXPECT_EQ(text->m_textAlignment, 514);
}
} // namespace
