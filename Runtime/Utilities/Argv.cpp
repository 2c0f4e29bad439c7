/*
 * Answers command-line queries by scanning the argument array that SetupArgv stores, afresh on
 * each lookup. Presence tests and value readers both go through FindSwitch, so the first
 * occurrence of a repeated switch wins. The batch, test and automation flags are instead read once
 * into knownArgs, where only the batch flag can be changed later.
 */
#include "Runtime/Utilities/Argv.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
int gArgc;
const char** gArgv;

struct KnownArgs
{
    bool batchMode;
    bool runningTests;
    bool automated;
};
KnownArgs knownArgs;

// The whole word after one minus sign must match, so "--batchmode" does not count as "batchmode".
bool IsSwitch(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

int FindSwitch(const char* name)
{
    if (name == nullptr || gArgv == nullptr)
        return -1;
    for (int i = 0; i < gArgc; ++i)
        if (IsSwitch(gArgv[i], name))
            return i;
    return -1;
}
}

void SetupArgv(int argc, const char** argv)
{
    // The array must be in place before the HasARGV calls below, which search it. A null array
    // gets a count of zero.
    gArgc = argv != nullptr ? argc : 0;
    gArgv = argv;
    knownArgs.batchMode = HasARGV("batchmode");
    knownArgs.runningTests = HasARGV("runTests") || HasARGV("runEditorTests");
    knownArgs.automated = HasARGV("automated");

    if (HasARGV("stackTraceLogType"))
    {
        core::string mode = GetFirstValueForARGV("stackTraceLogType");
        // The value is matched with case.
        if (mode == "None")
            SetStackTraceLogType(StackTraceLogType_None);
        else if (mode == "ScriptOnly")
            SetStackTraceLogType(StackTraceLogType_ScriptOnly);
        else if (mode == "Full")
            SetStackTraceLogType(StackTraceLogType_Full);
    }
}

int GetArgc()
{
    return gArgc;
}

const char** GetArgv()
{
    return gArgv;
}

bool HasARGV(const char* name)
{
    return FindSwitch(name) >= 0;
}

const char* GetValueFromCommandLine(int index, const char** argv)
{
    if (argv == nullptr || index < 0)
        return nullptr;
    const char* arg = argv[index];
    if (arg == nullptr || arg[0] == '\0')
        return nullptr;
    if (arg[0] != '-')
        return arg;
    const char next = arg[1];
    // Lets a lone minus sign and negative numbers through as values: "-5" is a value, "-x" and
    // "-.5" are not.
    if (next == '\0' || (next >= '0' && next <= '9'))
        return arg;
    return nullptr;
}

dynamic_array<core::string> GetValuesForARGV(const char* name)
{
    dynamic_array<core::string> values;
    int at = FindSwitch(name);
    if (at < 0)
        return values;
    // For "-list a -1 b -quit c" this collects a, -1 and b, then stops at -quit.
    for (int i = at + 1; i < gArgc; ++i)
    {
        const char* value = GetValueFromCommandLine(i, gArgv);
        if (value == nullptr)
            break;
        values.push_back(core::string(value));
    }
    return values;
}

core::string GetFirstValueForARGV(const char* name)
{
    int at = FindSwitch(name);
    if (at < 0 || at + 1 >= gArgc)
        return core::string();
    const char* value = GetValueFromCommandLine(at + 1, gArgv);
    return value != nullptr ? core::string(value) : core::string();
}

bool IsBatchmode()
{
    return knownArgs.batchMode;
}

void SetIsBatchmode(bool value)
{
    // Changes the cached flag only; HasARGV still answers from the command line.
    knownArgs.batchMode = value;
}

bool IsHumanControllingUs()
{
    return !(knownArgs.batchMode || knownArgs.runningTests || knownArgs.automated);
}

bool IsRunningNativeTests()
{
    return false;
}
