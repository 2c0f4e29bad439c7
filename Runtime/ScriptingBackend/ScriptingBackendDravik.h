#pragma once
// Only the scripting layer's sources see the runtime behind the handles.

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

inline DravikObject* ToDravik(ScriptingObjectPtr o) { return reinterpret_cast<DravikObject*>(o); }
inline DravikString* ToDravik(ScriptingStringPtr s) { return reinterpret_cast<DravikString*>(s); }
inline DravikArray* ToDravik(ScriptingArrayPtr a) { return reinterpret_cast<DravikArray*>(a); }
inline DravikObject* ToDravik(ScriptingSystemTypeObjectPtr t) { return reinterpret_cast<DravikObject*>(t); }
inline ScriptingObjectPtr FromDravik(DravikObject* o) { return reinterpret_cast<ScriptingObjectPtr>(o); }
inline ScriptingStringPtr FromDravik(DravikString* s) { return reinterpret_cast<ScriptingStringPtr>(s); }
inline ScriptingArrayPtr FromDravik(DravikArray* a) { return reinterpret_cast<ScriptingArrayPtr>(a); }
inline DravikObject** ToDravik(ScriptingExceptionPtr* slot) { return reinterpret_cast<DravikObject**>(slot); }
