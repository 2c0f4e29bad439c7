/*
 * Gives scripts a hub of twelve static events about text property changes, each raised by its own
 * ON_ method. An event keeps its listeners in a doubly linked list, which sets the call order, and
 * in a dictionary from delegate to node, which catches duplicates and finds a node to remove; the
 * two must change together. The static constructor fills the event slots and has to run before a
 * raise reads them. A raise packs argument pointers into a stack array and calls the listeners
 * before it returns. The tables describe the same structs and functions to the script runtime.
 */
#include "Scripts/RichText/Core/EventManager.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace Scrivo
{
namespace
{
// The list and node classes are nested in the plain FastAction, yet the generic forms use them
// too, since neither depends on the argument types. The lookup by name runs on the first call and
// its result is kept.
DravikClass* ListClass()
{
    static DravikClass* const klass = RichTextClass("FastAction/ListenerList");
    return klass;
}

DravikClass* NodeClass()
{
    static DravikClass* const klass = RichTextClass("FastAction/ListenerNode");
    return klass;
}

// System.Action, or System.Action`N over the class's own arguments.
DravikClass* ListenerClassOf(FastActionScript* action)
{
    // Reads the arguments from the object's actual class. For FastAction`2<Boolean, Material>
    // there are two, so names[1] picks Action`2, which is then inflated over Boolean and Material.
    std::span<DravikClass* const> arguments = dravik_class_get_generic_arguments(dravik_object_get_class(&action->header));
    DravikImage* corlib = dravik_get_corlib();
    if (arguments.empty())
        return dravik_class_from_name(corlib, "System", "Action");
    // One name for each generic form declared in kClasses, one to three arguments. A form with
    // four would need a fourth entry here, as the index is the argument count minus one.
    const char* names[] = {"Action`1", "Action`2", "Action`3"};
    return dravik_class_inflate(dravik_class_from_name(corlib, "System", names[arguments.size() - 1]), arguments);
}

// Shared by the script constructors and NewFastAction. The constructor of ListenerList does
// nothing and is not run here; the code relies on a new object being zeroed, which reads as an
// empty list.
void Construct(FastActionScript* self)
{
    self->delegates = reinterpret_cast<ListenerListScript*>(dravik_object_new(ListClass()));
    // The key class is the Action matching this event's arguments, in agreement with the type of
    // the lookup field declared in FAST_ACTION_MEMBERS.
    self->lookup = dravik_dictionary_new(ListenerClassOf(self), NodeClass());
}

// Joins the neighbours around the node, or moves an end of the list where there is no neighbour.
// Taking B out of A, B, C links A and C and drops count from 3 to 2; taking out a sole node leaves
// first and last null. The node must belong to this list, and the dictionary entry is the caller's
// job.
void Unlink(ListenerListScript* list, ListenerNodeScript* node)
{
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        list->first = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        list->last = node->previous;
    // Cleared after both neighbours are joined, because the branches above still read these links.
    node->next = nullptr;
    node->previous = nullptr;
    node->list = nullptr;
    --list->count;
}

// Written by hand because the number of arguments differs between the FastAction forms: the
// argument array is handed on as it came, so one thunk serves the four of them. Call returns void,
// hence the null.
DravikObject* CallThunk(const DravikMethod*, void* target, void** arguments)
{
    FastActionCall(static_cast<FastActionScript*>(target), arguments);
    return nullptr;
}

// Sets the event type and progress and leaves colors untouched; the overload below does the
// reverse, so a listener needs eventType to know which of the two was filled.
void ConstructArgsWithProgress(ComputeDTEventArgsScript* self, int32_t eventType, float progress)
{
    self->eventType = eventType;
    self->progressPercentage = progress;
}

void ConstructArgsWithColors(ComputeDTEventArgsScript* self, int32_t eventType, DravikArray* colors)
{
    self->eventType = eventType;
    self->colors = colors;
}

// Field types of the twelve events, in declaration order. The text
// components' events carry engine objects.
const char* const kEventTypes[] = {
    "Scrivo.FastAction`2<System.Object,Scrivo.Compute_DT_EventArgs>",
    "Scrivo.FastAction`2<System.Boolean,VorlaEngine.Material>",
    "Scrivo.FastAction`2<System.Boolean,Scrivo.SCV_FontAsset>",
    "Scrivo.FastAction`2<System.Boolean,VorlaEngine.Object>",
    "Scrivo.FastAction`2<System.Boolean,VorlaEngine.Object>",
    "Scrivo.FastAction`3<VorlaEngine.GameObject,VorlaEngine.Material,VorlaEngine.Material>",
    "Scrivo.FastAction`1<System.Boolean>",
    "Scrivo.FastAction`1<Scrivo.SCV_ColorGradient>",
    "Scrivo.FastAction",
    "Scrivo.FastAction`2<System.Boolean,VorlaEngine.Object>",
    "Scrivo.FastAction",
    "Scrivo.FastAction`1<VorlaEngine.Object>",
};
// StaticConstructor writes one pointer per entry into the static block, so a missing or extra
// entry must stop the build. The check covers the size, not the order.
static_assert(std::size(kEventTypes) * sizeof(FastActionScript*) == sizeof(EventManagerStatics));

DravikClass* ManagerClass()
{
    static DravikClass* const klass = RichTextClass("Scrivo_EventManager");
    return klass;
}

// Treats the static block as an array of pointers, so entry i of kEventTypes must describe the
// i-th field of EventManagerStatics. Entry 8, for example, is a plain FastAction and belongs to
// settingsPropertyEvent.
void StaticConstructor()
{
    auto** events = static_cast<FastActionScript**>(dravik_class_get_static_data(ManagerClass()));
    for (size_t i = 0; i < std::size(kEventTypes); ++i)
        events[i] = NewFastAction(kEventTypes[i]);
}

// Raised after every layout: the arguments stay on the stack.
void Raise(FastActionScript* action, std::initializer_list<void*> arguments)
{
    // Room for four pointers, with a longer list cut to fit. The events here pass at most three,
    // and unused entries stay null.
    void* params[4] = {};
    std::copy(arguments.begin(), arguments.begin() + std::min<size_t>(arguments.size(), std::size(params)), params);
    FastActionCall(action, params);
}

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;

// The listener is declared as System.Delegate because one node class holds Action delegates of
// differing argument counts.
const DravikFieldDefinition kNodeFields[] = {
    {"listener", "System.Delegate", offsetof(ListenerNodeScript, listener)},
    {"next", "Scrivo.FastAction/ListenerNode", offsetof(ListenerNodeScript, next)},
    {"previous", "Scrivo.FastAction/ListenerNode", offsetof(ListenerNodeScript, previous)},
    {"list", "Scrivo.FastAction/ListenerList", offsetof(ListenerNodeScript, list)},
};
const DravikFieldDefinition kListFields[] = {
    {"first", "Scrivo.FastAction/ListenerNode", offsetof(ListenerListScript, first)},
    {"last", "Scrivo.FastAction/ListenerNode", offsetof(ListenerListScript, last)},
    {"count", "System.Int32", offsetof(ListenerListScript, count)},
};
void ConstructPlain(DravikObject*) {}
const DravikMethodDefinition kPlainConstructor[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ConstructPlain>},
};

// Builds the field and method tables for one form of FastAction. The forms share the
// FastActionScript layout, as it holds just two references, and differ only in the listener and
// parameter type strings.
#define FAST_ACTION_MEMBERS(suffix, listener, parameters)                                                                                \
    const DravikFieldDefinition kFields##suffix[] = {                                                                                    \
        {"delegates", "Scrivo.FastAction/ListenerList", offsetof(FastActionScript, delegates), kDravikFieldPrivate},                    \
        {"lookup", "System.Collections.Generic.Dictionary`2<" listener ",Scrivo.FastAction/ListenerNode>",                               \
         offsetof(FastActionScript, lookup), kDravikFieldPrivate},                                                                        \
    };                                                                                                                                   \
    const DravikMethodDefinition kMethods##suffix[] = {                                                                                  \
        {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&Construct>},                                                         \
        {"Add", "System.Void", listener, kPublic, DravikInstanceThunkFor<&FastActionAdd>},                                              \
        {"Remove", "System.Void", listener, kPublic, DravikInstanceThunkFor<&FastActionRemove>},                                        \
        {"Call", "System.Void", parameters, kPublic, CallThunk},                                                                         \
    };
// The plain form takes no arguments, so Call has an empty parameter string. In the others !0, !1
// and !2 stand for the class's own type parameters: form 2 adds an Action`2<!0,!1> and is called
// with !0,!1.
FAST_ACTION_MEMBERS(0, "System.Action", "")
FAST_ACTION_MEMBERS(1, "System.Action`1<!0>", "!0")
FAST_ACTION_MEMBERS(2, "System.Action`2<!0,!1>", "!0,!1")
FAST_ACTION_MEMBERS(3, "System.Action`3<!0,!1,!2>", "!0,!1,!2")
#undef FAST_ACTION_MEMBERS

const DravikFieldDefinition kArgsFields[] = {
    {"eventType", "System.Int32", offsetof(ComputeDTEventArgsScript, eventType)},
    {"progressPercentage", "System.Single", offsetof(ComputeDTEventArgsScript, progressPercentage)},
    {"colors", "VorlaEngine.Color[]", offsetof(ComputeDTEventArgsScript, colors)},
};
// Both constructors take an int first and are told apart by the second parameter type alone, so
// the strings must match the functions they are paired with.
const DravikMethodDefinition kArgsMethods[] = {
    {".ctor", "System.Void", "System.Int32,System.Single", kCtor, DravikInstanceThunkFor<&ConstructArgsWithProgress>},
    {".ctor", "System.Void", "System.Int32,VorlaEngine.Color[]", kCtor, DravikInstanceThunkFor<&ConstructArgsWithColors>},
};

constexpr uint32_t kPublicStaticField = kDravikFieldPublic | kDravikFieldStatic;
// The offset comes from the field name but the type from the index, so each pair has to agree with
// the order of kEventTypes.
#define EVENT_FIELD(name, index) {#name, kEventTypes[index], offsetof(EventManagerStatics, name), kPublicStaticField}
const DravikFieldDefinition kManagerFields[] = {
    EVENT_FIELD(computeDistanceTransformEvent, 0), EVENT_FIELD(materialPropertyEvent, 1), EVENT_FIELD(fontPropertyEvent, 2),
    EVENT_FIELD(spriteAssetPropertyEvent, 3),      EVENT_FIELD(scrivanePropertyEvent, 4), EVENT_FIELD(dragAndDropMaterialEvent, 5),
    EVENT_FIELD(textStylePropertyEvent, 6),        EVENT_FIELD(colorGradientPropertyEvent, 7), EVENT_FIELD(settingsPropertyEvent, 8),
    EVENT_FIELD(canvasTextPropertyEvent, 9),       EVENT_FIELD(preRenderObjectEvent, 10), EVENT_FIELD(textChangedEvent, 11),
};
#undef EVENT_FIELD
using M = Scrivo_EventManager;
// Each row's parameter string must follow the order and types of the C++ method it binds, with
// bool as System.Boolean and object pointers under their script class names.
const DravikMethodDefinition kManagerMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName, DravikThunkFor<&StaticConstructor>},
    {"ON_COMPUTE_DT_EVENT", "System.Void", "System.Object,Scrivo.Compute_DT_EventArgs", kPublicStatic, DravikThunkFor<&M::ON_COMPUTE_DT_EVENT>},
    {"ON_MATERIAL_PROPERTY_CHANGED", "System.Void", "System.Boolean,VorlaEngine.Material", kPublicStatic,
     DravikThunkFor<&M::ON_MATERIAL_PROPERTY_CHANGED>},
    {"ON_FONT_PROPERTY_CHANGED", "System.Void", "System.Boolean,Scrivo.SCV_FontAsset", kPublicStatic,
     DravikThunkFor<&M::ON_FONT_PROPERTY_CHANGED>},
    {"ON_SPRITE_ASSET_PROPERTY_CHANGED", "System.Void", "System.Boolean,VorlaEngine.Object", kPublicStatic,
     DravikThunkFor<&M::ON_SPRITE_ASSET_PROPERTY_CHANGED>},
    {"ON_SCRIVANE_PROPERTY_CHANGED", "System.Void", "System.Boolean,VorlaEngine.Object", kPublicStatic,
     DravikThunkFor<&M::ON_SCRIVANE_PROPERTY_CHANGED>},
    {"ON_DRAG_AND_DROP_MATERIAL_CHANGED", "System.Void", "VorlaEngine.GameObject,VorlaEngine.Material,VorlaEngine.Material", kPublicStatic,
     DravikThunkFor<&M::ON_DRAG_AND_DROP_MATERIAL_CHANGED>},
    {"ON_TEXT_STYLE_PROPERTY_CHANGED", "System.Void", "System.Boolean", kPublicStatic, DravikThunkFor<&M::ON_TEXT_STYLE_PROPERTY_CHANGED>},
    {"ON_COLOR_GRAIDENT_PROPERTY_CHANGED", "System.Void", "Scrivo.SCV_ColorGradient", kPublicStatic,
     DravikThunkFor<&M::ON_COLOR_GRAIDENT_PROPERTY_CHANGED>},
    {"ON_SCV_SETTINGS_CHANGED", "System.Void", "", kPublicStatic, DravikThunkFor<&M::ON_SCV_SETTINGS_CHANGED>},
    {"ON_CANVAS_TEXT_PROPERTY_CHANGED", "System.Void", "System.Boolean,VorlaEngine.Object", kPublicStatic,
     DravikThunkFor<&M::ON_CANVAS_TEXT_PROPERTY_CHANGED>},
    {"ON_PRE_RENDER_OBJECT_CHANGED", "System.Void", "", kPublicStatic, DravikThunkFor<&M::ON_PRE_RENDER_OBJECT_CHANGED>},
    {"ON_TEXT_CHANGED", "System.Void", "VorlaEngine.Object", kPublicStatic, DravikThunkFor<&M::ON_TEXT_CHANGED>},
};

constexpr uint32_t kNested = kDravikClassNestedPrivate;
// The closing 1, 2 and 3 are the generic parameter counts and match the number after the backtick
// in the name. The manager's last value sizes the static block that StaticConstructor fills and
// Events reads; being abstract and sealed, the class has no instances.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "FastAction", nullptr, kDravikClassPublic, sizeof(FastActionScript), kFields0, kMethods0},
    {kRichTextNamespace, "ListenerNode", nullptr, kNested, sizeof(ListenerNodeScript), kNodeFields, kPlainConstructor, {}, {},
     "Scrivo.FastAction"},
    {kRichTextNamespace, "ListenerList", nullptr, kNested, sizeof(ListenerListScript), kListFields, kPlainConstructor, {}, {},
     "Scrivo.FastAction"},
    {kRichTextNamespace, "FastAction`1", nullptr, kDravikClassPublic, sizeof(FastActionScript), kFields1, kMethods1, {}, {}, nullptr, 0,
     nullptr, 1},
    {kRichTextNamespace, "FastAction`2", nullptr, kDravikClassPublic, sizeof(FastActionScript), kFields2, kMethods2, {}, {}, nullptr, 0,
     nullptr, 2},
    {kRichTextNamespace, "FastAction`3", nullptr, kDravikClassPublic, sizeof(FastActionScript), kFields3, kMethods3, {}, {}, nullptr, 0,
     nullptr, 3},
    {kRichTextNamespace, "Compute_DT_EventArgs", nullptr, kDravikClassPublic, sizeof(ComputeDTEventArgsScript), kArgsFields, kArgsMethods},
    {kRichTextNamespace, "Scrivo_EventManager", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject),
     kManagerFields, kManagerMethods, {}, {}, nullptr, sizeof(EventManagerStatics)},
};
} // namespace

// The type name may carry generic arguments, as in kEventTypes. The object is allocated first and
// then set up by calling Construct directly, the same function the script constructors bind to.
FastActionScript* NewFastAction(const char* typeName)
{
    DravikClass* klass = dravik_class_from_type(dravik_type_from_name(typeName, nullptr));
    auto* action = reinterpret_cast<FastActionScript*>(dravik_object_new(klass));
    Construct(action);
    return action;
}

// Appends at the tail, so listeners are called in the order they were added. Adding A and then B
// gives first A, last B and count 2; adding A again changes nothing, and it is still called once
// per raise.
void FastActionAdd(FastActionScript* action, DravikObject* listener)
{
    ListenerNodeScript* existing = nullptr;
    if (dravik_dictionary_try_get(action->lookup, listener, &existing))
        return;
    auto* node = reinterpret_cast<ListenerNodeScript*>(dravik_object_new(NodeClass()));
    ListenerListScript* list = action->delegates;
    node->listener = listener;
    node->list = &list->header;
    node->previous = list->last;
    if (list->last != nullptr)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    ++list->count;
    // Records the node under its delegate, which lets FastActionRemove reach it without walking
    // the list.
    dravik_dictionary_set(action->lookup, listener, node);
}

// A listener that was not added is ignored.
void FastActionRemove(FastActionScript* action, DravikObject* listener)
{
    ListenerNodeScript* node = nullptr;
    if (!dravik_dictionary_try_get(action->lookup, listener, &node))
        return;
    // The entry has to go along with the node; left behind, it would make a later FastActionAdd of
    // the same delegate return early as a duplicate.
    dravik_dictionary_remove(action->lookup, listener);
    Unlink(action->delegates, node);
}

// The listeners share one argument array. When a listener adds another, the new node joins the
// tail and is called in this same raise. With no listeners the loop does nothing.
void FastActionCall(FastActionScript* action, void** arguments)
{
    // The successor is read after each listener returns.
    for (ListenerNodeScript* node = action->delegates->first; node != nullptr; node = node->next)
        dravik_delegate_invoke(node->listener, arguments, nullptr);
}

// A typed view of the block that StaticConstructor fills as an array.
EventManagerStatics& Scrivo_EventManager::Events()
{
    return *static_cast<EventManagerStatics*>(dravik_class_get_static_data(ManagerClass()));
}

// Both arguments are object references, so the pointers themselves go into the array.
void Scrivo_EventManager::ON_COMPUTE_DT_EVENT(DravikObject* sender, ComputeDTEventArgsScript* arguments)
{
    Raise(Events().computeDistanceTransformEvent, {sender, arguments});
}

// A value type is passed by address and an object by its own pointer. The address of the parameter
// is good for the whole raise, since the listeners finish before this method returns.
void Scrivo_EventManager::ON_MATERIAL_PROPERTY_CHANGED(bool isChanged, ObjectScript* material)
{
    Raise(Events().materialPropertyEvent, {&isChanged, material});
}

void Scrivo_EventManager::ON_FONT_PROPERTY_CHANGED(bool isChanged, ObjectScript* fontAsset)
{
    Raise(Events().fontPropertyEvent, {&isChanged, fontAsset});
}

void Scrivo_EventManager::ON_SPRITE_ASSET_PROPERTY_CHANGED(bool isChanged, ObjectScript* spriteAsset)
{
    Raise(Events().spriteAssetPropertyEvent, {&isChanged, spriteAsset});
}

void Scrivo_EventManager::ON_SCRIVANE_PROPERTY_CHANGED(bool isChanged, ObjectScript* text)
{
    Raise(Events().scrivanePropertyEvent, {&isChanged, text});
}

// The order must match the event's type arguments, GameObject first and then the two materials;
// swapping the materials would still compile.
void Scrivo_EventManager::ON_DRAG_AND_DROP_MATERIAL_CHANGED(ObjectScript* gameObject, ObjectScript* currentMaterial, ObjectScript* newMaterial)
{
    Raise(Events().dragAndDropMaterialEvent, {gameObject, currentMaterial, newMaterial});
}

void Scrivo_EventManager::ON_TEXT_STYLE_PROPERTY_CHANGED(bool isChanged)
{
    Raise(Events().textStylePropertyEvent, {&isChanged});
}

void Scrivo_EventManager::ON_COLOR_GRAIDENT_PROPERTY_CHANGED(ObjectScript* gradient)
{
    Raise(Events().colorGradientPropertyEvent, {gradient});
}

// The event is a plain FastAction, so the array stays all null and the listeners take nothing from
// it.
void Scrivo_EventManager::ON_SCV_SETTINGS_CHANGED()
{
    Raise(Events().settingsPropertyEvent, {});
}

void Scrivo_EventManager::ON_CANVAS_TEXT_PROPERTY_CHANGED(bool isChanged, ObjectScript* text)
{
    Raise(Events().canvasTextPropertyEvent, {&isChanged, text});
}

void Scrivo_EventManager::ON_PRE_RENDER_OBJECT_CHANGED()
{
    Raise(Events().preRenderObjectEvent, {});
}

void Scrivo_EventManager::ON_TEXT_CHANGED(ObjectScript* text)
{
    Raise(Events().textChangedEvent, {text});
}

std::span<const DravikClassDefinition> GetEventManagerScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
