#pragma once
// Splash: covers the first screen at start, keeps its colour 5 s, then fades
// from white at alpha 1.0 down to 0.05 in 20 steps of 0.05 s and destroys
// its game object. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <span>

struct DravikClassDefinition;
namespace UIScripts
{
struct GraphicScript;
}

namespace App
{
struct SplashScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    UIScripts::GraphicScript* splashImage;
    static constexpr const char* kScriptClassName = "Splash";
};

struct SplashFadeScript
{
    DravikObject header;
    SplashScript* splash;
    DravikObject* current;
    int32_t step;   // 0 before the first wait, then k + 1 after step k's colour
};

void SplashStart(SplashScript* self);
DravikObject* SplashFadeOut(SplashScript* self);

std::span<const DravikClassDefinition> GetSplashScriptClasses();
} // namespace App
