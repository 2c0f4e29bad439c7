#pragma once
// Script side of VorlaEvent: run-time and persistent listeners, the entries
// that call them and invocation over one executing list refilled in place.
// Not synchronised: the calling thread, in practice the main thread.

#include "Scripts/Engine/ObjectScripts.h"

namespace VorlaEngineScripts
{
struct InvokableCallListScript
{
    DravikObject header;
    DravikObject* m_PersistentCalls;   // List<BaseInvokableCall>
    DravikObject* m_RuntimeCalls;
    DravikObject* m_ExecutingCalls;
    bool m_NeedsUpdate;
    static constexpr const char* kScriptClassName = "VorlaEngine.Events.InvokableCallList";
};

struct ArgumentCacheScript
{
    DravikObject header;
    ObjectScript* m_ObjectArgument;
    DravikString* m_ObjectArgumentAssemblyTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    DravikString* m_StringArgument;
    bool m_BoolArgument;
    static constexpr const char* kScriptClassName = "VorlaEngine.Events.ArgumentCache";
};
static_assert(offsetof(ArgumentCacheScript, m_IntArgument) == 32);
static_assert(offsetof(ArgumentCacheScript, m_StringArgument) == 40);

struct PersistentCallScript
{
    DravikObject header;
    ObjectScript* m_Target;
    DravikString* m_MethodName;
    int32_t m_Mode;
    ArgumentCacheScript* m_Arguments;
    int32_t m_CallState;
    static constexpr const char* kScriptClassName = "VorlaEngine.Events.PersistentCall";
};
static_assert(offsetof(PersistentCallScript, m_Arguments) == 40);

struct PersistentCallGroupScript
{
    DravikObject header;
    DravikObject* m_Calls;   // List<PersistentCall>
    static constexpr const char* kScriptClassName = "VorlaEngine.Events.PersistentCallGroup";
};

struct VorlaEventBaseScript
{
    DravikObject header;
    InvokableCallListScript* m_Calls;
    PersistentCallGroupScript* m_PersistentCalls;
    DravikString* m_TypeName;
    bool m_CallsDirty;
    static constexpr const char* kScriptClassName = "VorlaEngine.Events.VorlaEventBase";
};
static_assert(offsetof(VorlaEventBaseScript, m_CallsDirty) == 40);

// VorlaEvent and every VorlaEvent<..>.
struct VorlaEventScript
{
    VorlaEventBaseScript base;
    DravikArray* m_InvokeArray;   // null until the array path needs it
    static constexpr const char* kScriptClassName = "VorlaEngine.Events.VorlaEvent";
};

struct InvokableCallScript
{
    DravikObject header;
    DravikObject* Delegate;   // the matching VorlaAction, combined
};

// Constructs the event's base part (for derived script events).
void ConstructVorlaEvent(VorlaEventScript* event);
// The persistent entries are rebuilt first when dirty; then every entry of
// the executing list is called. A listener's exception propagates.
void InvokeVorlaEvent(VorlaEventScript* event, void** arguments);
void AddVorlaEventListener(VorlaEventScript* event, DravikObject* action);
void RemoveVorlaEventListener(VorlaEventScript* event, DravikObject* action);

std::span<const DravikClassDefinition> GetEventScriptClasses();
} // namespace VorlaEngineScripts
