// GUI and GUIUtility: the current skin, the changed flag, the bracket around
// every OnGUI call and every window function, exit handling and the default
// skin; the small records the controls keep between events. Main thread.
#include "Scripts/Engine/IMGUIScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GUIEventScripts.h"
#include "Scripts/Engine/GUILayoutScripts.h"

#include <cstring>

namespace VorlaEngineScripts
{
namespace
{
constexpr int32_t kEventLayout = 8;

template<class Statics>
Statics& StaticsOf(const char* name)
{
    return *static_cast<Statics*>(dravik_class_get_static_data(IMGUIClass(name)));
}

struct GUIStatics
{
    GUISkinScript* s_Skin;
};

// The callbacks are never set by this program; each answers as for none.
struct GUIUtilityStatics
{
    int32_t s_SkinMode;
    int32_t s_OriginalID;
    DravikObject* takeCapture;                    // System.Action
    DravikObject* releaseCapture;                 // System.Action
    DravikObject* processEvent;                   // Func<int, IntPtr, bool>
    DravikObject* endContainerGUIFromException;   // Func<Exception, bool>
};

GUIUtilityStatics& Utility() { return StaticsOf<GUIUtilityStatics>("GUIUtility"); }

// A skin whose native object is gone counts as none.
bool IsLiveSkin(const GUISkinScript* skin)
{
    return skin != nullptr && skin->base.base.m_CachedPtr != nullptr;
}

bool CurrentEventIsLayout()
{
    EventScript* current = GUIEventCurrent();
    return current != nullptr && current->m_Ptr != nullptr && GUIEventType(current) == kEventLayout;
}

// ---- GUI ----

void GUISetChanged(bool changed)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUI::set_changed(System.Boolean)", changed);
}

void GUICallWindowDelegate(DravikObject* function, int32_t id, int32_t instanceID, GUISkinScript* skin, int32_t forceRect,
                           float width, float height, GUIStyleScript* style)
{
    // The window's layout cache goes by its ID; the owner's instance ID is not needed here.
    (void)instanceID;
    GUILayoutUtilitySelectIDList(id, true);
    GUISkinScript* remembered = GUIGetSkin();
    if (CurrentEventIsLayout())
    {
        DravikArray* options = nullptr;
        if (forceRect != 0)
        {
            options = dravik_array_new(ScriptClassOf<GUILayoutOptionScript>(), 2);
            dravik_array_set_ref(options, 0, &GUILayoutWidth(width)->header);
            dravik_array_set_ref(options, 1, &GUILayoutHeight(height)->header);
        }
        // A window may come without a style.
        GUILayoutUtilityBeginWindow(id, style != nullptr ? &style->header : nullptr, options);
    }
    else
    {
        GUILayoutUtilityBeginWindow(id, &GUIStyleGetNone()->header, nullptr);
    }
    GUISetSkin(skin);
    if (function == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
    void* arguments[] = {&id};
    dravik_delegate_invoke(function, arguments, nullptr);
    if (CurrentEventIsLayout())
        GUILayoutUtilityLayout();
    GUISetSkin(remembered);
}

// ---- GUIUtility ----

DravikObject* GUIUtilityInternalGetDefaultSkin(int32_t skinMode)
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)", skinMode);
}

void GUIUtilityInternalExitGUI()
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUIUtility::Internal_ExitGUI()");
}

int32_t GUIUtilityInternalGetGUIDepth()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.GUIUtility::Internal_GetGUIDepth()");
}

float GUIUtilityGetPixelsPerPoint()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.GUIUtility::Internal_GetPixelsPerPoint()");
}

void GUIUtilityResetGlobalState()
{
    GUISetSkin(nullptr);
    GUISetChanged(false);
}

void GUIUtilityBeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutType)
{
    GUIUtilityStatics& s = Utility();
    s.s_SkinMode = skinMode;
    s.s_OriginalID = instanceID;
    GUIUtilityResetGlobalState();
    if (layoutType != 0)
        GUILayoutUtilityBegin(instanceID);
}

// The exit step runs also when layout throws; the exception goes on.
void GUIUtilityEndGUI(int32_t layoutType)
{
    try
    {
        if (layoutType != 0 && CurrentEventIsLayout())
        {
            if (layoutType == 1)
                GUILayoutUtilityLayout();
            else if (layoutType == 2)
                GUILayoutUtilityLayoutFromEditorWindow();
        }
        GUILayoutUtilitySelectIDList(Utility().s_OriginalID, false);
        GUIContentClearStaticCache();
    }
    catch (const DravikManagedException&)
    {
        GUIUtilityInternalExitGUI();
        throw;
    }
    GUIUtilityInternalExitGUI();
}

// Reflection wraps what a method throws in target-invocation exceptions.
bool GUIUtilityIsExitGUIException(DravikObject* exception)
{
    DravikClass* invocation = dravik_class_from_name(dravik_get_corlib(), "System.Reflection", "TargetInvocationException");
    while (exception != nullptr && invocation != nullptr && dravik_object_isinst(exception, invocation) != nullptr)
        exception = reinterpret_cast<CorlibException*>(exception)->innerException;
    return exception != nullptr && dravik_object_get_class(exception) == IMGUIClass("ExitGUIException");
}

bool GUIUtilityShouldRethrowException(DravikObject* exception)
{
    return GUIUtilityIsExitGUIException(exception);
}

bool GUIUtilityEndGUIFromException(DravikObject* exception)
{
    GUIUtilityInternalExitGUI();
    return GUIUtilityShouldRethrowException(exception);
}

template<class R>
R InvokeCallback(DravikObject* callback, void** arguments, R none)
{
    if (callback == nullptr)
        return none;
    DravikObject* result = dravik_delegate_invoke(callback, arguments, nullptr);
    return result != nullptr ? *static_cast<R*>(dravik_object_unbox(result)) : none;
}

bool GUIUtilityEndContainerGUIFromException(DravikObject* exception)
{
    void* arguments[] = {exception};
    return InvokeCallback<bool>(Utility().endContainerGUIFromException, arguments, false);
}

bool GUIUtilityProcessEvent(int32_t instanceID, void* nativeEvent)
{
    void* arguments[] = {&instanceID, &nativeEvent};
    return InvokeCallback<bool>(Utility().processEvent, arguments, false);
}

void GUIUtilityTakeCapture()
{
    if (DravikObject* callback = Utility().takeCapture)
        dravik_delegate_invoke(callback, nullptr, nullptr);
}

void GUIUtilityRemoveCapture()
{
    if (DravikObject* callback = Utility().releaseCapture)
        dravik_delegate_invoke(callback, nullptr, nullptr);
}

// ---- TextEditor ----

struct TextEditorScript
{
    DravikObject header;
    DravikObject* keyboardOnScreen;
    int32_t controlID;
    GUIStyleScript* style;
    bool multiline;
    bool hasHorizontalCursorPos;
    bool isPasswordField;
    Vector2Script scrollOffset;
    GUIContentScript* m_Content;
    int32_t m_CursorIndex;
    int32_t m_SelectIndex;
    bool m_RevealCursor;
    Vector2Script graphicalCursorPos;
    Vector2Script graphicalSelectCursorPos;
    bool m_MouseDragSelectsWholeWords;
    int32_t m_DblClickInitPos;
    int32_t m_DblClickSnap;
    bool m_bJustSelected;
    int32_t m_iAltCursorPos;
    DravikString* oldText;
    static constexpr const char* kScriptClassName = "VorlaEngine.TextEditor";
};

void TextEditorCtor(TextEditorScript* self)
{
    self->style = GUIStyleGetNone();
    auto* content = reinterpret_cast<GUIContentScript*>(dravik_object_new(ScriptClassOf<GUIContentScript>()));
    content->m_Text = dravik_string_new("");
    content->m_Tooltip = dravik_string_new("");
    self->m_Content = content;
    self->scrollOffset = Vector2Script{0, 0};
    self->m_iAltCursorPos = -1;
}

// Records the controls keep; no state of their own is built yet.
struct StateRecordScript
{
    DravikObject header;
};

void StateRecordCtor(StateRecordScript*) {}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kStaticAccessor = kPublicStatic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticField = kDravikFieldPrivate | kDravikFieldStatic;

const DravikFieldDefinition kGUIFields[] = {
    {"s_Skin", "VorlaEngine.GUISkin", offsetof(GUIStatics, s_Skin), kStaticField},
};
const DravikMethodDefinition kGUIMethods[] = {
    {"get_skin", "VorlaEngine.GUISkin", "", kStaticAccessor, DravikThunkFor<&GUIGetSkin>},
    {"set_skin", "System.Void", "VorlaEngine.GUISkin", kStaticAccessor, DravikThunkFor<&GUISetSkin>},
    {"set_changed", "System.Void", "System.Boolean", kStaticAccessor, DravikThunkFor<&GUISetChanged>},
    {"CallWindowDelegate", "System.Void",
     "VorlaEngine.GUI/WindowFunction,System.Int32,System.Int32,VorlaEngine.GUISkin,System.Int32,System.Single,System."
     "Single,VorlaEngine.GUIStyle",
     kPrivateStatic, DravikThunkFor<&GUICallWindowDelegate>},
};

const DravikFieldDefinition kGUIUtilityFields[] = {
    {"s_SkinMode", "System.Int32", offsetof(GUIUtilityStatics, s_SkinMode), kStaticField},
    {"s_OriginalID", "System.Int32", offsetof(GUIUtilityStatics, s_OriginalID), kStaticField},
    {"takeCapture", "System.Action", offsetof(GUIUtilityStatics, takeCapture), kStaticField},
    {"releaseCapture", "System.Action", offsetof(GUIUtilityStatics, releaseCapture), kStaticField},
    {"processEvent", "System.Func`3<System.Int32,System.IntPtr,System.Boolean>", offsetof(GUIUtilityStatics, processEvent),
     kStaticField},
    {"endContainerGUIFromException", "System.Func`2<System.Exception,System.Boolean>",
     offsetof(GUIUtilityStatics, endContainerGUIFromException), kStaticField},
};
const DravikMethodDefinition kGUIUtilityMethods[] = {
    {"BeginGUI", "System.Void", "System.Int32,System.Int32,System.Int32", kPrivateStatic, DravikThunkFor<&GUIUtilityBeginGUI>},
    {"EndGUI", "System.Void", "System.Int32", kPrivateStatic, DravikThunkFor<&GUIUtilityEndGUI>},
    {"EndGUIFromException", "System.Boolean", "System.Exception", kPrivateStatic, DravikThunkFor<&GUIUtilityEndGUIFromException>},
    {"EndContainerGUIFromException", "System.Boolean", "System.Exception", kPrivateStatic,
     DravikThunkFor<&GUIUtilityEndContainerGUIFromException>},
    {"ProcessEvent", "System.Boolean", "System.Int32,System.IntPtr", kPrivateStatic, DravikThunkFor<&GUIUtilityProcessEvent>},
    {"TakeCapture", "System.Void", "", kPublicStatic, DravikThunkFor<&GUIUtilityTakeCapture>},
    {"RemoveCapture", "System.Void", "", kPublicStatic, DravikThunkFor<&GUIUtilityRemoveCapture>},
    {"ResetGlobalState", "System.Void", "", kPrivateStatic, DravikThunkFor<&GUIUtilityResetGlobalState>},
    {"IsExitGUIException", "System.Boolean", "System.Exception", kPrivateStatic, DravikThunkFor<&GUIUtilityIsExitGUIException>},
    {"ShouldRethrowException", "System.Boolean", "System.Exception", kPrivateStatic,
     DravikThunkFor<&GUIUtilityShouldRethrowException>},
    {"CheckOnGUI", "System.Void", "", kPrivateStatic, DravikThunkFor<&GUIUtilityCheckOnGUI>},
    {"GetDefaultSkin", "VorlaEngine.GUISkin", "", kPrivateStatic, DravikThunkFor<&GUIUtilityGetDefaultSkin>},
    {"Internal_GetDefaultSkin", "VorlaEngine.GUISkin", "System.Int32", kPrivateStatic,
     DravikThunkFor<&GUIUtilityInternalGetDefaultSkin>},
    {"Internal_ExitGUI", "System.Void", "", kPrivateStatic, DravikThunkFor<&GUIUtilityInternalExitGUI>},
    {"Internal_GetGUIDepth", "System.Int32", "", kPrivateStatic, DravikThunkFor<&GUIUtilityInternalGetGUIDepth>},
    {"get_pixelsPerPoint", "System.Single", "", kStaticAccessor, DravikThunkFor<&GUIUtilityGetPixelsPerPoint>},
    {"get_systemCopyBuffer", "System.String", "", kStaticAccessor, DravikThunkFor<&GUIUtilityGetSystemCopyBuffer>},
    {"set_systemCopyBuffer", "System.Void", "System.String", kStaticAccessor, DravikThunkFor<&GUIUtilitySetSystemCopyBuffer>},
};

const DravikFieldDefinition kTextEditorFields[] = {
    {"keyboardOnScreen", "VorlaEngine.TouchScreenKeyboard", offsetof(TextEditorScript, keyboardOnScreen)},
    {"controlID", "System.Int32", offsetof(TextEditorScript, controlID)},
    {"style", "VorlaEngine.GUIStyle", offsetof(TextEditorScript, style)},
    {"multiline", "System.Boolean", offsetof(TextEditorScript, multiline)},
    {"hasHorizontalCursorPos", "System.Boolean", offsetof(TextEditorScript, hasHorizontalCursorPos)},
    {"isPasswordField", "System.Boolean", offsetof(TextEditorScript, isPasswordField)},
    {"scrollOffset", "VorlaEngine.Vector2", offsetof(TextEditorScript, scrollOffset)},
    {"m_Content", "VorlaEngine.GUIContent", offsetof(TextEditorScript, m_Content), kDravikFieldPrivate},
    {"m_CursorIndex", "System.Int32", offsetof(TextEditorScript, m_CursorIndex), kDravikFieldPrivate},
    {"m_SelectIndex", "System.Int32", offsetof(TextEditorScript, m_SelectIndex), kDravikFieldPrivate},
    {"m_RevealCursor", "System.Boolean", offsetof(TextEditorScript, m_RevealCursor), kDravikFieldPrivate},
    {"graphicalCursorPos", "VorlaEngine.Vector2", offsetof(TextEditorScript, graphicalCursorPos)},
    {"graphicalSelectCursorPos", "VorlaEngine.Vector2", offsetof(TextEditorScript, graphicalSelectCursorPos)},
    {"m_MouseDragSelectsWholeWords", "System.Boolean", offsetof(TextEditorScript, m_MouseDragSelectsWholeWords), kDravikFieldPrivate},
    {"m_DblClickInitPos", "System.Int32", offsetof(TextEditorScript, m_DblClickInitPos), kDravikFieldPrivate},
    {"m_DblClickSnap", "System.Int32", offsetof(TextEditorScript, m_DblClickSnap), kDravikFieldPrivate},
    {"m_bJustSelected", "System.Boolean", offsetof(TextEditorScript, m_bJustSelected), kDravikFieldPrivate},
    {"m_iAltCursorPos", "System.Int32", offsetof(TextEditorScript, m_iAltCursorPos), kDravikFieldPrivate},
    {"oldText", "System.String", offsetof(TextEditorScript, oldText), kDravikFieldPrivate},
};
const DravikMethodDefinition kTextEditorMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&TextEditorCtor>},
};
const DravikMethodDefinition kStateRecordMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&StateRecordCtor>},
};

constexpr uint32_t kSealedDelegate = kDravikClassNestedPublic | kDravikClassSealed;

const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "GUI", nullptr, kDravikClassPublic, sizeof(DravikObject), kGUIFields, kGUIMethods, {}, {}, nullptr,
     sizeof(GUIStatics)},
    {"VorlaEngine", "WindowFunction", "System.MulticastDelegate", kSealedDelegate, sizeof(CorlibDelegate), {}, {}, {}, {},
     "VorlaEngine.GUI"},
    {"VorlaEngine", "GUIUtility", nullptr, kDravikClassPublic, sizeof(DravikObject), kGUIUtilityFields, kGUIUtilityMethods, {},
     {}, nullptr, sizeof(GUIUtilityStatics)},
    {"VorlaEngine", "ScrollViewState", nullptr, kDravikClassPublic, sizeof(StateRecordScript), {}, kStateRecordMethods},
    {"VorlaEngine", "SliderState", nullptr, kDravikClassPublic, sizeof(StateRecordScript), {}, kStateRecordMethods},
    {"VorlaEngine", "TextEditor", nullptr, kDravikClassPublic, sizeof(TextEditorScript), kTextEditorFields, kTextEditorMethods},
    {"VorlaEngine", "ExitGUIException", "System.Exception", kDravikClassPublic | kDravikClassSealed, sizeof(CorlibException)},
};
} // namespace

// Every control asks for its classes by name several times an event. A class,
// once registered, lives as long as the process (a restarted runtime keeps its
// images), so a found class is kept; a miss is asked again next time. Names
// are mostly literals: the pointer finds the entry, the text confirms it.
DravikClass* IMGUIClass(const char* name)
{
    struct Entry
    {
        const char* pointer;
        char text[48];
        DravikClass* klass;
    };
    constexpr int kEntries = 32;
    thread_local Entry entries[kEntries];
    thread_local int count = 0;
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        if (entries[i].pointer == name && std::strcmp(entries[i].text, name) == 0)
            return entries[i].klass;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(entries[i].text, name) == 0)
        {
            entries[i].pointer = name;
            return entries[i].klass;
        }
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded("VorlaEngine.IMGUIModule.dll"), "VorlaEngine", name);
    if (klass != nullptr && count < kEntries && std::strlen(name) < sizeof(Entry::text))
    {
        Entry& entry = entries[count++];
        entry.pointer = name;
        std::strcpy(entry.text, name);
        entry.klass = klass;
    }
    return klass;
}

void GUIUtilityCheckOnGUI()
{
    if (GUIUtilityInternalGetGUIDepth() <= 0)
        dravik_raise_exception(dravik_get_exception_argument(nullptr, "GUI functions can only be called from inside OnGUI."));
}

GUISkinScript* GUIUtilityGetDefaultSkin()
{
    return reinterpret_cast<GUISkinScript*>(GUIUtilityInternalGetDefaultSkin(Utility().s_SkinMode));
}

GUISkinScript* GUIGetSkin()
{
    GUIUtilityCheckOnGUI();
    return StaticsOf<GUIStatics>("GUI").s_Skin;
}

// Without any skin (none built in) the current skin stays unset rather than
// making a missing skin current.
void GUISetSkin(GUISkinScript* skin)
{
    GUIUtilityCheckOnGUI();
    if (!IsLiveSkin(skin))
        skin = GUIUtilityGetDefaultSkin();
    StaticsOf<GUIStatics>("GUI").s_Skin = skin;
    if (skin != nullptr)
        GUISkinMakeCurrent(skin);
}

std::span<const DravikClassDefinition> GetGUIScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts
