#pragma once
// The internal calls of VorlaEngine.Analytics.CustomEventData and
// VorlaEngine.Analytics.VorlaAnalyticsHandler. Each script object keeps its
// native object in its first field: a UserCustomEvent it alone owns, or the
// service with one reference taken. Main thread, but the two InternalDestroy
// calls, which a finalizer may run.

#include "Runtime/Scripting/ICallString.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

// "VorlaEngine.Analytics.CustomEventData::" + the name after CustomEventData_CUSTOM_.
void CustomEventData_CUSTOM_InternalCreate(ScriptingObjectPtr self, ICallString name);
// A null object or an empty field does nothing.
void CustomEventData_CUSTOM_InternalDestroy(ScriptingObjectPtr self);
// Each Add raises the null-reference exception "UserCustomEvent has already
// been destroyed" without an object or its event; false for a repeated key.
bool CustomEventData_CUSTOM_AddString(ScriptingObjectPtr self, ICallString key, ICallString value);
bool CustomEventData_CUSTOM_AddBool(ScriptingObjectPtr self, ICallString key, bool value);
// The UTF-16 code, as a signed 32-bit number.
bool CustomEventData_CUSTOM_AddChar(ScriptingObjectPtr self, ICallString key, char16_t value);
bool CustomEventData_CUSTOM_AddByte(ScriptingObjectPtr self, ICallString key, uint8_t value);
bool CustomEventData_CUSTOM_AddSByte(ScriptingObjectPtr self, ICallString key, int8_t value);
bool CustomEventData_CUSTOM_AddInt16(ScriptingObjectPtr self, ICallString key, int16_t value);
bool CustomEventData_CUSTOM_AddUInt16(ScriptingObjectPtr self, ICallString key, uint16_t value);
bool CustomEventData_CUSTOM_AddInt32(ScriptingObjectPtr self, ICallString key, int32_t value);
bool CustomEventData_CUSTOM_AddUInt32(ScriptingObjectPtr self, ICallString key, uint32_t value);
// Stored as unsigned 64-bit: -1 is written as 18446744073709551615.
bool CustomEventData_CUSTOM_AddInt64(ScriptingObjectPtr self, ICallString key, int64_t value);
bool CustomEventData_CUSTOM_AddUInt64(ScriptingObjectPtr self, ICallString key, uint64_t value);
bool CustomEventData_CUSTOM_AddDouble(ScriptingObjectPtr self, ICallString key, double value);

// "VorlaEngine.Analytics.VorlaAnalyticsHandler::" + the name after VorlaAnalyticsHandler_CUSTOM_.
// Binds the service when the analytics manager exists; the field stays empty otherwise.
void VorlaAnalyticsHandler_CUSTOM_InternalCreate(ScriptingObjectPtr self);
void VorlaAnalyticsHandler_CUSTOM_InternalDestroy(ScriptingObjectPtr self);
// The AnalyticsResult value. A null name raises the null-reference exception
// "customEventName is null"; an unbound handler returns 1.
int32_t VorlaAnalyticsHandler_CUSTOM_SendCustomEventName(ScriptingObjectPtr self, ICallString customEventName);
// A null event object or one without its event raises "UserCustomEvent is
// null" (checked first); an unbound handler returns 1.
int32_t VorlaAnalyticsHandler_CUSTOM_SendCustomEvent(ScriptingObjectPtr self, ScriptingObjectPtr eventData);

// Enters the calls with the scripting layer; each has its own function.
void Register_VorlaEngine_Analytics_CustomEventData_InternalCreate();
void Register_VorlaEngine_Analytics_CustomEventData_InternalDestroy();
void Register_VorlaEngine_Analytics_CustomEventData_AddString();
void Register_VorlaEngine_Analytics_CustomEventData_AddBool();
void Register_VorlaEngine_Analytics_CustomEventData_AddChar();
void Register_VorlaEngine_Analytics_CustomEventData_AddByte();
void Register_VorlaEngine_Analytics_CustomEventData_AddSByte();
void Register_VorlaEngine_Analytics_CustomEventData_AddInt16();
void Register_VorlaEngine_Analytics_CustomEventData_AddUInt16();
void Register_VorlaEngine_Analytics_CustomEventData_AddInt32();
void Register_VorlaEngine_Analytics_CustomEventData_AddUInt32();
void Register_VorlaEngine_Analytics_CustomEventData_AddInt64();
void Register_VorlaEngine_Analytics_CustomEventData_AddUInt64();
void Register_VorlaEngine_Analytics_CustomEventData_AddDouble();
void Register_VorlaEngine_Analytics_VorlaAnalyticsHandler_InternalCreate();
void Register_VorlaEngine_Analytics_VorlaAnalyticsHandler_InternalDestroy();
void Register_VorlaEngine_Analytics_VorlaAnalyticsHandler_SendCustomEventName();
void Register_VorlaEngine_Analytics_VorlaAnalyticsHandler_SendCustomEvent();

// Adds the calls to the start-up registration of internal calls.
void AddVorlaAnalyticsInternalCalls(void*);
