#pragma once
// AboutManager: the about screen's content height follows the page shown
// (the tall first sub-page or the rest), and its back button returns from a
// sub-page to the main page or leaves the screen. Main thread.

#include "Scripts/Engine/TransformScripts.h"

#include <span>

struct DravikClassDefinition;

namespace App
{
struct AboutManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    VorlaEngineScripts::GameObjectScript* returnScreen;
    VorlaEngineScripts::GameObjectScript* mainPart1;
    VorlaEngineScripts::GameObjectScript* mainPart2;
    VorlaEngineScripts::GameObjectScript* subPage1;
    VorlaEngineScripts::GameObjectScript* subPage2;
    VorlaEngineScripts::RectTransformScript* contentRect;
    static constexpr const char* kScriptClassName = "AboutManager";
};

inline constexpr float kAboutTallHeight = 11824.0f;
inline constexpr float kAboutHeight = 1300.0f;

void AboutManagerUpdate(AboutManagerScript* self);
void AboutManagerReturn(AboutManagerScript* self);

std::span<const DravikClassDefinition> GetAboutManagerScriptClasses();
} // namespace App
