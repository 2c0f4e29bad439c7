// The whole player on the built data folder, for the rich-text component: the
// test-only concrete text on the first scene's canvas takes its settings,
// converts its text and runs its tags through the parser in a running frame.
// Font, material and sprite tags naming built assets, and gradient tags naming
// a built preset, load each through Resources.Load once (the second tag of
// each loads nothing); an absent name stays text; with rich text off a string
// with markup converts verbatim; a second text takes the stored fields an
// independent Python writer lays out, through the reader scenes load with, and
// a third one stored under the alignment's former name through the tolerant
// reader.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/RichText/Markup/MarkupAssets.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Serialize/StoredTreeSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Scripts/RichTextText/TestTextComponent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
// Converted and its tags parsed: the count of tags accepted.
int SetText(Scrivo::TextScript* text, const char* value)
{
    // Setting the text does not give a tag count by itself; the parse that follows does the
    // conversion and runs the tags, so the count belongs to this value.
    Scrivo::TextSetText(text, dravik_string_new(value));
    Scrivo::TextParseInputText(text);
    return RichTextTests::AcceptedTags(text);
}

// The counts stand in the order font, material, sprite, gradient, and they are running totals: a
// report shows a new load as a step up from the one before.
std::string Loads()
{
    return std::to_string(Scrivo::FontAssetResourceLoads()) + "," + std::to_string(Scrivo::MaterialResourceLoads()) + "," +
           std::to_string(Scrivo::SpriteAssetResourceLoads()) + "," + std::to_string(Scrivo::ColorGradientResourceLoads());
}

// A script object's stored fields through the streamed reader scenes load with.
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

// A managed call by name and parameter type names; null on an exception.
DravikObject* Invoke(DravikClass* klass, const char* name, const char* parameter, void* target, void* argument)
{
    // The first method whose name, parameter count and parameter type all match is called; a null
    // parameter name asks for the overload without parameters. Null also comes back when nothing
    // matches or the method returns nothing, so a caller cannot tell these from an exception.
    for (DravikMethod* method : dravik_class_get_methods(klass))
    {
        if (std::string(dravik_method_get_name(method)) != name ||
            dravik_method_get_param_count(method) != (parameter != nullptr ? 1 : 0) ||
            (parameter != nullptr && dravik_type_get_name(dravik_method_get_param_type(method, 0)) != parameter))
            continue;
        // With a target, the call goes to the override in the object's own class, as a virtual
        // call from script would.
        if (target != nullptr)
            method = dravik_object_get_virtual_method(static_cast<DravikObject*>(target), method);
        // The argument follows the runtime's invoke convention: a value type is passed as the
        // address of the value, such as the float for Append, and a reference type as the object
        // pointer itself.
        void* arguments[] = {argument};
        DravikObject* exception = nullptr;
        DravikObject* result = dravik_runtime_invoke(method, target, parameter != nullptr ? arguments : nullptr, &exception);
        return exception == nullptr ? result : nullptr;
    }
    return nullptr;
}

// The texts are added before the base class runs its first frame, and the checks are made once,
// after the second. The results go to stderr as two lines, which the test compares with fixed
// text.
class TextComponentController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        if (ticks == 0)
            AddText();
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 2)
            return;
        // This goes first because its line comes first in the expected output.
        ReportCanvasText();
        if (text == nullptr)
        {
            std::fprintf(stderr, "no text component\n");
            return;
        }
        Scrivo::TextLoadDefaultSettings(text);
        // Taken after the default settings are loaded, so the zeros also show that loading them
        // does not add to these counters.
        std::string report = "before=" + Loads();
        // Seven tags are accepted: font, material and gradient with their closing tags make six,
        // and the sprite, which has no closing tag, is the seventh.
        int tags = SetText(text, "<font=\"DejaVuSans-Bold SDF\">A</font><material=\"DejaVuSans SDF Material\">B</material>"
                                 "<sprite=\"Default Sprite Asset\" index=0><gradient=\"Orange To Blue\">C</gradient>");
        report += " tags=" + std::to_string(tags) + " first=" + Loads();
        // The asset names are the same as before and only the letters and the sprite index differ,
        // so the tag count is again 7 while the load counts stay at 1.
        tags = SetText(text, "<font=\"DejaVuSans-Bold SDF\">C</font><material=\"DejaVuSans SDF Material\">D</material>"
                             "<sprite=\"Default Sprite Asset\" index=1><gradient=\"Orange To Blue\">F</gradient>");
        report += " tags=" + std::to_string(tags) + " again=" + Loads();
        // The failed lookup still counts as a font load, taking that count from 1 to 2. The
        // rejected tag is laid out as text: its 25 characters and the E make the expected 26.
        tags = SetText(text, "<font=\"No Such Font SDF\">E");
        const Scrivo::SCV_TextState* state = Scrivo::TextStateOf(text);
        report += " tags=" + std::to_string(tags) + " absent=" + Loads() + " characters=" + std::to_string(state->m_totalCharacterCount);
        SetText(text, "<gradient=\"Orange To Blue\">G");
        const Scrivo::SCV_ColorGradient* preset = state->markup.m_colorGradientPreset;
        char corners[64];
        // Three different corners are sampled, so a preset with swapped or uniform colours would
        // show. A missing preset prints -1 instead of being dereferenced.
        std::snprintf(corners, sizeof corners, " gradient=%g,%g,%g", preset != nullptr ? preset->topRight.g : -1.0f,
                      preset != nullptr ? preset->bottomLeft.g : -1.0f, preset != nullptr ? preset->bottomRight.b : -1.0f);
        report += corners;

        // The property setter takes the address of the value, hence the local variable.
        bool off = false;
        Scrivo::TextSetProperty(text, "set_richText", &off);
        // The two bytes C3 A9 are one code point, 233, and the tag stays as 60, 98, 62, so seven
        // bytes give six code points.
        SetText(text, "A\xC3\xA9<b>B");
        const Scrivo::SCV_TextInput& input = Scrivo::TextStateOf(text)->input;
        std::string points;
        for (int32_t i = 0; i < input.CodePointCount(); ++i)
            points += (i ? "," : "") + std::to_string(input.m_codePointBuffer[i]);
        report += " verbatim=" + std::to_string(input.CodePointCount()) + ":" + points;

        // A second text takes the fields an independent writer stored, then wakes.
        const std::string stored = RunCommand("python3 " VORLA_SOURCE_DIR "/Tests/Scripts/RichTextText/write_text_stored_form.py");
        // The script's output is binary, so it is copied by length into bytes and not treated as a
        // C string.
        const std::vector<uint8_t> bytes(stored.begin(), stored.end());
        StoredFields fields{reinterpret_cast<ScriptingObjectPtr>(second)};
        // The number of bytes read is kept, because a layout mismatch can leave bytes over even
        // when the fields look right. Only a non-empty form read to its end is reported as whole.
        const size_t read = second != nullptr ? ReadValue(fields, bytes) : 0;
        if (second != nullptr)
            Scrivo::TextLoadDefaultSettings(second);
        char loaded[160];
        // The temporary string behind c_str() lives until the end of this full expression, so the
        // pointer is valid for the call. It must not be moved into a variable beforehand.
        std::snprintf(loaded, sizeof loaded, " stored=%s %s size=%g weight=%d alignment=%d margin=%g",
                      read == bytes.size() && !bytes.empty() ? "whole" : "short",
                      second != nullptr ? dravik_string_to_utf8(second->m_text).c_str() : "", second != nullptr ? second->m_fontSize : 0.0f,
                      second != nullptr ? second->m_fontWeight : 0, second != nullptr ? second->m_textAlignment : 0,
                      second != nullptr ? second->m_margin.w : 0.0f);
        report += loaded;

        // A third was stored before its alignment field was renamed; read as scenes read a changed layout.
        TypeTree tree;
        std::vector<uint8_t> body;
        const bool split = SplitTreeAndBody(
            RunCommand("python3 " VORLA_SOURCE_DIR "/Tests/Scripts/RichTextText/write_text_former_alignment.py"), tree, body);
        // The tolerant reader works on the native behaviour, not on the script object, so the
        // native pointer is fetched from the script object's cached field.
        Object* behaviour = former != nullptr ? reinterpret_cast<VorlaEngineScripts::ObjectScript*>(former)->m_CachedPtr : nullptr;
        // The checks run from left to right: the tree and body must have been split and the
        // behaviour must exist before anything is read. Any failure ends up as "unread", which the
        // expected line does not contain.
        if (split && behaviour != nullptr && SafeReadObject(*behaviour, tree, body) == body.size() - 3)
        {
            Scrivo::TextLoadDefaultSettings(former);
            report += " former=" + dravik_string_to_utf8(former->m_text) + " alignment=" + std::to_string(former->m_textAlignment);
        }
        else
            report += " former=unread";
        std::fprintf(stderr, "%s\n", report.c_str());
    }

    // The canvas text was given a string builder before its first frame; now
    // it lays out another text on the side.
    void ReportCanvasText()
    {
        if (canvasText == nullptr)
        {
            std::fprintf(stderr, "no canvas text\n");
            return;
        }
        Scrivo::TextScript* base = &canvasText->base;
        const Scrivo::SCV_TextInfo& shown = Scrivo::TextStateOf(base)->textInfo;
        // The -1 marks a text that has no mesh info yet, as opposed to one with an empty mesh.
        const int32_t shownVertices = shown.meshInfo.empty() ? -1 : shown.meshInfo[0].vertexCount;
        // The builder's text "25.3 m/s" has 8 characters. The space draws nothing, so 7 visible
        // ones at 4 vertices each give the expected 28.
        std::fprintf(stderr, "builder=%d:%d ", shown.characterCount, shownVertices);
        Mesh* mesh = base->m_mesh != nullptr ? dynamic_pptr_cast<Mesh>(base->m_mesh->m_CachedPtr) : nullptr;
        // The vertex data is copied out, because a layout could rewrite the mesh in place and a
        // kept pointer would then compare equal to itself.
        const auto bytes = [](Mesh* m) {
            return m != nullptr ? std::string(reinterpret_cast<const char*>(m->GetVertexData().GetDataPtr()), m->GetVertexData().GetDataSize())
                                : std::string();
        };
        const std::string meshBytes = bytes(mesh);
        // "Tower 7" has 7 characters and fits on one line. The vertex bytes have to be copied
        // before this call for the comparison below to mean anything.
        auto* info = reinterpret_cast<Scrivo::TextInfoScript*>(
            Invoke(Scrivo::TextClass(), "GetTextInfo", "System.String", base, dravik_string_new("Tower 7")));
        // The stored text is expected to be null, since the shown text came from a builder and the
        // text measured here must not be stored either. An empty mesh counts as changed, so a
        // missing one cannot pass as kept.
        std::fprintf(stderr, "other=%d lines=%d shown=%s mesh=%s mode=%d\n", info != nullptr ? info->characterCount : -1,
                     info != nullptr ? info->lineCount : -1, base->m_text != nullptr ? dravik_string_to_utf8(base->m_text).c_str() : "null",
                     !meshBytes.empty() && bytes(mesh) == meshBytes ? "kept" : "changed", base->m_renderMode);
    }

    void AddCanvasText()
    {
        GameObject* canvas = Named("Canvas");
        // Without a canvas the pointer stays null, and ReportCanvasText later says so instead of
        // failing here.
        if (canvas == nullptr)
            return;
        canvasText = reinterpret_cast<Scrivo::ScrivaneUGUIScript*>(AddScriptUnder(*canvas, "Builder Text", Scrivo::ScrivaneUGUIClass()));
        if (canvasText == nullptr)
            return;
        bool off = false;
        // With wrapping off and a wide rectangle, the text cannot break into a second line, which
        // keeps the line and vertex counts predictable.
        Scrivo::TextSetProperty(&canvasText->base, "set_enableWordWrapping", &off);
        UIScripts::RectTransformSetSizeDeltaTo(Scrivo::TextRectTransform(&canvasText->base), {800.0f, 120.0f});
        DravikClass* builderClass = dravik_class_from_name(dravik_get_corlib(), "System.Text", "StringBuilder");
        // Creating the object only allocates it; its constructor has to be invoked separately
        // before anything is appended.
        DravikObject* builder = dravik_object_new(builderClass);
        Invoke(builderClass, ".ctor", nullptr, builder, nullptr);
        float reading = 25.3f;
        // The number is appended as a float, not as a string, so the runtime's own formatting must
        // turn 25.3 into four characters.
        Invoke(builderClass, "Append", "System.Single", builder, &reading);
        Invoke(builderClass, "Append", "System.String", builder, dravik_string_new(" m/s"));
        Invoke(Scrivo::TextClass(), "SetText", "System.Text.StringBuilder", &canvasText->base, builder);
    }

    // The canvas text and the three test texts are separate components, so the tag checks on one
    // do not disturb the fields loaded into another.
    void AddText()
    {
        AddCanvasText();
        text = AddTextNamed("Rich Text");
        second = AddTextNamed("Stored Rich Text");
        former = AddTextNamed("Former Rich Text");
    }

    Scrivo::TextScript* AddTextNamed(const char* name)
    {
        DravikClass* klass = RichTextTests::TestTextClass(dravik_image_loaded(Scrivo::kRichTextAssembly));
        GameObject* canvas = Named("Canvas");
        if (canvas == nullptr)
            return nullptr;
        return reinterpret_cast<Scrivo::TextScript*>(AddScriptUnder(*canvas, name, klass));
    }

    // The pointers stay null when their text could not be added, so each use in the checks is
    // guarded.
    int ticks = 0;
    Scrivo::TextScript* text = nullptr;
    Scrivo::TextScript* second = nullptr;
    Scrivo::TextScript* former = nullptr;
    Scrivo::ScrivaneUGUIScript* canvasText = nullptr;
};
} // namespace

TEST(PlayerRichTextComponentDeathTest, AssetTagsLoadOnceRichTextOffStaysVerbatimAndStoredFieldsLoad)
{
    // The limit of 3 leaves room for the second tick, where the report is made. The degree sign's
    // literal is split before the C because a hex escape takes in every hex digit that follows,
    // and C is one.
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new TextComponentController(), 3)), ::testing::ExitedWithCode(0),
                "builder=8:28 other=7 lines=1 shown=null mesh=kept mode=255\n"
                "before=0,0,0,0 tags=7 first=1,1,1,1 tags=7 again=1,1,1,1 tags=0 absent=2,1,1,1 characters=26 gradient=0.5,0.25,1 "
                "verbatim=6:65,233,60,98,62,66 stored=whole 21.5\xC2\xB0" "C size=24 weight=700 alignment=514 margin=4 former=Wind 7.5 m/s alignment=514\n");
}
