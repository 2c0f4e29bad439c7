/*
 * Ties the built-in textures to the engine's life cycle and registers the RenderSettings class.
 * InstallBuiltinTextureHooks adds the class registration to the start-up chain and gives the
 * shader code its default textures. Once registered, the class's own start-up has the textures
 * generated when engine graphics are initialized, and its clean-up undoes both.
 */
#include "Runtime/Graphics/RenderSettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Shaders/TextureQueries.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

RenderSettings::~RenderSettings()
{
}

// The device exists only once engine graphics are up.
void RenderSettings::InitializeClass()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&builtintex::GenerateBuiltinTextures);
}

void RenderSettings::CleanupClass()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&builtintex::GenerateBuiltinTextures);
    builtintex::CleanupBuiltinTextures();
}

VORLA_IMPLEMENT_REGISTER_CLASS(RenderSettings, 104, "", kHasInitializeAndCleanupClass)

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterRenderSettingsClass()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_RenderSettings();
}

RegisterRuntimeInitializeAndCleanup s_BuiltinTextureHooksRegistration(&InstallBuiltinTextureHooks, nullptr, 0);
} // namespace

void InstallBuiltinTextureHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // The earlier callback is saved so that it can be called first. After a repeated installation
    // the callback is already this one; saving it would make RegisterRenderSettingsClass call
    // itself without end.
    if (startup.registerMoreClasses != &RegisterRenderSettingsClass)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterRenderSettingsClass;
    SetPlayerStartupHooks(startup);

    ShaderTextureHooks shader = GetShaderTextureHooks();
    shader.getDefaultTexEnv = &builtintex::GetDefaultTexEnv;
    shader.getDefaultTexture = &builtintex::GetDefaultTexture;
    SetShaderTextureHooks(shader);
}
