#include "Scripts/Engine/ModuleScriptClasses.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GUIEventScripts.h"

#include <cstddef>
#include <string>

// Incomplete: the callbacks that native code makes into the engine's script
// modules, with their managed signatures. Until the modules' own script code
// lands, each callback keeps what it was given in its class's statics.
namespace VorlaEngineScripts
{
namespace
{
template <class Statics>
Statics& StaticsOf(const char* assembly, const char* nameSpace, const char* name)
{
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(assembly), nameSpace, name);
    return *static_cast<Statics*>(dravik_class_get_static_data(klass));
}

constexpr const char* kIMGUIModule = "VorlaEngine.IMGUIModule.dll";

constexpr uint32_t kPrivateStatic = kDravikFieldPrivate | kDravikFieldStatic;

// ---- VorlaEngine.IMGUIModule ------------------------------------------------

struct EventStatics
{
    int32_t s_MasterEventDisplayIndex;
};

void EventInternalMakeMasterEventCurrent(int32_t displayIndex)
{
    StaticsOf<EventStatics>(kIMGUIModule, "VorlaEngine", "Event").s_MasterEventDisplayIndex = displayIndex;
}

struct GUIStatics
{
    DravikObject* s_WindowFunction;
    DravikObject* s_Skin;
    DravikObject* s_Style;
    int32_t s_WindowID;
    int32_t s_WindowInstanceID;
    int32_t s_ForceRect;
    float s_Width;
    float s_Height;
};

// Keeps its arguments and runs the window function with the ID.
void GUICallWindowDelegate(DravikObject* function, int32_t id, int32_t instanceID, DravikObject* skin, int32_t forceRect,
                           float width, float height, DravikObject* style)
{
    GUIStatics& s = StaticsOf<GUIStatics>(kIMGUIModule, "VorlaEngine", "GUI");
    s.s_WindowFunction = function;
    s.s_WindowID = id;
    s.s_WindowInstanceID = instanceID;
    s.s_Skin = skin;
    s.s_ForceRect = forceRect;
    s.s_Width = width;
    s.s_Height = height;
    s.s_Style = style;
    if (function == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference("The window function is null"));
    void* arguments[] = {&id};
    DravikObject* exception = nullptr;
    dravik_delegate_invoke(function, arguments, &exception);
    if (exception != nullptr)
        dravik_raise_exception(exception);
}

struct GUIUtilityStatics
{
    int32_t s_SkinMode;
    int32_t s_OriginalID;
    int32_t s_UseGUILayout;
    int32_t s_LayoutType;
};

GUIUtilityStatics& GUIUtility() { return StaticsOf<GUIUtilityStatics>(kIMGUIModule, "VorlaEngine", "GUIUtility"); }

void GUIUtilityBeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    GUIUtilityStatics& s = GUIUtility();
    s.s_SkinMode = skinMode;
    s.s_OriginalID = instanceID;
    s.s_UseGUILayout = useGUILayout;
}

void GUIUtilityEndGUI(int32_t layoutType) { GUIUtility().s_LayoutType = layoutType; }

// No container, process-event or capture callbacks are set in this program:
// the answers are the ones for none.
bool GUIUtilityEndContainerGUIFromException(DravikObject*) { return false; }
bool GUIUtilityProcessEvent(int32_t, void*) { return false; }
void GUIUtilityTakeCapture() {}
void GUIUtilityRemoveCapture() {}

// An exit of the GUI is rethrown; any other exception is handled.
bool GUIUtilityEndGUIFromException(DravikObject* exception)
{
    DravikClass* exitGUI = dravik_class_from_name(dravik_image_loaded(kIMGUIModule), "VorlaEngine", "ExitGUIException");
    return exception != nullptr && dravik_object_isinst(exception, exitGUI) != nullptr;
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticAccessor = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName;
const DravikFieldDefinition kEventFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(EventScript, m_Ptr), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"s_MasterEventDisplayIndex", "System.Int32", offsetof(EventStatics, s_MasterEventDisplayIndex), kPrivateStatic},
};
const DravikMethodDefinition kEventMethods[] = {
    {"Internal_MakeMasterEventCurrent", "System.Void", "System.Int32", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&EventInternalMakeMasterEventCurrent>},
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&GUIEventConstruct>},
    {".ctor", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&GUIEventConstructForDisplay>},
    {"Finalize", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual, DravikInstanceThunkFor<&GUIEventFinalize>},
    {"PopEvent", "System.Boolean", "VorlaEngine.Event", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&GUIEventPop>},
    {"get_rawType", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GUIEventRawType>},
    {"get_type", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GUIEventType>},
    {"get_keyCode", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GUIEventKeyCode>},
    {"get_modifiers", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GUIEventModifiers>},
    {"get_character", "System.Char", "", kAccessor, DravikInstanceThunkFor<&GUIEventCharacter>},
    {"get_commandName", "System.String", "", kAccessor, DravikInstanceThunkFor<&GUIEventCommandName>},
};
const DravikFieldDefinition kGUIFields[] = {
    {"s_WindowFunction", "VorlaEngine.GUI/WindowFunction", offsetof(GUIStatics, s_WindowFunction), kPrivateStatic},
    {"s_Skin", "VorlaEngine.GUISkin", offsetof(GUIStatics, s_Skin), kPrivateStatic},
    {"s_Style", "VorlaEngine.GUIStyle", offsetof(GUIStatics, s_Style), kPrivateStatic},
    {"s_WindowID", "System.Int32", offsetof(GUIStatics, s_WindowID), kPrivateStatic},
    {"s_WindowInstanceID", "System.Int32", offsetof(GUIStatics, s_WindowInstanceID), kPrivateStatic},
    {"s_ForceRect", "System.Int32", offsetof(GUIStatics, s_ForceRect), kPrivateStatic},
    {"s_Width", "System.Single", offsetof(GUIStatics, s_Width), kPrivateStatic},
    {"s_Height", "System.Single", offsetof(GUIStatics, s_Height), kPrivateStatic},
};
const DravikMethodDefinition kGUIMethods[] = {
    {"CallWindowDelegate", "System.Void",
     "VorlaEngine.GUI/WindowFunction,System.Int32,System.Int32,VorlaEngine.GUISkin,System.Int32,System.Single,System."
     "Single,VorlaEngine.GUIStyle",
     kDravikMethodPrivate | kDravikMethodStatic, DravikThunkFor<&GUICallWindowDelegate>},
};
const DravikFieldDefinition kGUIUtilityFields[] = {
    {"s_SkinMode", "System.Int32", offsetof(GUIUtilityStatics, s_SkinMode), kPrivateStatic},
    {"s_OriginalID", "System.Int32", offsetof(GUIUtilityStatics, s_OriginalID), kPrivateStatic},
    {"s_UseGUILayout", "System.Int32", offsetof(GUIUtilityStatics, s_UseGUILayout), kPrivateStatic},
    {"s_LayoutType", "System.Int32", offsetof(GUIUtilityStatics, s_LayoutType), kPrivateStatic},
};
const DravikMethodDefinition kGUIUtilityMethods[] = {
    {"BeginGUI", "System.Void", "System.Int32,System.Int32,System.Int32", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&GUIUtilityBeginGUI>},
    {"EndGUI", "System.Void", "System.Int32", kDravikMethodPrivate | kDravikMethodStatic, DravikThunkFor<&GUIUtilityEndGUI>},
    {"EndGUIFromException", "System.Boolean", "System.Exception", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&GUIUtilityEndGUIFromException>},
    {"EndContainerGUIFromException", "System.Boolean", "System.Exception", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&GUIUtilityEndContainerGUIFromException>},
    {"ProcessEvent", "System.Boolean", "System.Int32,System.IntPtr", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&GUIUtilityProcessEvent>},
    {"TakeCapture", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&GUIUtilityTakeCapture>},
    {"RemoveCapture", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&GUIUtilityRemoveCapture>},
    {"get_systemCopyBuffer", "System.String", "", kStaticAccessor, DravikThunkFor<&GUIUtilityGetSystemCopyBuffer>},
    {"set_systemCopyBuffer", "System.Void", "System.String", kStaticAccessor, DravikThunkFor<&GUIUtilitySetSystemCopyBuffer>},
};

const DravikFieldDefinition kGUITargetFields[] = {
    {"displayMask", "System.Int32", offsetof(GUITargetAttributeScript, displayMask), kDravikFieldPublic},
};
const DravikMethodDefinition kGUITargetMethods[] = {
    {"GetGUITargetAttrValue", "System.Int32", "System.Type,System.String", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&GUITargetGetAttrValue>},
};

constexpr uint32_t kSealedDelegate = kDravikClassNestedPublic | kDravikClassSealed;

const DravikClassDefinition kIMGUIModuleClasses[] = {
    {"VorlaEngine", "Event", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(EventScript), kEventFields,
     kEventMethods, {}, {}, nullptr, sizeof(EventStatics)},
    {"VorlaEngine", "GUISkin", "VorlaEngine.Object", kDravikClassPublic | kDravikClassSealed, sizeof(ObjectScript)},
    {"VorlaEngine", "GUIStyle", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(DravikObject)},
    {"VorlaEngine", "GUI", nullptr, kDravikClassPublic, sizeof(DravikObject), kGUIFields, kGUIMethods, {}, {}, nullptr,
     sizeof(GUIStatics)},
    {"VorlaEngine", "WindowFunction", "System.MulticastDelegate", kSealedDelegate, sizeof(CorlibDelegate), {}, {}, {}, {},
     "VorlaEngine.GUI"},
    {"VorlaEngine", "GUIUtility", nullptr, kDravikClassPublic, sizeof(DravikObject), kGUIUtilityFields,
     kGUIUtilityMethods, {}, {}, nullptr, sizeof(GUIUtilityStatics)},
    {"VorlaEngine", "ExitGUIException", "System.Exception", kDravikClassPublic | kDravikClassSealed,
     sizeof(CorlibException)},
    {"VorlaEngine", "GUITargetAttribute", "System.Attribute", kDravikClassPublic, sizeof(GUITargetAttributeScript),
     kGUITargetFields, kGUITargetMethods},
};

} // namespace

int32_t GUITargetGetAttrValue(DravikObject* type, DravikString* methodName)
{
    DravikClass* klass = type != nullptr ? dravik_type_object_get_class(type) : nullptr;
    DravikClass* target = dravik_class_from_name(dravik_image_loaded(kIMGUIModule), "VorlaEngine", "GUITargetAttribute");
    if (klass == nullptr || methodName == nullptr || target == nullptr)
        return -1;
    const std::string name = dravik_string_to_utf8(methodName);
    for (DravikClass* k = klass; k != nullptr; k = dravik_class_get_parent(k))
    {
        for (DravikMethod* method : dravik_class_get_methods(k))
        {
            if ((dravik_method_get_flags(method) & kDravikMethodStatic) != 0 || name != dravik_method_get_name(method))
                continue;
            DravikArray* attributes = dravik_method_get_custom_attributes(method);
            for (uint32_t i = 0; attributes != nullptr && i < dravik_array_length(attributes); ++i)
            {
                DravikObject* attribute = dravik_array_get_ref(attributes, i);
                if (attribute != nullptr && dravik_object_get_class(attribute) == target)
                    return reinterpret_cast<GUITargetAttributeScript*>(attribute)->displayMask;
            }
            return -1;
        }
    }
    return -1;
}
} // namespace VorlaEngineScripts

void RegisterModuleScriptClasses()
{
    using namespace VorlaEngineScripts;
    static const bool registered = dravik_image_add_classes(dravik_image_register(kIMGUIModule), kIMGUIModuleClasses);
    (void)registered;
}
