// Installs the procedural textures' side of the seams below them at
// start-up. With "procedural-textures=1" in "boot.config" the player
// registers the procedural classes and creates the procedural system, whose
// worker starts processing at once; without it the classes keep their
// unregistered records and every seam answers as if there were no system.
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Shaders/ProceduralMaterialHooks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

// Declared ahead of its definition because the registration object below takes its address.
void InstallProceduralLayerHooks(void*);

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

const BootConfig::ParameterData<bool> s_ProceduralTextures("procedural-textures", false);

// The earlier hook runs first and without conditions, so the other classes are registered even
// when the switch is off. An existing system ends the call, which keeps a second run from creating
// another.
void RegisterProceduralClasses()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    if (!s_ProceduralTextures.Get() || GetSubstanceSystemPtr() != nullptr)
        return;
    RegisterClass_SubstanceArchive();
    RegisterClass_ProceduralMaterial();
    RegisterClass_ProceduralTexture();
    SubstanceSystem* system = VORLA_NEW(SubstanceSystem, kMemSubstance)();
    // The global is set before the enabling message is sent, so code that looks the system up
    // finds it once processing begins.
    SubstanceSystem::g_SubstanceSystem = system;
    SubstanceSystem::SubstanceMessage enable;
    enable.type = SubstanceSystem::SubstanceMessage::kEnableProcessing;
    system->PushWorkerMessage(enable);
}

// Says at exit how many outputs the kit computed, so that a run on cached outputs shows it computed none.
void DestroyProceduralSystem(void*)
{
    SubstanceSystem* system = SubstanceSystem::g_SubstanceSystem;
    // Cleared before the deletion, so a hook called during teardown finds no system and does
    // nothing.
    SubstanceSystem::g_SubstanceSystem = nullptr;
    if (system == nullptr)
        return;
    VORLA_DELETE(system, kMemSubstance);
    printf_console("Procedural outputs computed: %llu\n", (unsigned long long)substanceComputedOutputCount());
}

bool IsProcessing()
{
    SubstanceSystem* system = GetSubstanceSystemPtr();
    return system != nullptr && system->IsProcessing();
}

RegisterRuntimeInitializeAndCleanup s_ProceduralHooksRegistration(&InstallProceduralLayerHooks,
                                                                  &DestroyProceduralSystem, 0);
} // namespace

void InstallProceduralLayerHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // If this hook is already installed, saving it as the earlier one would make
    // RegisterProceduralClasses call itself without end.
    if (startup.registerMoreClasses != &RegisterProceduralClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterProceduralClasses;
    SetPlayerStartupHooks(startup);

    // Each group of hooks is read, changed and written back as a whole, so entries set elsewhere
    // are kept.
    LoadModuleHooks load = GetLoadModuleHooks();
    // The system is created later, when classes are registered, so the callbacks look it up at
    // each call and do not hold a pointer.
    load.incrementProceduralLoadingCount = [] {
        if (SubstanceSystem* system = GetSubstanceSystemPtr())
            system->IncrementLoadGeneration();
    };
    load.isProceduralProcessing = &IsProcessing;
    load.waitForProceduralTextures = [] {
        if (SubstanceSystem* system = GetSubstanceSystemPtr())
            system->WaitFinished(nullptr);
    };
    SetLoadModuleHooks(load);

    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.proceduralIsProcessing = &IsProcessing;
    // Passes the caller's choice on, whereas updateSubstance below asks for an update with
    // animation not skipped.
    preload.proceduralUpdate = [](bool skipAnimation) {
        if (SubstanceSystem* system = GetSubstanceSystemPtr())
            system->Update(skipAnimation);
    };
    SetPreloadManagerHooks(preload);

    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.updateSubstance = [] {
        if (SubstanceSystem* system = GetSubstanceSystemPtr())
            system->Update(false);
    };
    SetPlayerEngineHooks(engine);

    TextureReloadHooks reload = GetTextureReloadHooks();
    reload.reloadAllProceduralMaterials = [](bool unload, bool load) {
        if (GetSubstanceSystemPtr() != nullptr)
            ProceduralMaterial::ReloadAll(unload, load);
    };
    SetTextureReloadHooks(reload);

    // Gives null for a material of another class or when there is no system. The type test has to
    // come before the static_cast, which checks nothing itself.
    SetProceduralMaterialHooks(ProceduralMaterialHooks{[](Material& material) -> Material* {
        if (GetSubstanceSystemPtr() == nullptr || !material.Is<ProceduralMaterial>())
            return nullptr;
        return static_cast<ProceduralMaterial&>(material).Clone();
    }});
}
