#pragma once
// The JSON module's transfer kinds for script objects: the reader is kind 9,
// the writer kind 8, both with mode byte 0. Their command tables are created
// when the script manager has loaded the assemblies, and every script class
// whose serialization cache is built gets the two JSON queues.

#include "Modules/JSONSerialize/JSONRead.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"

template<> struct ScriptingTransferTypeOf<JSONWrite> { static constexpr uint8_t value = kTransferTypeJSONWrite; };
template<> struct ScriptingTransferTypeOf<JSONRead> { static constexpr uint8_t value = kTransferTypeJSONRead; };

// Main thread, from the module's registration.
void RegisterModule_JSONSerialize();
void RegisterModuleICalls_JSONSerialize();
void InitializeModule_JSONSerialize();
void CleanupModule_JSONSerialize();

// The engine-wide callback of the assemblies' loading: the reader's table, then the writer's.
void CreateJSONTransferFunctionScriptingTraits();
// The cache builder: the reader's queue, then the writer's.
void WriteQueueForJSONTransferFunctionsIntoCache(ScriptingClassPtr klass, CachedSerializationData& cache, bool& depthLimitReported);
