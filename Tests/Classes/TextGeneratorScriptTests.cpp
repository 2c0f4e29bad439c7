// The running player on the built application folder: a script TextGenerator
// lays out "Vorla 25.0" with the built-in font a few frames in; equal input
// reuses the last layout, the result lists fill lazily, a null list and a
// disposed generator raise their exceptions, and the atlas-rebuilt event runs
// before the font's own rebuild callback.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Scripts/Engine/TextRenderingModuleScripts.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace VorlaEngineScripts;

namespace
{
// The class is looked up by name in the text module's image. A nested class is named through its
// outer one with a slash, as in "Font/FontTextureRebuildCallback".
DravikClass* TextClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.TextRenderingModule.dll"), "VorlaEngine", name);
}

// What one invoke leaves behind. Both pointers stay null when a void method returns normally.
struct Outcome
{
    DravikObject* result = nullptr;
    DravikObject* exception = nullptr;

    // Gives "Class:message" for a raised exception, such as "ArgumentException:The results list
    // cannot be null", and "none" without one. A null message leaves nothing after the colon.
    std::string Message() const
    {
        if (exception == nullptr)
            return "none";
        DravikString* m = dravik_exception_get_message(exception);
        return std::string(dravik_class_get_name(dravik_object_get_class(exception))) + ":" +
               (m != nullptr ? dravik_string_to_utf8(m) : std::string());
    }
};

// Finds the method by name and parameter count alone, and the first match wins, so overloads with
// equally many parameters can't be told apart here. The caller passes objects as their own
// pointers, values as the address of the value, and a null target for a static method.
Outcome Call(const char* klass, const char* method, void* target, std::vector<void*> arguments)
{
    Outcome outcome;
    for (DravikMethod* m : dravik_class_get_methods(TextClass(klass)))
    {
        if (std::string(dravik_method_get_name(m)) != method || dravik_method_get_param_count(m) != int(arguments.size()))
            continue;
        outcome.result = dravik_runtime_invoke(m, target, arguments.empty() ? nullptr : arguments.data(), &outcome.exception);
        return outcome;
    }
    // This line lands in the stderr text that the test matches, so a misspelt name shows up there
    // as well as in an empty outcome.
    std::fprintf(stderr, "no %s.%s\n", klass, method);
    return outcome;
}

// A null result, which is also what a raised exception leaves, reads as false or 0. T has to be
// the exact type of the boxed value, as the cast does not check it.
template<class T>
T Unbox(const Outcome& o)
{
    return o.result != nullptr ? *static_cast<T*>(dravik_object_unbox(o.result)) : T{};
}

// Both handlers append here, so the string records who ran first. The space after "event"
// separates the two words.
std::string g_Order;
void HeardEvent(DravikObject*) { g_Order += "event "; }
void HeardCallback() { g_Order += "callback"; }

// Each row gives the method's name, return type, parameter types, flags and native thunk. The
// methods are static, so the delegates made from them below need no target object.
const DravikMethodDefinition kListenerMethods[] = {
    {"Event", "System.Void", "VorlaEngine.Font", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&HeardEvent>},
    {"Callback", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&HeardCallback>},
};
const DravikClassDefinition kListenerClasses[] = {
    {"GeneratorTests", "Listener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

class GeneratorController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        // The equality test makes this run once, in the third frame, after the base class has done
        // that frame's own work.
        if (++ticks == 3)
            UseTheGenerator();
    }

    void UseTheGenerator()
    {
        // Without a built-in font nothing is printed, and the test then fails on the absent text.
        TextRenderingPrivate::FontImpl* impl = TextRenderingPrivate::GetBuiltinFontImpl();
        if (impl == nullptr)
            return;
        FontScript* font = reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(&impl->GetFont()));
        DravikObject* object = dravik_object_new(TextClass("TextGenerator"));
        // Creating the object and running its constructor are separate steps here, so the
        // constructor is invoked by name before any other call.
        Call("TextGenerator", ".ctor", object, {});
        // The same object seen through its native layout, so that m_CachedVerts can be read
        // without calling get_verts, which would fill the list and set the flag.
        auto* generator = reinterpret_cast<TextGeneratorScript*>(object);

        // The braces zero every field not set below, so fontSize and anchor start at 0 and the
        // flags at false. The cases further down change one field from this state.
        TextGenerationSettingsScript base{};
        base.font = font;
        base.color = ColorScript{1.0f, 1.0f, 1.0f, 1.0f};
        base.lineSpacing = 1.0f;
        base.scaleFactor = 1.0f;
        base.horizontalOverflow = 1;
        base.verticalOverflow = 1;
        base.extents = Vector2Script{400.0f, 100.0f};
        base.pivot = Vector2Script{0.5f, 0.5f};
        DravikString* text = dravik_string_new("Vorla 25.0");

        // The settings come in by value, so the address handed to the invoke belongs to a copy and
        // the caller's settings stay as they were.
        auto populate = [&](DravikString* t, TextGenerationSettingsScript s) {
            return Unbox<bool>(Call("TextGenerator", "Populate", object, {t, &s}));
        };
        // Calling the getter fills the list if it is stale, and a fill moves the list's version.
        // The difference between two readings therefore shows whether a fill took place in
        // between.
        auto versionOfVerts = [&]() {
            DravikObject* verts = Call("TextGenerator", "get_verts", object, {}).result;
            return reinterpret_cast<CorlibList*>(verts)->version;
        };
        const bool ok = populate(text, base);
        DravikObject* verts = Call("TextGenerator", "get_verts", object, {}).result;
        // "Vorla 25.0" has ten characters and the generator counts one more, which gives 11
        // characters and 11 * 4 = 44 vertices.
        std::fprintf(stderr, "populated=%d verts=%d characters=%d lines=%d\n", ok ? 1 : 0, dravik_list_count(verts),
                     Unbox<int32_t>(Call("TextGenerator", "get_characterCount", object, {})),
                     Unbox<int32_t>(Call("TextGenerator", "get_lineCount", object, {})));

        // A layout resets the lists' cached flags; a cached answer leaves them.
        struct Change
        {
            const char* name;
            void (*apply)(TextGenerationSettingsScript&);
            bool laysOut;
        };
        // The tinyColour case does change the stored float, since 1.0f - 1e-7f rounds to about
        // 0.9999999, yet it must count as equal: colours are compared with a tolerance. The
        // flipped generateOutOfBounds must not cause a layout either.
        const Change changes[] = {
            {"equal", [](TextGenerationSettingsScript&) {}, false},
            {"outOfBounds", [](TextGenerationSettingsScript& s) { s.generateOutOfBounds = !s.generateOutOfBounds; }, false},
            {"tinyColour", [](TextGenerationSettingsScript& s) { s.color.r -= 1e-7f; }, false},
            {"colour", [](TextGenerationSettingsScript& s) { s.color.r = 0.5f; }, true},
            {"fontSize", [](TextGenerationSettingsScript& s) { s.fontSize = 20; }, true},
            {"pivot", [](TextGenerationSettingsScript& s) { s.pivot.x = 0.0f; }, true},
            {"anchor", [](TextGenerationSettingsScript& s) { s.anchor = 4; }, true},
        };
        for (const Change& c : changes)
        {
            populate(text, base);
            // Reading the vertices sets the cached flag. Without this the flag could still be
            // clear from the base layout, and a reused answer would look like a new one.
            versionOfVerts();
            TextGenerationSettingsScript s = base;
            c.apply(s);
            populate(text, s);
            const bool laidOut = !generator->m_CachedVerts;
            // Silent when the case behaves as listed. A mismatch prints a line between two that
            // the test expects back to back, which breaks the match.
            if (laidOut != c.laysOut)
                std::fprintf(stderr, "change %s laid out=%d\n", c.name, laidOut ? 1 : 0);
        }
        populate(dravik_string_new("Vorla"), base);
        const bool textLaidOut = !generator->m_CachedVerts;

        // Reading twice fills once; Invalidate makes the equal input lay out again.
        const int32_t v1 = versionOfVerts();
        const int32_t v2 = versionOfVerts();
        Call("TextGenerator", "Invalidate", object, {});
        populate(dravik_string_new("Vorla"), base);
        const int32_t v3 = versionOfVerts();
        std::fprintf(stderr, "text laid out=%d reads filled=%d,%d\n", textLaidOut ? 1 : 0, v2 - v1, v3 - v2);

        // No font: false, and the lists still report the previous result ("Vorla").
        TextGenerationSettingsScript none = base;
        none.font = nullptr;
        const bool noFont = populate(text, none);
        // Counted on the list object fetched after the first layout, with no getter call in
        // between. "Vorla" gives (5 + 1) * 4 = 24 vertices.
        std::fprintf(stderr, "no font=%d verts=%d\n", noFont ? 1 : 0, dravik_list_count(verts));

        TextGenerationSettingsScript noFontContext = none;
        std::fprintf(stderr, "with errors=%d\n",
                     Unbox<bool>(Call("TextGenerator", "PopulateWithErrors", object, {text, &noFontContext, nullptr})) ? 1 : 0);

        // A font without glyphs on demand lays out at its own size, without best fit.
        auto* fixed = static_cast<TextRendering::Font*>(Object::Produce(
            TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        fixed->Reset();
        // Both warnings searched for below quote this name.
        fixed->SetName("fixed");
        TextGenerationSettingsScript overrides = base;
        overrides.font = reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(fixed));
        // The size and the best fit each cause a warning of their own, so both are set for a
        // single call.
        overrides.fontSize = 14;
        overrides.resizeTextForBestFit = true;
        {
            LogCapture log;
            populate(text, overrides);
            const std::string logged = log.Text();
            std::fprintf(stderr, "size warning=%d best-fit warning=%d\n",
                         logged.find("Font size and style overrides are only supported for dynamic fonts. Font 'fixed' "
                                     "is not dynamic.") != std::string::npos ? 1 : 0,
                         logged.find("BestFit is only supported for dynamic fonts. Font 'fixed' is not dynamic.") !=
                                 std::string::npos ? 1 : 0);
        }
        // The font is not used again: the next Populate goes back to the built-in one through
        // base.
        DestroySingleObject(fixed);

        populate(dravik_string_new(""), base);
        std::fprintf(stderr, "empty visible=%d\n",
                     Unbox<int32_t>(Call("TextGenerator", "get_characterCountVisible", object, {})));

        // The braces make a list holding one null pointer, so the method taking one parameter is
        // found and receives null.
        std::fprintf(stderr, "null list=%s\n", Call("TextGenerator", "GetVertices", object, {nullptr}).Message().c_str());
        // The two calls are separate statements because the order in which function arguments are
        // evaluated is unspecified. A second Dispose must raise nothing.
        const Outcome first = Call("TextGenerator", "Dispose", object, {});
        const Outcome second = Call("TextGenerator", "Dispose", object, {});
        std::fprintf(stderr, "dispose=%s,%s after=%s\n", first.Message().c_str(), second.Message().c_str(),
                     Call("TextGenerator", "get_characterCount", object, {}).Message().c_str());

        // The event hears the rebuild first, then the font's own callback.
        dravik_image_add_classes(dravik_image_register("GeneratorTests.dll"), kListenerClasses);
        DravikClass* listener = dravik_class_from_name(dravik_image_loaded("GeneratorTests.dll"), "GeneratorTests", "Listener");
        // The event's delegate type is a closed generic, so it is resolved from its full type
        // name.
        DravikClass* action = dravik_class_from_type(dravik_type_from_name("System.Action`1<VorlaEngine.Font>", nullptr));
        // A handler of another delegate type is refused and leaves nothing subscribed.
        DravikObject* otherType = dravik_delegate_new(TextClass("Font/FontTextureRebuildCallback"), nullptr,
                                                      dravik_class_get_method_from_name(listener, "Callback", 0));
        // This delegate wraps Callback. Had it been subscribed, "callback" would also appear ahead
        // of "event" in the order printed below.
        std::fprintf(stderr, "other type=%s\n", Call("Font", "add_textureRebuilt", nullptr, {otherType}).Message().c_str());
        Call("Font", "add_textureRebuilt", nullptr,
             {dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(listener, "Event", 1))});
        // The callback is a field of this one font, written directly, whereas the event is static
        // and is subscribed to without a font.
        font->m_FontTextureRebuildCallback = dravik_delegate_new(TextClass("Font/FontTextureRebuildCallback"), nullptr,
                                                                 dravik_class_get_method_from_name(listener, "Callback", 0));
        // Raises the notification by hand, so no atlas has to grow for the handlers to run.
        Call("Font", "InvokeTextureRebuilt_Internal", nullptr, {font});
        std::fprintf(stderr, "order=%s\n", g_Order.c_str());
        Material* material = impl->GetFont().GetMaterial();
        // The script property must return the very wrapper object that belongs to the native
        // material; a null material prints 0.
        std::fprintf(stderr, "material=%d\n",
                     material != nullptr &&
                             Call("Font", "get_material", font, {}).result ==
                                 reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(material))
                         ? 1
                         : 0);
    }

    int ticks = 0;
};

void BootAndUseTheGenerator()
{
    shellprocesstest::PrepareProcess();
    GeneratorController* controller = new GeneratorController();
    // Six frames leave room for the third, where the work is done. The exit code is the
    // application's own result, and exit keeps the child process from returning into the test.
    exit(shellprocesstest::RunApplication(*controller, 6));
}
} // namespace

TEST(TextGeneratorStartupDeathTest, TheScriptGeneratorLaysOutOnceAndReportsItsErrors)
{
    // The body runs in a child process, so the booted player, the registered test classes and
    // g_Order do not reach other tests. The text is a regular expression searched for in stderr:
    // output before and after it is ignored, but its lines must follow one another without a gap.
    EXPECT_EXIT(BootAndUseTheGenerator(), ::testing::ExitedWithCode(0),
                "populated=1 verts=44 characters=11 lines=1\n"
                "text laid out=1 reads filled=0,1\n"
                "no font=0 verts=24\n"
                "with errors=0\n"
                "size warning=1 best-fit warning=1\n"
                "empty visible=0\n"
                "null list=ArgumentException:The results list cannot be null\n"
                "dispose=none,none after=NullReferenceException:GetRef\n"
                "other type=InvalidCastException:.*\n"
                "order=event callback\n"
                "material=1\n");
}
