#pragma once
// The one way audio code reports a failed kit call: the call's text and the
// kit's error text, logged as an error; the caller goes on with the result.

#include "Platform/Audio/AudioKit.h"

// Logs "source(line) : Error executing call (text)" when `result` is not 0;
// `source` is the file's name without its extension, as the logs name it.
FMOD_RESULT LogAudioKitResult(FMOD_RESULT result, const char* call, const char* source, int line);

// For files that name themselves in `kSourceFile`.
#define VORLA_FMOD_CHECK(call) LogAudioKitResult((call), #call, kSourceFile, __LINE__)
