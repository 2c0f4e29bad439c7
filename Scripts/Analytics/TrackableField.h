#pragma once
// A value source of the analytics package: an engine object and a member
// path ("a.b.c") read from it by name when an event is evaluated. Stored
// with the scene; main thread.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstddef>

namespace AnalyticsScripts
{
struct TrackablePropertyBaseScript
{
    DravikObject header;
    VorlaEngineScripts::ObjectScript* m_Target;   // a component or a game object
    DravikString* m_Path;
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.TrackablePropertyBase";
};
static_assert(offsetof(TrackablePropertyBaseScript, m_Target) == 16);
static_assert(offsetof(TrackablePropertyBaseScript, m_Path) == 24);

// The type names serve the editor only.
struct TrackableFieldScript
{
    TrackablePropertyBaseScript base;
    DravikArray* m_ValidTypeNames;   // System.String[]
    DravikString* m_Type;
    DravikString* m_EnumType;
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.TrackableField";
};
static_assert(offsetof(TrackableFieldScript, m_ValidTypeNames) == 32);
static_assert(offsetof(TrackableFieldScript, m_Type) == 40);
static_assert(offsetof(TrackableFieldScript, m_EnumType) == 48);

// validTypes: a System.Type[] or null; each type's text form goes into m_ValidTypeNames.
void TrackableFieldConstruct(TrackableFieldScript* self, DravikArray* validTypes);
// The value at the end of the path, or null without a live target or a path.
// Each name is a public property, or else (none, or its getter raised) a
// public field; neither, or a null object on the way, raises
// System.NullReferenceException. Called from managed code.
DravikObject* TrackableFieldGetValue(TrackableFieldScript* self);
} // namespace AnalyticsScripts
