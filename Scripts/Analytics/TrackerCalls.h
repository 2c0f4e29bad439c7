#pragma once
// How the trackers reach the classes they sit on (tracked values, payloads,
// the analytics entry point) and the class library: by managed calls, as
// script code would. Exceptions raised by the callee keep unwinding into the
// tracker's caller. Managed code on the main thread only.

#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"

#include <cstdint>
#include <initializer_list>

struct DravikClass;

namespace AnalyticsScripts
{
// A class of the analytics package by its name in the package's namespace.
DravikClass* TrackerClass(const char* name);

// The method of that name and parameter count on the target's class (the
// override its class uses); raises MissingMethodException when there is none
// and NullReferenceException for a null target.
DravikObject* CallMethod(DravikObject* target, const char* name, std::initializer_list<void*> arguments = {});

// System.Object's ToString(), Equals(object) and GetHashCode() through the
// value's overrides; each raises NullReferenceException for a null value.
DravikString* TextOf(DravikObject* value);
bool ObjectEquals(DravikObject* value, DravikObject* other);
int32_t ObjectHash(DravikObject* value);
// The engine's null test: null, or an engine object whose native object is gone.
bool IsMissingEngineObject(DravikObject* object);
} // namespace AnalyticsScripts
