/*
 * Binds the colour and float tweens of the rich text controls to the script runtime, and offers
 * the same operations to native code. The arithmetic and the coroutine live in the shared tween
 * steps, which are templates filled in here with this namespace's types. A tween record is set up
 * by value, given a callback and passed to a runner; the runner boxes it and a coroutine on the
 * host component plays it. Init has to give the runner its host before a start. The tables in the
 * middle describe the classes to the runtime, and the functions after them are the native entry
 * points.
 */
#include "Scripts/RichText/Controls/Tweens.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/TweenSteps.h"

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;

// The set of types and names that the shared tween steps are instantiated with. It ties them to
// this namespace's records, runner, class lookup and warning text, so the same step code can serve
// another family without mixing up classes.
struct Family
{
    using ColorTween = ColorTweenScript;
    using FloatTween = FloatTweenScript;
    using TweenRunner = TweenRunnerScript;
    static DravikClass* Class(const char* name) { return RichTextClass(name); }
    // A reference to the namespace's own constant, not a copy of the pointer.
    static constexpr const char* const& kNoHostWarning = Scrivo::kTweenRunnerNoHostWarning;
};
using UIScripts::TweenSteps::TweenCoroutineScript;
namespace steps = UIScripts::TweenSteps;

// The managed constructor of both callback classes. They add no fields to the event, so building
// the base event is the whole job.
void ConstructCallback(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

// Asks the engine's object comparison instead of testing the raw pointer, so what counts as a null
// host here is what counts as null for engine objects elsewhere.
bool HostIsNull(TweenRunnerScript* runner)
{
    return CompareBaseObjects(reinterpret_cast<ObjectScript*>(runner->m_CoroutineContainer), nullptr);
}

// The record type T of a closed TweenRunner<T>, for example ColorTween for
// TweenRunner<ColorTween>. Null when the class has no generic arguments.
DravikClass* TweenArgument(DravikClass* runnerClass)
{
    std::span<DravikClass* const> arguments = dravik_class_get_generic_arguments(runnerClass);
    return arguments.empty() ? nullptr : arguments[0];
}

// StartTween(T) for managed callers. It is written as a raw thunk because T, and with it the size
// of the argument, is known only at run time. The runner object's own class supplies T, and
// arguments[0] points at the record's bytes, which are boxed before the shared start takes over.
DravikObject* StartTweenThunk(const DravikMethod*, void* target, void** arguments)
{
    auto* runner = static_cast<TweenRunnerScript*>(target);
    steps::StartBoxed<Family>(runner, dravik_value_box(TweenArgument(dravik_object_get_class(&runner->header)), arguments[0]));
    return nullptr;
}

// TweenRunner<T>.Start(T): the coroutine itself, not started.
DravikObject* StartThunk(const DravikMethod* method, void*, void** arguments)
{
    // A static method has no target object to ask, so T comes from the class that declares the
    // method.
    DravikClass* tweenClass = TweenArgument(dravik_method_get_class(method));
    // On the open generic definition T is unknown, and without it the argument could not be boxed;
    // the caller gets an invalid-operation exception instead of a coroutine.
    if (tweenClass == nullptr)
    {
        dravik_raise_exception(dravik_get_exception_invalid_operation("The tween runner's record type is open."));
        return nullptr;
    }
    return steps::NewCoroutine<Family>(dravik_value_box(tweenClass, arguments[0]));
}

// Managed members of the records.
void ColorTweenValueManaged(ColorTweenScript* self, float percentage) { ColorTweenValue(*self, percentage); }
// The managed wrappers take the record as a pointer, the form an instance thunk passes self in,
// and hand it to the native functions that take a reference. They therefore change the caller's
// record in place.
void FloatTweenValueManaged(FloatTweenScript* self, float percentage) { FloatTweenValue(*self, percentage); }
void ColorAddManaged(ColorTweenScript* self, DravikObject* action) { ColorTweenAddOnChangedCallback(*self, action); }
void FloatAddManaged(FloatTweenScript* self, DravikObject* action) { FloatTweenAddOnChangedCallback(*self, action); }
// m_Target is the callback event, not the object being animated. The test is for the event object
// alone, so an event without listeners still counts as a valid target.
template<class T> bool ValidTarget(T* self) { return self->m_Target != nullptr; }
ColorScript GetStartColor(ColorTweenScript* self) { return self->m_StartColor; }
void SetStartColor(ColorTweenScript* self, ColorScript value) { self->m_StartColor = value; }
ColorScript GetTargetColor(ColorTweenScript* self) { return self->m_TargetColor; }
void SetTargetColor(ColorTweenScript* self, ColorScript value) { self->m_TargetColor = value; }
// The mode crosses the boundary as a plain int32_t, the underlying type given for ColorTweenMode
// below. No range check is made, so a value outside 0 to 2 is stored as it is.
int32_t GetTweenMode(ColorTweenScript* self) { return self->m_TweenMode; }
void SetTweenMode(ColorTweenScript* self, int32_t value) { self->m_TweenMode = value; }
// These templates serve both records, and their getters are bound twice: once as the property
// accessor of the interface and once as the plain GetDuration or GetIgnoreTimescale method.
template<class T> float GetDuration(T* self) { return self->m_Duration; }
template<class T> void SetDuration(T* self, float value) { self->m_Duration = value; }
template<class T> bool GetIgnoreTimeScale(T* self) { return self->m_IgnoreTimeScale; }
template<class T> void SetIgnoreTimeScale(T* self, bool value) { self->m_IgnoreTimeScale = value; }
float GetStartValue(FloatTweenScript* self) { return self->m_StartValue; }
void SetStartValue(FloatTweenScript* self, float value) { self->m_StartValue = value; }
float GetTargetValue(FloatTweenScript* self) { return self->m_TargetValue; }
void SetTargetValue(FloatTweenScript* self, float value) { self->m_TargetValue = value; }

// The runner's managed members share the native entry points below, so script and native callers
// follow the same path for Init and StopTween.
void RunnerInitManaged(TweenRunnerScript* self, MonoBehaviourScript* host) { TweenRunnerInit(self, host); }
void RunnerStopManaged(TweenRunnerScript* self) { TweenRunnerStopTween(self); }
// Nothing to set up: the host arrives through Init, and m_Tween has no value until a tween starts.
void RunnerConstruct(TweenRunnerScript*) {}

// current is the caller's variable, passed by reference as the signature's Color& says, so
// SetColor can write to it. Its result is handed back unchanged.
bool SetColorManaged(ColorScript& current, ColorScript value) { return SetColor(current, value); }

// Fills a value type in place; self points at the caller's storage, and nothing is allocated. The
// CaretPosition argument arrives as its integer.
void CaretInfoConstruct(CaretInfoScript* self, int32_t index, int32_t position)
{
    self->index = index;
    self->position = position;
}

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// Value types still need virtual slots to implement an interface. Final together with a new slot
// gives them one without opening it to overriding.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kInterfaceAccessor = kInterfaceMember | kDravikMethodSpecialName;
// Abstract members have no body, which is why their table entries carry a null thunk.
constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot;
constexpr uint32_t kAbstractAccessor = kAbstract | kDravikMethodSpecialName;

// A slash separates an enclosing class from its nested class in these type names. The first two
// constants also name the enclosing class in the class table below.
constexpr const char* kColorTween = "Scrivo.ColorTween";
constexpr const char* kFloatTween = "Scrivo.FloatTween";
constexpr const char* kColorMode = "Scrivo.ColorTween/ColorTweenMode";

// The contract both records implement. It asks for getters only, so the records' setters are
// ordinary accessors and not interface members.
const DravikMethodDefinition kTweenValueMethods[] = {
    {"TweenValue", "System.Void", "System.Single", kAbstract, nullptr},
    {"get_ignoreTimeScale", "System.Boolean", "", kAbstractAccessor, nullptr},
    {"get_duration", "System.Single", "", kAbstractAccessor, nullptr},
    {"ValidTarget", "System.Boolean", "", kAbstract, nullptr},
};

// The offsets come from the native struct, so managed and native code work on the same bytes. A
// member that is added, removed or retyped in ColorTweenScript has to change here as well.
const DravikFieldDefinition kColorTweenFields[] = {
    {"m_Target", "Scrivo.ColorTween/ColorTweenCallback", offsetof(ColorTweenScript, m_Target), kDravikFieldPrivate},
    {"m_StartColor", "VorlaEngine.Color", offsetof(ColorTweenScript, m_StartColor), kDravikFieldPrivate},
    {"m_TargetColor", "VorlaEngine.Color", offsetof(ColorTweenScript, m_TargetColor), kDravikFieldPrivate},
    {"m_TweenMode", kColorMode, offsetof(ColorTweenScript, m_TweenMode), kDravikFieldPrivate},
    {"m_Duration", "System.Single", offsetof(ColorTweenScript, m_Duration), kDravikFieldPrivate},
    {"m_IgnoreTimeScale", "System.Boolean", offsetof(ColorTweenScript, m_IgnoreTimeScale), kDravikFieldPrivate},
};
// The member names and signatures must match the interface's four entries exactly for those slots
// to be filled. They are marked with the interface flags; the remaining members use the plain
// ones.
const DravikMethodDefinition kColorTweenMethods[] = {
    {"get_startColor", "VorlaEngine.Color", "", kAccessor, DravikInstanceThunkFor<&GetStartColor>},
    {"set_startColor", "System.Void", "VorlaEngine.Color", kAccessor, DravikInstanceThunkFor<&SetStartColor>},
    {"get_targetColor", "VorlaEngine.Color", "", kAccessor, DravikInstanceThunkFor<&GetTargetColor>},
    {"set_targetColor", "System.Void", "VorlaEngine.Color", kAccessor, DravikInstanceThunkFor<&SetTargetColor>},
    {"get_tweenMode", kColorMode, "", kAccessor, DravikInstanceThunkFor<&GetTweenMode>},
    {"set_tweenMode", "System.Void", kColorMode, kAccessor, DravikInstanceThunkFor<&SetTweenMode>},
    {"get_duration", "System.Single", "", kInterfaceAccessor, DravikInstanceThunkFor<&GetDuration<ColorTweenScript>>},
    {"set_duration", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetDuration<ColorTweenScript>>},
    {"get_ignoreTimeScale", "System.Boolean", "", kInterfaceAccessor, DravikInstanceThunkFor<&GetIgnoreTimeScale<ColorTweenScript>>},
    {"set_ignoreTimeScale", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetIgnoreTimeScale<ColorTweenScript>>},
    {"TweenValue", "System.Void", "System.Single", kInterfaceMember, DravikInstanceThunkFor<&ColorTweenValueManaged>},
    {"AddOnChangedCallback", "System.Void", "VorlaEngine.Events.VorlaAction`1<VorlaEngine.Color>", kPublic,
     DravikInstanceThunkFor<&ColorAddManaged>},
    {"GetIgnoreTimescale", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&GetIgnoreTimeScale<ColorTweenScript>>},
    {"GetDuration", "System.Single", "", kPublic, DravikInstanceThunkFor<&GetDuration<ColorTweenScript>>},
    {"ValidTarget", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&ValidTarget<ColorTweenScript>>},
};
// These numbers are what m_TweenMode holds, so renumbering a member would change the meaning of
// values already stored.
const DravikFieldDefinition kColorTweenModeFields[] = {
    VORLA_ENUM_MEMBER("Scrivo.ColorTween/ColorTweenMode", "All", 0),
    VORLA_ENUM_MEMBER("Scrivo.ColorTween/ColorTweenMode", "RGB", 1),
    VORLA_ENUM_MEMBER("Scrivo.ColorTween/ColorTweenMode", "Alpha", 2),
};
const DravikFieldDefinition kFloatTweenFields[] = {
    {"m_Target", "Scrivo.FloatTween/FloatTweenCallback", offsetof(FloatTweenScript, m_Target), kDravikFieldPrivate},
    {"m_StartValue", "System.Single", offsetof(FloatTweenScript, m_StartValue), kDravikFieldPrivate},
    {"m_TargetValue", "System.Single", offsetof(FloatTweenScript, m_TargetValue), kDravikFieldPrivate},
    {"m_Duration", "System.Single", offsetof(FloatTweenScript, m_Duration), kDravikFieldPrivate},
    {"m_IgnoreTimeScale", "System.Boolean", offsetof(FloatTweenScript, m_IgnoreTimeScale), kDravikFieldPrivate},
};
// Mirrors the colour table without the mode, with System.Single in place of Color in the value
// accessors and the callback type.
const DravikMethodDefinition kFloatTweenMethods[] = {
    {"get_startValue", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetStartValue>},
    {"set_startValue", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetStartValue>},
    {"get_targetValue", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetTargetValue>},
    {"set_targetValue", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetTargetValue>},
    {"get_duration", "System.Single", "", kInterfaceAccessor, DravikInstanceThunkFor<&GetDuration<FloatTweenScript>>},
    {"set_duration", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetDuration<FloatTweenScript>>},
    {"get_ignoreTimeScale", "System.Boolean", "", kInterfaceAccessor, DravikInstanceThunkFor<&GetIgnoreTimeScale<FloatTweenScript>>},
    {"set_ignoreTimeScale", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetIgnoreTimeScale<FloatTweenScript>>},
    {"TweenValue", "System.Void", "System.Single", kInterfaceMember, DravikInstanceThunkFor<&FloatTweenValueManaged>},
    {"AddOnChangedCallback", "System.Void", "VorlaEngine.Events.VorlaAction`1<System.Single>", kPublic,
     DravikInstanceThunkFor<&FloatAddManaged>},
    {"GetIgnoreTimescale", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&GetIgnoreTimeScale<FloatTweenScript>>},
    {"GetDuration", "System.Single", "", kPublic, DravikInstanceThunkFor<&GetDuration<FloatTweenScript>>},
    {"ValidTarget", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&ValidTarget<FloatTweenScript>>},
};
// Shared by ColorTweenCallback and FloatTweenCallback, whose generic base classes differ but whose
// native layout is the same.
const DravikMethodDefinition kCallbackMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructCallback>},
};
// m_Tween is declared as the enumerator interface, which TweenCoroutine implements. Both fields
// are visible to subclasses.
const DravikFieldDefinition kRunnerFields[] = {
    {"m_CoroutineContainer", "VorlaEngine.MonoBehaviour", offsetof(TweenRunnerScript, m_CoroutineContainer), kDravikFieldFamily},
    {"m_Tween", "System.Collections.IEnumerator", offsetof(TweenRunnerScript, m_Tween), kDravikFieldFamily},
};
// In a signature !0 stands for the class's first generic parameter, T. The two members that take a
// T use the hand-written thunks, since a typed thunk would need one fixed C++ parameter type; the
// others do not depend on T.
const DravikMethodDefinition kRunnerMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&RunnerConstruct>},
    {"Init", "System.Void", "VorlaEngine.MonoBehaviour", kPublic, DravikInstanceThunkFor<&RunnerInitManaged>},
    {"StartTween", "System.Void", "!0", kPublic, &StartTweenThunk},
    {"StopTween", "System.Void", "", kPublic, DravikInstanceThunkFor<&RunnerStopManaged>},
    {"Start", "System.Collections.IEnumerator", "!0", kDravikMethodPrivate | kDravikMethodStatic, &StartThunk},
};
// The record is held as a boxed object, so a single coroutine class can run colour and float
// tweens alike.
const DravikFieldDefinition kCoroutineFields[] = {
    {"tweenInfo", "System.Object", offsetof(TweenCoroutineScript, tween), kDravikFieldPrivate},
    {"elapsedTime", "System.Single", offsetof(TweenCoroutineScript, elapsed), kDravikFieldPrivate},
    {"state", "System.Int32", offsetof(TweenCoroutineScript, state), kDravikFieldPrivate},
};
// MoveNext is instantiated for this family because stepping depends on the record types; Current
// and Reset do not need them.
const DravikMethodDefinition kCoroutineMethods[] = {
    {"MoveNext", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&steps::CoroutineMoveNext<Family>>},
    {"get_Current", "System.Object", "", kInterfaceAccessor, DravikInstanceThunkFor<&steps::CoroutineCurrent>},
    {"Reset", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&steps::CoroutineReset>},
};
// A static method, hence the thunk form without a self argument. The ampersand marks the first
// colour as passed by reference.
const DravikMethodDefinition kSetterMethods[] = {
    {"SetColor", "System.Boolean", "VorlaEngine.Color&,VorlaEngine.Color", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&SetColorManaged>},
};
const DravikFieldDefinition kCaretInfoFields[] = {
    {"index", "System.Int32", offsetof(CaretInfoScript, index), kDravikFieldPublic},
    {"position", "Scrivo.CaretPosition", offsetof(CaretInfoScript, position), kDravikFieldPublic},
};
const DravikMethodDefinition kCaretInfoMethods[] = {
    {".ctor", "System.Void", "System.Int32,Scrivo.CaretPosition", kDravikMethodPublic | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&CaretInfoConstruct>},
};

// Has to spell the full name of the interface class registered below.
const char* const kTweenInterfaces[] = {"Scrivo.ITweenValue"};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};
constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;
// Sequential layout keeps the fields in declaration order, as in the native struct whose offsets
// the field tables give.
constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed;
constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSealed;

// What the runtime learns about the classes. Entries are positional, so the empty braces hold the
// place of unused members. Nested classes name their encloser, the enum names its underlying type,
// and the final 1 of TweenRunner`1 is its number of generic parameters, matching the suffix of its
// name. Abstract together with sealed makes SetPropertyUtility a static class. The sizes come from
// the native structs, so script-created objects have room for the native fields.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "ITweenValue", nullptr, kInterface, 0, {}, kTweenValueMethods},
    {kRichTextNamespace, "ColorTween", "System.ValueType", kValue, sizeof(ColorTweenScript), kColorTweenFields, kColorTweenMethods, {},
     kTweenInterfaces},
    {kRichTextNamespace, "ColorTweenMode", "System.Enum", kNested, 0, kColorTweenModeFields, {}, {}, {}, kColorTween, 0,
     "System.Int32"},
    {kRichTextNamespace, "ColorTweenCallback", "VorlaEngine.Events.VorlaEvent`1<VorlaEngine.Color>", kNested, sizeof(VorlaEventScript),
     {}, kCallbackMethods, {}, {}, kColorTween},
    {kRichTextNamespace, "FloatTween", "System.ValueType", kValue, sizeof(FloatTweenScript), kFloatTweenFields, kFloatTweenMethods, {},
     kTweenInterfaces},
    {kRichTextNamespace, "FloatTweenCallback", "VorlaEngine.Events.VorlaEvent`1<System.Single>", kNested, sizeof(VorlaEventScript), {},
     kCallbackMethods, {}, {}, kFloatTween},
    {kRichTextNamespace, "TweenRunner`1", nullptr, kDravikClassPublic, sizeof(TweenRunnerScript), kRunnerFields, kRunnerMethods, {}, {},
     nullptr, 0, nullptr, 1},
    {kRichTextNamespace, "TweenCoroutine", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(TweenCoroutineScript),
     kCoroutineFields, kCoroutineMethods, {}, kEnumerator},
    {kRichTextNamespace, "SetPropertyUtility", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed,
     sizeof(DravikObject), {}, kSetterMethods},
    {kRichTextNamespace, "CaretInfo", "System.ValueType", kValue, sizeof(CaretInfoScript), kCaretInfoFields, kCaretInfoMethods},
};
} // namespace

// Applies the tween at the given fraction of its course. The managed TweenValue comes through here
// too, so both kinds of caller get the same result.
void ColorTweenValue(ColorTweenScript& tween, float percentage)
{
    steps::ColorTweenValue(tween, percentage);
}

void FloatTweenValue(FloatTweenScript& tween, float percentage)
{
    steps::FloatTweenValue(tween, percentage);
}

// The class name is relative to the rich text namespace, because Family::Class does the lookup. It
// must name this record's own event class, whose listeners take a colour; the float version below
// differs in just that name.
void ColorTweenAddOnChangedCallback(ColorTweenScript& tween, DravikObject* action)
{
    steps::AddOnChangedCallback<Family>(tween, "ColorTween/ColorTweenCallback", action);
}

void FloatTweenAddOnChangedCallback(FloatTweenScript& tween, DravikObject* action)
{
    steps::AddOnChangedCallback<Family>(tween, "FloatTween/FloatTweenCallback", action);
}

// Both runner kinds share one native struct. The record class passed here is what sets them apart,
// and managed StartTween later reads it back from the runner's class to box its argument.
TweenRunnerScript* NewColorTweenRunner()
{
    return steps::NewRunner<Family>(ScriptClassOf<ColorTweenScript>());
}

TweenRunnerScript* NewFloatTweenRunner()
{
    return steps::NewRunner<Family>(ScriptClassOf<FloatTweenScript>());
}

// Stores the host and does nothing else: a tween already running is neither stopped nor moved to
// the new host.
void TweenRunnerInit(TweenRunnerScript* runner, MonoBehaviourScript* host)
{
    runner->m_CoroutineContainer = host;
}

// Boxing copies the record, so the caller may pass a local and change or drop it afterwards
// without affecting the running tween. The copy still refers to the same callback event object.
void TweenRunnerStartTween(TweenRunnerScript* runner, const ColorTweenScript& info)
{
    steps::StartBoxed<Family>(runner, dravik_value_box(ScriptClassOf<ColorTweenScript>(), &info));
}

// Joins the colour overload and the managed thunk in the same shared start; the boxed class tells
// them apart from there on.
void TweenRunnerStartTween(TweenRunnerScript* runner, const FloatTweenScript& info)
{
    steps::StartBoxed<Family>(runner, dravik_value_box(ScriptClassOf<FloatTweenScript>(), &info));
}

// Ends the current tween without moving it to its target value here; whatever was last applied
// stays.
void TweenRunnerStopTween(TweenRunnerScript* runner)
{
    // A coroutine is stopped through its host. With no host there is nothing to ask, so the runner
    // just forgets the enumerator.
    if (HostIsNull(runner))
        runner->m_Tween = nullptr;
    else
        steps::StopOnHost(runner);
}

// The span views a static table, so it stays valid for the life of the program and the caller owns
// nothing.
std::span<const DravikClassDefinition> GetTweenScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
