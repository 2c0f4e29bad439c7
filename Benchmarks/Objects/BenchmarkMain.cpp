// The one entry of the object-model benchmarks: the runtime start-up and the
// engine classes these benchmarks use, then the registered cases.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // Start-up order matters: the classes are registered before the type manager initialises them,
    // and the message handler is initialised before its callbacks are resolved.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterBuiltinTypes();
    RegisterClass_EditorExtension();
    Vorla::RegisterClass_Component();
    RegisterClass_GameObject();
    RegisterClass_Transform();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
    MessageHandler::Get().ResolveCallbacks();
    JobSystem::CreateJobSystem();

    // Takes the flags it knows out of argv; whatever remains is reported and ends the program with
    // 1 before a case runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the last case and before the types are cleaned up, so the job system does not
    // outlive them.
    JobSystem::DestroyJobSystem();

    TypeManager::Get().CleanupAllTypes();
    MessageHandler::Get().Cleanup();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return 0;
}
