// The immediate-mode GUI's script classes over their internal calls, on the
// managed runtime: events compared and typed through their display's state,
// the skin bracket around OnGUI, exit handling, styles' native records and the
// copy buffer.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Utilities/CopyPasteBuffer.h"
#include "Scripts/Engine/GUIEventScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/IMGUIScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedTestScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using namespace VorlaEngineScripts;

// The body run by every Caller script. Tests store lambdas that capture their locals by reference,
// so it must not be called once the test has returned; SetUp and TearDown clear it.
std::function<void()> gOnGUI;

struct APIScript
{
    MonoBehaviourScript base;
};

void APIOnGUI(APIScript*)
{
    if (gOnGUI)
        gOnGUI();
}

// What a window function saw: its ID and whether the window's skin was current.
std::vector<std::string> gWindowCalls;
// The window function is a static script method and cannot capture, so the test hands it the
// expected skin and collects its calls through globals.
GUISkinScript* gWindowSkin = nullptr;

void WindowBody(int32_t id)
{
    gWindowCalls.push_back(std::to_string(id) + (GUISkinCurrent() == gWindowSkin ? ":window skin" : ":other"));
}

// OnGUI is private: the engine finds it by name, as with any script message.
const DravikMethodDefinition kAPIScriptMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&APIOnGUI>},
};
const DravikMethodDefinition kWindowMethods[] = {
    {"WindowBody", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&WindowBody>},
};
// Caller derives from MonoBehaviour so that it can be added as a component; Windows is a plain
// class that only holds the static window function.
const DravikClassDefinition kClasses[] = {
    {"GUIAPITests", "Caller", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(APIScript), {}, kAPIScriptMethods},
    {"GUIAPITests", "Windows", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kWindowMethods},
};

DravikClass* CallerClass()
{
    // Runs once for the process. The classes are added before the script manager is replaced,
    // because its list names this assembly.
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("GUIAPITests.dll");
        dravik_image_add_classes(i, kClasses);
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.IMGUIModule.dll",
                                            "ScriptingTests.dll", "GUIAPITests.dll"});
        return i;
    }();
    return dravik_class_from_name(image, "GUIAPITests", "Caller");
}

// The scripting bridge's names for the runtime's objects.
ScriptingObjectPtr AsScripting(DravikObject* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}

DravikObject* AsDravik(ScriptingObjectPtr object)
{
    return reinterpret_cast<DravikObject*>(object);
}

DravikClass* WindowsClass()
{
    // Called for its side effect: it registers the image that the next line looks up.
    CallerClass();
    return dravik_class_from_name(dravik_image_loaded("GUIAPITests.dll"), "GUIAPITests", "Windows");
}

TextRendering::Font* DefaultFont()
{
    return GUIStyle_Static::s_DefaultFont;
}

DravikMethod* Method(const char* className, const char* name, int parameters)
{
    // The parameter count is part of the lookup, so overloads such as the GUIContent constructors
    // are told apart by it.
    return dravik_class_get_method_from_name(IMGUIClass(className), name, parameters);
}

// Runs a script method the way managed code calls it; the exception it
// throws, null for none.
DravikObject* Throws(const char* className, const char* name, int parameters, void* target, void** arguments,
                     DravikObject** result = nullptr)
{
    // Passing the exception's address makes the runtime hand a thrown exception back instead of
    // letting it leave the call. Value arguments go in as addresses, objects as their own
    // pointers.
    DravikObject* exception = nullptr;
    DravikObject* answer = dravik_runtime_invoke(Method(className, name, parameters), target, arguments, &exception);
    if (result != nullptr)
        *result = answer;
    return exception;
}

std::string ClassName(DravikObject* object)
{
    // Null gives an empty name, so a test expecting an exception fails with a readable difference
    // rather than a crash.
    return object != nullptr ? std::string(dravik_class_get_name(dravik_object_get_class(object))) : "";
}

std::string Message(DravikObject* exception)
{
    auto* e = reinterpret_cast<CorlibException*>(exception);
    // An exception without a message reads as empty text, the same as no exception.
    return e != nullptr && e->message != nullptr ? dravik_string_to_utf8(e->message) : "";
}

InputEvent& NativeOf(EventScript* event)
{
    // A reference to the record behind the script event, so writing through it changes what the
    // script sees.
    return *static_cast<InputEvent*>(event->m_Ptr);
}

EventScript* MakeEvent(int type, Vector2f position, int modifiers, int keyCode = 0, int display = 0)
{
    // Type numbers are the engine's: 0 is MouseDown, 4 KeyDown, 7 Repaint and 11 Ignore. The key
    // code is narrowed to 16 bits.
    EventScript* event = NewGUIEvent();
    InputEvent& native = NativeOf(event);
    native.type = type;
    native.mousePosition = position;
    native.modifiers = modifiers;
    native.keyCode = uint16_t(keyCode);
    native.displayIndex = display;
    return event;
}

class IMGUIScriptAPITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, so the assemblies and the script manager exist before the GUI module
        // starts.
        CallerClass();
        InitializeBatchDelete();
        GetGUIEventManager().ClearEvents();
        InitializeModule_IMGUI();
        gOnGUI = nullptr;
    }
    void TearDown() override
    {
        // Cleared before the objects are destroyed, so no late OnGUI can run a lambda whose locals
        // are gone.
        gOnGUI = nullptr;
        // A test may have destroyed an object itself; its ID then looks up as null and is skipped.
        for (int32_t id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object);
        m_Objects.clear();
        CleanupGUIStyle();
        // The default font may be one of the objects just destroyed, so the static pointer must
        // not outlive this step.
        GUIStyle::SetDefaultFont(nullptr);
        CleanupBatchDelete();
        CleanupModule_IMGUI();
        GetGUIEventManager().ClearEvents();
    }

    // An OnGUI script; the body runs inside every OnGUI call of the next dispatch.
    void AddCaller()
    {
        GameObject& gameObject = MonoCreateGameObject("caller");
        // Recorded before the script is added, so the game object is cleaned up even if that
        // fails.
        m_Objects.push_back(gameObject.GetInstanceID());
        core::string error;
        AddScriptComponent(gameObject, CallerClass(), &error);
        ASSERT_TRUE(error.empty()) << error.c_str();
    }
    // One KeyDown through the manager: OnGUI runs for Layout, then for it.
    static void DispatchKeyDown()
    {
        InputEvent event;
        event.Init(0);
        event.type = 4;
        // The dispatch works on the queue. Clearing it afterwards keeps the event from reaching a
        // later dispatch.
        GetGUIEventManager().QueueEvent(event);
        GUIManager::SendQueuedEvents();
        GetGUIEventManager().ClearEvents();
    }

    // The built-in skin as the resource table names it, with its own font.
    GUISkinScript* InstallDefaultSkin()
    {
        // The persistent manager is created first if there is none, since the built-in resources
        // are set up after it.
        if (GetPersistentManagerPtr() == nullptr)
            InitPathNamePersistentManager();
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        if (!resources.IsInitialized())
            resources.InitializeResources();
        // The engine finds the default skin by this name, so the skin made here has to carry
        // exactly the instance ID listed for it.
        const int32_t id = resources.GetResourceInstanceID(TypeOf<MonoBehaviour>(), "GameSkin/GameSkin.guiskin");
        EXPECT_NE(id, 0);
        // An object may still hold the fixed ID, and two cannot share it.
        if (Object* old = Object::IDToPointer(id))
            DestroySingleObject(old);
        auto* skin = static_cast<MonoBehaviour*>(
            Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), id, kMemBaseObject, kCreateObjectDefault));
        // The script class is set before the wrapper is asked for, so the wrapper is a GUISkin and
        // the cast below holds.
        skin->SetClass(IMGUIClass("GUISkin"));
        m_Objects.push_back(id);
        auto* script = reinterpret_cast<GUISkinScript*>(Scripting::ScriptingWrapperFor(skin));
        // The font needs no particular ID, so 0 is passed and the ID it ends up with is read back
        // for cleanup.
        auto* font = static_cast<TextRendering::Font*>(
            Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(font->GetInstanceID());
        // The field takes the font's script object, not the native font. This is the font that
        // becomes the default while the skin is current.
        script->m_Font = AsDravik(Scripting::ScriptingWrapperFor(font));
        return script;
    }
    GUISkinScript* NewSkin()
    {
        auto* skin = reinterpret_cast<GUISkinScript*>(
            Scripting::CreateScriptableObjectWithType(
                reinterpret_cast<ScriptingSystemTypeObjectPtr>(dravik_class_get_type_object(IMGUIClass("GUISkin"))), true));
        // The skin belongs to no game object, so its own ID is recorded for TearDown. It has no
        // font, which the skin test relies on.
        m_Objects.push_back(Scripting::GetInstanceIDFor(AsScripting(&skin->base.base.header)));
        return skin;
    }

    // As inside OnGUI: the display's clip area starts at the screen, so
    // clip-bound mouse events at this position are not ignored.
    static void EnterGUI(int display, Vector2f mouse)
    {
        // The display number picks the GUI state, so it must be the one the tested events carry.
        InputEvent event;
        event.Init(display);
        event.mousePosition = mouse;
        GetSpecificGUIState(display).clipState.BeginOnGUI(event);
    }

    std::vector<int32_t> m_Objects;
    // Automatic layout at the end of every OnGUI call reads the screen.
    ScopedTestScreen m_Screen{640, 480};
};

// Bit 5 (caps lock) never tells two events apart, the rest of the modifiers
// and the key or position do; equal events hash alike.
TEST_F(IMGUIScriptAPITest, EventEqualsIgnoresOnlyTheCapsLockModifier)
{
    // Each row is a pair of events, A and B, and whether they should compare equal.
    struct Case
    {
        int typeA, typeB;
        Vector2f positionA, positionB;
        int modifiersA, modifiersB;
        int keyA, keyB;
        bool equal;
    };
    const Vector2f p(10, 20);
    EnterGUI(0, p);
    // Modifiers 1 and 33 differ only in bit 5 and match, while 1 and 3 differ in bit 1 and do not.
    // Key events match on the key although their positions differ. Types 7 and 13 do not match
    // even with everything the same.
    const Case cases[] = {
        {0, 0, p, p, 1, 1 | 32, 0, 0, true},
        {0, 0, p, p, 0, 32, 0, 0, true},
        {0, 0, p, p, 1, 3, 0, 0, false},
        {0, 0, p, Vector2f(10, 21), 0, 0, 0, 0, false},
        {0, 1, p, p, 0, 0, 0, 0, false},
        {4, 4, p, Vector2f(0, 0), 32, 0, 97, 97, true},
        {4, 4, p, p, 0, 0, 97, 98, false},
        {7, 7, p, p, 0, 0, 0, 0, false},
        {13, 13, p, p, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.typeA) + " " + std::to_string(c.modifiersA) + "/" + std::to_string(c.modifiersB));
        EventScript* a = MakeEvent(c.typeA, c.positionA, c.modifiersA, c.keyA);
        EventScript* b = MakeEvent(c.typeB, c.positionB, c.modifiersB, c.keyB);
        // Tested both ways round, since equality has to be symmetric.
        EXPECT_EQ(GUIEventEquals(a, &b->header), c.equal);
        EXPECT_EQ(GUIEventEquals(b, &a->header), c.equal);
        if (c.equal)
        {
            EXPECT_EQ(GUIEventGetHashCode(a), GUIEventGetHashCode(b));
        }
    }
    // A Repaint never equals another Repaint in the table above, yet it equals itself: identity is
    // enough whatever the type.
    EventScript* event = MakeEvent(7, p, 0);
    EXPECT_TRUE(GUIEventEquals(event, &event->header)) << "the same object";
    EXPECT_FALSE(GUIEventEquals(event, nullptr));
    // An object of another class is simply unequal, with no failed cast.
    EXPECT_FALSE(GUIEventEquals(event, &GUIStyleGetNone()->header));
}

TEST_F(IMGUIScriptAPITest, EventHashCodeCombinesKeyOrPositionWithTheModifiers)
{
    EnterGUI(0, Vector2f(3, 4));
    EventScript* key = MakeEvent(4, Vector2f(0, 0), 2, 97);
    // The product comes before the OR: 97 * 37 is 3589, and setting bit 1 gives 3591.
    EXPECT_EQ(GUIEventGetHashCode(key), 97 * 37 | 2);
    EventScript* repaint = MakeEvent(7, Vector2f(3, 4), 1);
    // A Repaint adds neither key nor position. Bit 0 is already set in 37, so the result stays 37.
    EXPECT_EQ(GUIEventGetHashCode(repaint), 37 | 1);
    EventScript* mouse = MakeEvent(0, Vector2f(3, 4), 0);
    Vector2Script position{3, 4};
    // Vector2 is a value type, so the address of the struct is passed as the target. The expected
    // hash comes from the script method instead of being written out here.
    const int32_t positionHash =
        dravik_runtime_invoke_result<int32_t>(dravik_class_get_method_from_name(ScriptClassOf<Vector2Script>(), "GetHashCode", 0),
                                              &position, nullptr);
    // Multiplied as unsigned so that an overflow wraps; in signed arithmetic it would be
    // undefined. The modifiers are 0 and change nothing.
    EXPECT_EQ(GUIEventGetHashCode(mouse), int32_t(uint32_t(positionHash) * 37u));
}

// The type scripts see comes from the event's display: disabled, a MouseDown
// reads Ignore while the stored type stays.
TEST_F(IMGUIScriptAPITest, AMouseDownWithTheGUIDisabledReadsIgnoreWhileItsRawTypeStays)
{
    // The event, the clip state and the enabled flag all belong to display 2, so an answer taken
    // from display 0 would show.
    EnterGUI(2, Vector2f(5, 5));
    EventScript* down = MakeEvent(0, Vector2f(5, 5), 0, 0, 2);
    GetSpecificGUIState(2).enabled = 0;
    EXPECT_EQ(GUIEventType(down), 11);
    EXPECT_EQ(GUIEventRawType(down), 0);
    EXPECT_FALSE(GUIEventIsMouse(down)) << "a script sees no mouse event";
    GetSpecificGUIState(2).enabled = 1;
    EXPECT_EQ(GUIEventType(down), 0);
    EXPECT_TRUE(GUIEventIsMouse(down));
    // Only the display index changes: 8 names no display, so there is no state to filter the type
    // through.
    NativeOf(down).displayIndex = 8;
    EXPECT_EQ(GUIEventType(down), 0) << "an event of no display keeps its type";
}

TEST_F(IMGUIScriptAPITest, TheMasterEventIsMadeOnceAndBecomesTheDisplaysCurrentEvent)
{
    // The first call makes the event, and the second, for another display, has to reuse it.
    IMGUIScriptingClasses::Internal_MakeMasterEventCurrent(3);
    EventScript* master = GUIEventCurrent();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(NativeOf(master).displayIndex, 3);
    EXPECT_EQ(GetSpecificGUIState(3).currentEvent, master->m_Ptr);
    // The record belongs to the script event, so the display's state only borrows it and must not
    // free it.
    EXPECT_FALSE(GetSpecificGUIState(3).ownsCurrentEvent);
    IMGUIScriptingClasses::Internal_MakeMasterEventCurrent(1);
    // The same object is pointed at display 1, and its native record moves with it.
    EXPECT_EQ(GUIEventCurrent(), master);
    EXPECT_EQ(NativeOf(master).displayIndex, 1);
    EXPECT_EQ(GetSpecificGUIState(1).currentEvent, master->m_Ptr);
}

TEST_F(IMGUIScriptAPITest, TheSkinIsRefusedOutsideOnGUI)
{
    // No OnGUI is running here, and both the getter and the setter must refuse. The methods are
    // static, so there is no target.
    DravikObject* exception = Throws("GUI", "get_skin", 0, nullptr, nullptr);
    EXPECT_EQ(ClassName(exception), "ArgumentException");
    GUISkinScript* skin = NewSkin();
    void* arguments[] = {skin};
    EXPECT_EQ(ClassName(Throws("GUI", "set_skin", 1, nullptr, arguments)), "ArgumentException");
}

// Every OnGUI starts on the default skin with its font; setting null (or a
// destroyed skin) brings the default back, any other skin becomes current.
TEST_F(IMGUIScriptAPITest, SettingTheSkinToNullInsideOnGUIMakesTheDefaultSkinAndFontCurrent)
{
    // The default skin has to be in place before the dispatch, because every OnGUI call starts by
    // making it current.
    GUISkinScript* builtin = InstallDefaultSkin();
    GUISkinScript* other = NewSkin();
    TextRendering::Font* builtinFont = static_cast<TextRendering::Font*>(Scripting::GetCachedPtrFromScriptingWrapper(AsScripting(builtin->m_Font)));
    AddCaller();
    std::vector<std::string> seen;
    // Runs twice per dispatch, for Layout and for the key, so three entries a call give six.
    gOnGUI = [&] {
        seen.push_back(GUIGetSkin() == builtin && GUISkinCurrent() == builtin && DefaultFont() == builtinFont
                           ? "default"
                           : "other");
        GUISetSkin(other);
        // The other skin has no font, so making it current leaves the default font null instead of
        // keeping the built-in one.
        seen.push_back(GUIGetSkin() == other && DefaultFont() == nullptr ? "set" : "not set");
        GUISetSkin(nullptr);
        seen.push_back(GUIGetSkin() == builtin && DefaultFont() == builtinFont ? "default" : "other");
        // Left on the other skin on purpose: the second call's first entry is "default" only if
        // every OnGUI starts afresh.
        GUISetSkin(other);
    };
    DispatchKeyDown();
    EXPECT_EQ(seen, (std::vector<std::string>{"default", "set", "default", "default", "set", "default"}));

    // A destroyed skin counts as none.
    DestroySingleObject(Scripting::GetCachedPtrFromScriptingWrapper(AsScripting(&other->base.base.header)));
    seen.clear();
    gOnGUI = [&] {
        GUISetSkin(other);
        seen.push_back(GUIGetSkin() == builtin ? "default" : "other");
    };
    DispatchKeyDown();
    EXPECT_EQ(seen, (std::vector<std::string>{"default", "default"}));
}

TEST_F(IMGUIScriptAPITest, AMissingDefaultSkinIsLoggedAndAnswersNull)
{
    AddCaller();
    // A marker no getter returns, so an OnGUI that never ran is not mistaken for one that answered
    // null.
    GUISkinScript* seen = reinterpret_cast<GUISkinScript*>(1);
    gOnGUI = [&] { seen = GUIGetSkin(); };
    LogCapture log;
    // This test installs no default skin, so the lookup in the dispatch fails.
    DispatchKeyDown();
    EXPECT_EQ(seen, nullptr);
    EXPECT_NE(log.Text().find("Failed to find default skin in editor resources!"), std::string::npos);
}

// Reflection wraps a method's exception in target-invocation exceptions; only
// an exit exception at the bottom of such a chain is the GUI's exit.
TEST_F(IMGUIScriptAPITest, AnExitExceptionInsideTwoTargetInvocationExceptionsIsTheExit)
{
    DravikImage* corlib = dravik_get_corlib();
    auto wrap = [&](const char* nameSpace, const char* name, DravikObject* inner) {
        DravikObject* outer = dravik_exception_from_name_msg(corlib, nameSpace, name, "wrapped");
        // The inner exception is set directly in the field, which lets one be wrapped without
        // throwing anything.
        reinterpret_cast<CorlibException*>(outer)->innerException = inner;
        return outer;
    };
    DravikObject* exit = dravik_object_new(IMGUIClass("ExitGUIException"));
    DravikObject* other = dravik_get_exception_invalid_operation("painter failed");
    struct Case
    {
        const char* what;
        DravikObject* exception;
        bool isExit;
    };
    // The chain is followed only through TargetInvocationException. A plain Exception around the
    // exit stops it, and a chain ending in another exception or in nothing is no exit.
    const Case cases[] = {
        {"bare", exit, true},
        {"twice wrapped", wrap("System.Reflection", "TargetInvocationException", wrap("System.Reflection", "TargetInvocationException", exit)),
         true},
        {"other wrapper", wrap("System", "Exception", exit), false},
        {"other exception, wrapped", wrap("System.Reflection", "TargetInvocationException", other), false},
        {"wrapper of nothing", wrap("System.Reflection", "TargetInvocationException", nullptr), false},
        {"none", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IMGUIScriptingClasses::EndGUIFromException(AsScripting(c.exception)), c.isExit) << c.what;
}

TEST_F(IMGUIScriptAPITest, TheCopyBufferStoresUTF8AndReadsBackTheSameText)
{
    // Mixes characters of one, two, three and four UTF-8 bytes; the last one is a surrogate pair
    // in UTF-16.
    const char16_t text[] = u"Grüße ✓ 😀";
    // One less than the array's size leaves out the terminator, which would otherwise become part
    // of the text.
    DravikString* stored = dravik_string_new_utf16(text, std::size(text) - 1);
    void* arguments[] = {stored};
    ASSERT_EQ(Throws("GUIUtility", "set_systemCopyBuffer", 1, nullptr, arguments), nullptr);
    // The UTF-8 the compiler writes for the same literal.
    EXPECT_EQ(std::string(GetCopyBuffer().c_str()), std::string(reinterpret_cast<const char*>(u8"Grüße ✓ 😀")));
    DravikObject* read = nullptr;
    ASSERT_EQ(Throws("GUIUtility", "get_systemCopyBuffer", 0, nullptr, nullptr, &read), nullptr);
    // Compares the text, since the getter builds its string from the UTF-8 buffer.
    EXPECT_TRUE(dravik_string_equal(reinterpret_cast<DravikString*>(read), stored));
}

// The margin and padding wrappers are made once, over the style's own records.
TEST_F(IMGUIScriptAPITest, AStylesMarginIsTheSameWrapperOverItsNativeRecordEveryTime)
{
    // Being the shared style, it may already have its wrappers; the test only needs both reads to
    // agree.
    GUIStyleScript* style = GUIStyleGetNone();
    DravikObject* margin = nullptr;
    DravikObject* again = nullptr;
    DravikObject* padding = nullptr;
    ASSERT_EQ(Throws("GUIStyle", "get_margin", 0, style, nullptr, &margin), nullptr);
    ASSERT_EQ(Throws("GUIStyle", "get_margin", 0, style, nullptr, &again), nullptr);
    ASSERT_EQ(Throws("GUIStyle", "get_padding", 0, style, nullptr, &padding), nullptr);
    EXPECT_EQ(margin, again);
    EXPECT_NE(margin, padding);
    auto* marginScript = reinterpret_cast<RectOffsetScript*>(margin);
    // The wrapper points into the style's own record, so a change through it is a change of the
    // style.
    EXPECT_EQ(marginScript->m_Ptr, &style->m_Ptr->m_Margin);
    EXPECT_EQ(marginScript->m_SourceStyle, &style->header) << "the style keeps the record";
    EXPECT_EQ(reinterpret_cast<RectOffsetScript*>(padding)->m_Ptr, &style->m_Ptr->m_Padding);
    // An integer argument is passed by address, so the array holds a pointer to the local.
    int32_t left = 7;
    void* arguments[] = {&left};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(dravik_class_get_method_from_name(ScriptClassOf<RectOffsetScript>(), "set_left", 1), margin, arguments,
                          &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(style->m_Ptr->m_Margin.left, 7);
    EXPECT_EQ(GUIStyleGetNone(), style) << "GUIStyle.none is made once";
    // The four records by index; any other index names none rather than memory past them.
    const struct
    {
        int32_t index;
        const void* record;
    } offsets[] = {{0, &style->m_Ptr->m_Border}, {1, &style->m_Ptr->m_Margin}, {2, &style->m_Ptr->m_Padding},
                   {3, &style->m_Ptr->m_Overflow}, {4, nullptr}, {-1, nullptr}};
    // Calls the internal call directly, because the script properties pass only valid indexes.
    for (const auto& o : offsets)
        EXPECT_EQ(VORLA_INTERNAL_CALL(void*, "VorlaEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(System.Int32)", &style->header, o.index),
                  o.record)
            << o.index;
    // GUIStyle.none is shared by the whole process: later layout measures it.
    style->m_Ptr->m_Margin.left = 0;
}

TEST_F(IMGUIScriptAPITest, StyleAccessorsReadAndWriteTheNativeStyle)
{
    // A style of its own, so that finalizing it below does not touch the shared one.
    auto* style = reinterpret_cast<GUIStyleScript*>(dravik_object_new(IMGUIClass("GUIStyle")));
    ASSERT_EQ(Throws("GUIStyle", ".ctor", 0, style, nullptr), nullptr);
    ASSERT_NE(style->m_Ptr, nullptr);
    style->m_Ptr->m_Name = "box";
    style->m_Ptr->m_FixedWidth = 12.5f;
    style->m_Ptr->m_StretchHeight = true;
    DravikObject* name = nullptr;
    Throws("GUIStyle", "get_name", 0, style, nullptr, &name);
    EXPECT_EQ(ScriptingTests::Utf8(AsScripting(name)), "box");
    DravikObject* width = nullptr;
    Throws("GUIStyle", "get_fixedWidth", 0, style, nullptr, &width);
    // A float comes back boxed and is unboxed to its address.
    EXPECT_EQ(*static_cast<float*>(dravik_object_unbox(width)), 12.5f);
    bool stretch = false;
    void* arguments[] = {&stretch};
    Throws("GUIStyle", "set_stretchWidth", 1, style, arguments);
    EXPECT_FALSE(style->m_Ptr->m_StretchWidth);
    // Running the finalizer by hand frees the native record and clears the pointer, which gives a
    // script object without a record.
    Throws("GUIStyle", "Finalize", 0, style, nullptr);
    EXPECT_EQ(style->m_Ptr, nullptr);
    // The getter must check before it reads. The message names GetRef, the step that found no
    // record.
    EXPECT_EQ(Message(Throws("GUIStyle", "get_name", 0, style, nullptr)).find("GetRef") != std::string::npos, true)
        << "a style without its record raises the null exception";
}

// Every wrapper resolves its call by its full name; one missing raises the
// missing-method exception naming it.
TEST_F(IMGUIScriptAPITest, EveryWrapperResolvesItsCallAndAMissingCallIsNamed)
{
    // Zero means that no wrapper's full name failed to resolve.
    EXPECT_EQ(CheckInternalCallSites(), 0);
    // An empty slot makes the resolver look the name up; a filled one would have no need to.
    const void* slot = nullptr;
    DravikObject* exception = nullptr;
    // Captures what the failed lookup logs, so the expected failure does not clutter the test
    // output.
    LogCapture quiet;
    try
    {
        ResolveInternalCall(slot, "VorlaEngine.GUIStyle::get_fixedDepth()", "float (*)()");
    }
    catch (const DravikManagedException& thrown)
    {
        exception = thrown.exception;
    }
    // If nothing was thrown the exception is still null, its class name is empty and this fails.
    EXPECT_EQ(ClassName(exception), "MissingMethodException");
    EXPECT_NE(Message(exception).find("VorlaEngine.GUIStyle::get_fixedDepth()"), std::string::npos) << Message(exception);
}

TEST_F(IMGUIScriptAPITest, MarshallingAStyleRecordRaisesTheMarshalDirectiveException)
{
    // Zeroed records are enough: the conversion is refused because of a field's type, whatever
    // value it holds.
    GUIContentScript content{};
    GUIStyleScript style{};
    GUIStyleStateScript state{};
    struct Case
    {
        std::function<void()> marshal;
        const char* message;
    };
    // Each message names the field that stops its type. The record itself serves as the target,
    // since only the exception is of interest.
    const Case cases[] = {
        {[&] { MarshalToNative(content, *reinterpret_cast<GUIContentNative*>(&content)); },
         "Cannot marshal field 'm_Image' of type 'GUIContent': Reference type field marshaling is not supported."},
        {[&] { MarshalToNative(style, *reinterpret_cast<GUIStyleNative*>(&style)); },
         "Cannot marshal field 'm_Normal' of type 'GUIStyle': Reference type field marshaling is not supported."},
        {[&] { MarshalToNative(state, *reinterpret_cast<GUIStyleStateNative*>(&state)); },
         "Cannot marshal field 'm_SourceStyle' of type 'GUIStyleState': Reference type field marshaling is not supported."},
    };
    for (const Case& c : cases)
    {
        DravikObject* exception = nullptr;
        try
        {
            c.marshal();
        }
        catch (const DravikManagedException& thrown)
        {
            exception = thrown.exception;
        }
        // A conversion that returned normally leaves an empty class name and fails here.
        EXPECT_EQ(ClassName(exception), "MarshalDirectiveException");
        EXPECT_EQ(Message(exception), c.message);
    }
    // Unlike the three records, an event passes its existing native pointer, so nothing is copied.
    EventScript* event = NewGUIEvent();
    EXPECT_EQ(MarshalToNative(event), event->m_Ptr) << "an event crosses as its native event";
}

// A window's function runs on the window's skin, which gives way to the
// caller's afterwards; a missing function is a null reference.
TEST_F(IMGUIScriptAPITest, AWindowFunctionRunsOnTheWindowsSkinAndTheCallersComesBack)
{
    GUISkinScript* builtin = InstallDefaultSkin();
    GUISkinScript* windowSkin = NewSkin();
    // The globals may hold values from an earlier run in the same process.
    gWindowCalls.clear();
    gWindowSkin = windowSkin;
    // The window function is static, so the delegate has no target object.
    DravikObject* function =
        dravik_delegate_new(IMGUIClass("GUI/WindowFunction"), nullptr, dravik_class_get_method_from_name(WindowsClass(), "WindowBody", 1));
    AddCaller();
    std::vector<std::string> after;
    DravikObject* nullException = nullptr;
    // Makes two calls each time: window 7 with a function, then window 8 with none.
    gOnGUI = [&] {
        ScriptingExceptionPtr exception = nullptr;
        // The exception comes back through the last argument, so the OnGUI body goes on and can
        // check the skin.
        IMGUIScriptingClasses::CallWindowDelegate(AsScripting(function), 7, 0, AsScripting(&windowSkin->base.base.header), 0, 100, 50,
                                                  AsScripting(&GUIStyleGetNone()->header), &exception);
        // The caller's skin is the default one, as every OnGUI starts on it. On failure the entry
        // carries the exception's name and message.
        after.push_back(exception == nullptr && GUIGetSkin() == builtin ? "caller's skin" : "lost " + ClassName(AsDravik(exception)) + " " + Message(AsDravik(exception)));
        ScriptingExceptionPtr thrown = nullptr;
        IMGUIScriptingClasses::CallWindowDelegate(nullptr, 8, 0, AsScripting(&windowSkin->base.base.header), 0, 100, 50,
                                                  AsScripting(&GUIStyleGetNone()->header), &thrown);
        nullException = AsDravik(thrown);
    };
    DispatchKeyDown();
    // One entry per OnGUI call, both for window 7: the missing function of window 8 ran nothing.
    EXPECT_EQ(gWindowCalls, (std::vector<std::string>{"7:window skin", "7:window skin"}));
    EXPECT_EQ(after, (std::vector<std::string>{"caller's skin", "caller's skin"}));
    // Holds the result of the second OnGUI call, which overwrote that of the first.
    EXPECT_EQ(ClassName(nullException), "NullReferenceException");
}

TEST_F(IMGUIScriptAPITest, NewRecordsStartWithTheirDocumentedDefaults)
{
    GUISkinScript* skin = NewSkin();
    ASSERT_NE(skin->m_CustomStyles, nullptr);
    // The array starts with one empty slot, not with no slots, so code walking it has to expect a
    // null style.
    EXPECT_EQ(dravik_array_length(skin->m_CustomStyles), 1u);
    EXPECT_EQ(dravik_array_get_ref(skin->m_CustomStyles, 0), nullptr);
    ASSERT_NE(skin->m_Settings, nullptr);
    EXPECT_TRUE(skin->m_Settings->m_DoubleClickSelectsWord);
    EXPECT_TRUE(skin->m_Settings->m_TripleClickSelectsLine);
    EXPECT_EQ(skin->m_Settings->m_CursorFlashSpeed, -1.0f);
    EXPECT_EQ(skin->m_Settings->m_CursorColor.g, 1.0f);
    EXPECT_EQ(skin->m_Settings->m_SelectionColor.r, 0.5f);
    EXPECT_EQ(skin->m_Settings->m_SelectionColor.b, 1.0f);

    DravikObject* editor = dravik_object_new(IMGUIClass("TextEditor"));
    // The object is allocated bare; its defaults appear only once the constructor has run.
    ASSERT_EQ(Throws("TextEditor", ".ctor", 0, editor, nullptr), nullptr);
    // Reads a private field by name: its address is the object's start plus the offset the runtime
    // reports. The caller must cast to the field's real type.
    auto field = [&](const char* name) {
        return reinterpret_cast<char*>(editor) + dravik_field_get_offset(dravik_class_get_field_from_name(IMGUIClass("TextEditor"), name));
    };
    // A new editor shares the one GUIStyle.none object instead of making a style.
    EXPECT_EQ(*reinterpret_cast<GUIStyleScript**>(field("style")), GUIStyleGetNone());
    auto* content = *reinterpret_cast<GUIContentScript**>(field("m_Content"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(ScriptingTests::Utf8(AsScripting(reinterpret_cast<DravikObject*>(content->m_Text))), "");
    // The other cursor position starts at -1, while the index itself starts at 0.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(field("m_iAltCursorPos")), -1);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(field("m_CursorIndex")), 0);
}
} // namespace

namespace
{
// The constructors fill what they are not given with empty texts and no
// image; clearing the static cache drops the text scratch's text, the image
// scratch's image and both of the text-and-image scratch, the rest kept.
TEST_F(IMGUIScriptAPITest, ContentsStartEmptyAndTheScratchContentsAreCleared)
{
    DravikClass* klass = IMGUIClass("GUIContent");
    // The parameter count picks the constructor, and the arguments must match it in number and
    // order; with none the array may be null.
    auto make = [&](int parameters, void** arguments) {
        auto* content = reinterpret_cast<GUIContentScript*>(dravik_object_new(klass));
        EXPECT_EQ(Throws("GUIContent", ".ctor", parameters, content, arguments), nullptr);
        return content;
    };
    // Null and empty texts read differently, because clearing leaves null where a constructor
    // leaves an empty text.
    auto text = [](DravikString* s) { return s != nullptr ? ScriptingTests::Utf8(AsScripting(reinterpret_cast<DravikObject*>(s))) : "(null)"; };
    GUIContentScript* empty = make(0, nullptr);
    EXPECT_EQ(text(empty->m_Text), "");
    EXPECT_EQ(text(empty->m_Tooltip), "");
    EXPECT_EQ(empty->m_Image, nullptr);
    DravikString* title = dravik_string_new("title");
    void* one[] = {title};
    GUIContentScript* titled = make(1, one);
    EXPECT_EQ(text(titled->m_Text), "title");
    EXPECT_EQ(text(titled->m_Tooltip), "");
    DravikString* tip = dravik_string_new("tip");
    // Any object will do as the image, since the test only compares the reference.
    DravikObject* image = dravik_object_new(IMGUIClass("GUIStyle"));
    // The constructor's order is text, image, tooltip.
    void* three[] = {title, image, tip};
    GUIContentScript* full = make(3, three);
    EXPECT_EQ(full->m_Image, image);
    EXPECT_EQ(text(full->m_Tooltip), "tip");

    struct Scratch
    {
        const char* field;
        const char* text;
        bool image;
        const char* tooltip;
    };
    // What each scratch should hold after clearing: the field, its text, whether its image
    // remains, and its tooltip. The tooltip, too, is emptied for the first two and kept for the
    // last.
    const Scratch scratches[] = {{"s_Text", "(null)", true, ""}, {"s_Image", "title", false, ""}, {"s_TextImage", "(null)", false, "tip"}};
    for (const Scratch& s : scratches)
    {
        // Each scratch gets its own content with all three values filled, so whatever is gone
        // afterwards was removed by the clearing.
        GUIContentScript* scratch = make(3, three);
        // Takes the address of the pointer, because the field is a reference.
        dravik_field_static_set_value(dravik_class_get_field_from_name(klass, s.field), &scratch);
    }
    ASSERT_EQ(Throws("GUIContent", "ClearStaticCache", 0, nullptr, nullptr), nullptr);
    for (const Scratch& s : scratches)
    {
        GUIContentScript* scratch = nullptr;
        // Reads the field again instead of keeping the pointer, so a scratch replaced by null
        // would be noticed.
        dravik_field_static_get_value(dravik_class_get_field_from_name(klass, s.field), &scratch);
        ASSERT_NE(scratch, nullptr) << s.field;
        EXPECT_EQ(text(scratch->m_Text), s.text) << s.field;
        EXPECT_EQ(scratch->m_Image != nullptr, s.image) << s.field;
        EXPECT_EQ(text(scratch->m_Tooltip), s.tooltip) << s.field;
    }
}
} // namespace
