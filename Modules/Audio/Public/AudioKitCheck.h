#pragma once
// The one way audio code reports a failed kit call: the call's text and the
// kit's error text, logged as an error; the caller goes on with the result.

#include "Platform/Audio/AudioKit.h"

// Logs "file(line) : Error executing call (text)" when `result` is not 0.
FMOD_RESULT LogAudioKitResult(FMOD_RESULT result, const char* call, const char* file, int line);

#define VORLA_FMOD_CHECK(call) LogAudioKitResult((call), #call, __FILE__, __LINE__)
