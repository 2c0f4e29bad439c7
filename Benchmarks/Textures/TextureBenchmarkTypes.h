/*
 * Runs the engine's initializations, registers its classes and readies types and message
 * callbacks, so that Texture2D objects can be produced.
 */
#pragma once
// The object types the texture benchmarks make, registered once per process
// whichever benchmark runs first.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

inline void RegisterTextureBenchmarkTypes()
{
    static const bool registered = [] {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterAllClasses();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        // The order matters: classes are registered before the types are initialized, and
        // callbacks are resolved last.
        TypeManager::Get().InitializeAllTypes();
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        return true;
    }();
    (void)registered;
}
