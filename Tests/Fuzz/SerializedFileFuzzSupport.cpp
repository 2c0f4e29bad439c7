/*
 * Sets up the types that serialized-file fuzzing needs, once per process, and installs a log
 * handler that ignores messages.
 */
#include "Tests/Fuzz/SerializedFileFuzzSupport.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"

#include <cstdarg>
#include <cstdlib>

namespace
{
// The fuzzer feeds thousands of files; keep the log quiet.
bool IgnoreLog(LogType, const char*, va_list)
{
    return true;
}
} // namespace

void InitializeSerializedFileFuzzing()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterBuiltinTypes();
    RegisterClass_EditorExtension();
    RegisterClass_NamedObject();
    RegisterClass_SerializeTestAsset();
    // Runs after the registrations above, so that the classes they add are among the types it
    // initialises.
    TypeManager::Get().InitializeAllTypes();
    InitializeStdConverters();
    // Setting VORLA_FUZZ_VERBOSE to any value, even an empty one, keeps the normal log output.
    if (std::getenv("VORLA_FUZZ_VERBOSE") == nullptr)
        SetLogEntryHandler(&IgnoreLog);
}
