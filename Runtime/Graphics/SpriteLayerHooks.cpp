// Installs the sprites' side of the seams below them at start-up: the player
// registers the sprite and atlas classes, texture reloading reloads every
// sprite, and the frame draws the splash screen while it shows.
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void InstallSpriteLayerHooks(void*);

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterSpriteClasses()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_Sprite();
    RegisterClass_SpriteAtlas();
}

RegisterRuntimeInitializeAndCleanup s_SpriteHooksRegistration(&InstallSpriteLayerHooks, nullptr, 0);
} // namespace

void InstallSpriteLayerHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses != &RegisterSpriteClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterSpriteClasses;
    SetPlayerStartupHooks(startup);

    TextureReloadHooks reload = GetTextureReloadHooks();
    reload.reloadAllSprites = &ReloadAllSprites;
    SetTextureReloadHooks(reload);

    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.drawSplashFrame = &DrawSplashFrame;
    SetPlayerEngineHooks(engine);
}
