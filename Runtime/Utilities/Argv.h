#pragma once
// The process's command line. A switch is a word after one minus sign,
// matched without regard to ASCII case; its values are the arguments after
// it up to the first one that is not a value. Set up once on the main thread
// at start-up; read from anywhere afterwards.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

// Keeps the array by reference (argument 0 included) and reads the batch,
// test and automation flags and the stack-trace switch.
void SetupArgv(int argc, const char** argv);
int GetArgc();
const char** GetArgv();

bool HasARGV(const char* name);
// The values after the first occurrence of the switch; empty when absent or valueless.
dynamic_array<core::string> GetValuesForARGV(const char* name);
// The first of those values, or the empty string.
core::string GetFirstValueForARGV(const char* name);
// argv[index] when it is a value: non-empty and not starting with a minus
// sign, or a minus sign followed by a digit or by nothing. Null otherwise.
const char* GetValueFromCommandLine(int index, const char** argv);

bool IsBatchmode();
void SetIsBatchmode(bool value);
// False in batch mode, test runs and automated runs.
bool IsHumanControllingUs();
bool IsRunningNativeTests();
