/*
 * Supplies the UI tests with managed classes backed by native functions, with ready-made UI
 * objects and with a way to call managed methods by name. The functions behind the test classes
 * write to one shared event list, which tests read back as a whole or as one joined string.
 * Nothing here empties that list, so a test clears it before the step it wants to observe. Class
 * lookup goes through the one-time registration first, which lets a test create elements or look
 * up test classes without any set-up of its own.
 */
#include "Tests/Scripts/UI/UITestSupport.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

namespace UITests
{
namespace
{
using UIScripts::kUIAssembly;
using VorlaEngineScripts::TransformScript;

// The list is shared by all tests in the process, because the recording functions are plain
// functions with no test object to write to.
std::vector<std::string> gEvents;

// Puts the element's tag in front: tag 3 with "LayoutComplete" is stored as "3:LayoutComplete".
void Record(RecordingElement* self, const std::string& what)
{
    gEvents.push_back(std::to_string(self->tag) + ":" + what);
}

// Plays the part of an element that misbehaves during a rebuild, steered by its fields. The call
// is recorded first, so an element that then throws still shows up in the events.
void ElementRebuild(RecordingElement* self, int32_t phase)
{
    Record(self, "Rebuild" + std::to_string(phase));
    // The other element is registered before the throw below, so one element can do both in the
    // same layout phase.
    if (phase == UIScripts::kCanvasUpdateLayout && self->registerOnLayout != nullptr)
        UIScripts::TryRegisterCanvasElementForLayoutRebuild(&self->registerOnLayout->header);
    if (phase == UIScripts::kCanvasUpdateLayout && self->throwOnLayout)
        dravik_raise_exception(dravik_get_exception_invalid_operation("layout failed"));
    // The element asks for a graphic rebuild of itself from inside its own rebuild. The answer is
    // kept in a field because the test can look at it only after the update has returned.
    if (phase == UIScripts::kCanvasUpdatePreRender && self->registerGraphicOnPreRender)
        self->lastGraphicRegistration = UIScripts::TryRegisterCanvasElementForGraphicRebuild(&self->header);
}

TransformScript* ElementTransform(RecordingElement* self)
{
    return self->transform;
}

void ElementLayoutComplete(RecordingElement* self)
{
    Record(self, "LayoutComplete");
}

void ElementGraphicUpdateComplete(RecordingElement* self)
{
    Record(self, "GraphicUpdateComplete");
}

bool ElementIsDestroyed(RecordingElement* self)
{
    return self->destroyed;
}

DravikString* ElementToString(RecordingElement* self)
{
    return dravik_string_new(("element " + std::to_string(self->tag)).c_str());
}

// The watcher events carry no tag, so two watching behaviours in one test cannot be told apart in
// the list.
void WatcherBeforeParentChanged(DravikObject*)
{
    gEvents.push_back("BeforeParentChanged");
}

void WatcherParentChanged(DravikObject*)
{
    gEvents.push_back("ParentChanged");
}

void WatcherDimensionsChange(DravikObject*)
{
    gEvents.push_back("DimensionsChange");
}

// There is no new-slot flag here, so these methods take over the inherited virtual slots of the
// same name and signature. With a new slot, a call through the base class would not reach them.
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikMethodDefinition kWatcherMethods[] = {
    {"OnBeforeTransformParentChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&WatcherBeforeParentChanged>},
    {"OnTransformParentChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&WatcherParentChanged>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&WatcherDimensionsChange>},
};

// These members implement an interface, so they take slots of their own and are final.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// These entries give the runtime the managed names and types of three fields, and offsetof ties
// each one to the C++ layout. The flags are not listed and are used from native code alone.
const DravikFieldDefinition kElementFields[] = {
    {"transform", "VorlaEngine.Transform", offsetof(RecordingElement, transform)},
    {"registerOnLayout", "UITests.RecordingElement", offsetof(RecordingElement, registerOnLayout)},
    {"tag", "System.Int32", offsetof(RecordingElement, tag)},
};
// The names, return types and parameter lists have to match the interface's members, since that is
// how the runtime pairs them. ToString is different: without the new-slot flag it overrides the
// inherited one.
const DravikMethodDefinition kElementMethods[] = {
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&ElementRebuild>},
    {"get_transform", "VorlaEngine.Transform", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&ElementTransform>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&ElementLayoutComplete>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&ElementGraphicUpdateComplete>},
    {"IsDestroyed", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&ElementIsDestroyed>},
    {"ToString", "System.String", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&ElementToString>},
};
const char* const kElementInterfaces[] = {"VorlaEngine.UI.ICanvasElement"};

// The behaviours and the graphic add no fields, so each uses the size of the base record it
// extends. A field added to one of them needs its own struct and size here.
const DravikClassDefinition kClasses[] = {
    {"UITests", "RecordingElement", nullptr, kDravikClassPublic, sizeof(RecordingElement), kElementFields, kElementMethods, {},
     kElementInterfaces},
    {"UITests", "PlainBehaviour", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(VorlaEngineScripts::MonoBehaviourScript)},
    {"UITests", "TestGraphic", "VorlaEngine.UI.Graphic", kDravikClassPublic, sizeof(UIScripts::GraphicScript)},
    {"UITests", "WatchingBehaviour", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(VorlaEngineScripts::MonoBehaviourScript), {},
     kWatcherMethods},
};
} // namespace

std::vector<std::string>& Events()
{
    return gEvents;
}

std::string JoinedEvents()
{
    std::string out;
    // A comma goes in once the text is non-empty, so two events give "1:false,2:true" and an empty
    // list gives "".
    for (const std::string& e : gEvents)
        out += (out.empty() ? "" : ",") + e;
    return out;
}

void EnsureUIClasses()
{
    // The static local runs the registration on the first call and skips it on later ones. The UI
    // classes come first because the test classes name them as bases and as an interface.
    static const bool done = [] {
        RegisterUIScriptClasses();
        const bool added = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
        // Components of UI classes resolve their scripts through the listed assemblies.
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll", kUIAssembly, "ScriptingTests.dll"});
        return added;
    }();
    (void)done;
}

DravikClass* TestClass(const char* name)
{
    EnsureUIClasses();
    // Registration has run by this point, so a test can ask for a class without preparing
    // anything. The name is looked up in the UITests namespace alone.
    return dravik_class_from_name(dravik_image_loaded("ScriptingTests.dll"), "UITests", name);
}

RecordingElement* NewElement(int32_t tag, TransformScript* transform)
{
    // Just the tag and the transform are filled in. The flags and registerOnLayout are for the
    // test to set.
    auto* element = reinterpret_cast<RecordingElement*>(dravik_object_new(TestClass("RecordingElement")));
    element->tag = tag;
    element->transform = transform;
    return element;
}

GameObject& NewUIObject(const char* name, GameObject* parent)
{
    GameObject& go = *static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go.Reset();
    go.SetName(name);
    auto* rect = static_cast<UI::RectTransform*>(
        Object::Produce(TypeOf<UI::RectTransform>(), TypeOf<UI::RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
    rect->Reset();
    go.AddComponentInternal(rect);
    if (parent != nullptr)
        rect->SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    // Activation comes last, when the rect transform and the parent link are both in place.
    go.Activate();
    return go;
}

// The cast is not checked, so the object must carry a RectTransform, as those from NewUIObject do.
VorlaEngineScripts::RectTransformScript* RectOf(GameObject& gameObject)
{
    return reinterpret_cast<VorlaEngineScripts::RectTransformScript*>(
        Scripting::ScriptingWrapperFor(gameObject.QueryComponent<Transform>()));
}

DravikObject* AddScript(GameObject& gameObject, DravikClass* klass)
{
    core::string error;
    Vorla::Component* component = AddScriptComponent(gameObject, klass, &error);
    // A failure marks the test as failed but does not stop it, and the caller then receives null
    // if no component was made.
    EXPECT_TRUE(error.empty()) << error.c_str();
    return component != nullptr ? reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(component)) : nullptr;
}

// The object is gone when this returns, so the caller's reference must not be used again.
void DestroyNow(GameObject& gameObject)
{
    DestroyObjectHighLevel(&gameObject);
}

std::string Outcome::ExceptionClass() const
{
    // Without an exception the result is an empty string, so comparing it with an expected class
    // name fails with a readable message.
    return exception != nullptr ? dravik_class_get_full_name(dravik_object_get_class(exception)) : std::string();
}

// The method is found by its name and number of arguments, so overloads with the same count cannot
// be told apart. Objects are passed as they are and values by address, as in {&index, item}. If no
// method is found, the test is marked as failed and both fields of the outcome stay null.
Outcome Call(DravikClass* klass, const char* name, void* target, std::vector<void*> arguments)
{
    Outcome outcome;
    DravikMethod* method = dravik_class_get_method_from_name(klass, name, static_cast<int>(arguments.size()));
    EXPECT_NE(method, nullptr) << dravik_class_get_full_name(klass) << "." << name;
    if (method != nullptr)
        outcome.result = dravik_runtime_invoke(method, target, arguments.empty() ? nullptr : arguments.data(), &outcome.exception);
    return outcome;
}
} // namespace UITests
