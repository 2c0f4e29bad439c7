#pragma once
// The log's script traces: ExtractStacktrace (ScriptingApi.h) invokes the
// script manager's StackTraceUtility.ExtractStackTrace and the core classes'
// PostprocessStacktrace for every line that asks for a trace.

#include "Platform/ManagedRuntime/DravikMetadata.h"

#include <string_view>

// The script layer's own utility, named by its method bodies. Script code
// cannot observe these methods; the extractor's text depends only on the
// calling thread's managed frames and the project folder, the post-processor's
// only on its text and the project folder. While they are the methods the log
// would call, a call chain seen before gets its earlier texts, byte for byte.
struct NativeStackTraceUtility
{
    DravikMethodThunk extract = nullptr;
    DravikMethodThunk postprocess = nullptr;
    std::u16string_view (*projectFolder)() = nullptr;
};
// An empty utility turns the reuse off.
void SetNativeStackTraceUtility(const NativeStackTraceUtility& utility);
