#pragma once
// The managed runtime for a harness whose input meets script objects: the
// object model, the engine's script classes, the harness's own image and a
// script manager listing the engine's assemblies, the modules whose classes
// registerModules adds and that image. Once per process.
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeHooks.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

#include <initializer_list>
#include <span>

inline void InitializeFuzzScriptRuntime(const char* programName, const char* imageName,
                                        std::span<const DravikClassDefinition> classes, void (*registerModules)() = nullptr,
                                        std::initializer_list<const char*> modules = {})
{
    InitializeFuzzObjectModel([] {
        RegisterAllClasses();
        RegisterScriptingClasses();
    });
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
    const char* argv[] = {programName};
    InitializeDravikFromMain("Data/Managed", "Data/Managed", 1, argv);
    RegisterEngineScriptClasses();
    if (registerModules != nullptr)
        registerModules();
    dravik_image_add_classes(dravik_image_register(imageName), classes);
    ManagerContextInitializeClasses();
    MonoManager* manager = static_cast<MonoManager*>(
        Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemManager, kCreateObjectDefault));
    dynamic_array<core::string> names;
    for (const char* name : {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll"})
        names.push_back(core::string(name));
    for (const char* name : modules)
        names.push_back(core::string(name));
    names.push_back(core::string(imageName));
    manager->SetAssemblyNames(names);
    SetManagerPtrInContext(kMonoManager, manager);
    manager->LoadAssemblies();
    manager->RebuildCommonScriptingClasses();
}
