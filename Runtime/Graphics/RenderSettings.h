#pragma once
// The per-scene lighting settings manager, as far as the textures need it:
// its class start-up makes the built-in textures once engine graphics exist,
// its class clean-up forgets them. Its settings come with the lighting.

#include "Runtime/BaseClasses/GameManager.h"

class RenderSettings : public LevelGameManager
{
    VORLA_DECLARE_OBJECT(RenderSettings, LevelGameManager)
public:
    static void InitializeClass();
    static void CleanupClass();
};

void RegisterClass_RenderSettings();

// Installs the built-in textures' side of the seams below them (ordered start-up).
void InstallBuiltinTextureHooks(void*);
