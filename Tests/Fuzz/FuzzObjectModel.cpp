#include "Tests/Fuzz/FuzzObjectModel.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"

void InitializeFuzzObjectModel(void (*registerClasses)())
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    if (registerClasses != nullptr)
        registerClasses();
    else
    {
        RegisterBuiltinTypes();
        RegisterClass_EditorExtension();
        RegisterClass_NamedObject();
    }
    RegisterClass_SerializeTestAsset();
    TypeManager::Get().InitializeAllTypes();
    InitializeStdConverters();
    QuietFuzzLog();
}
