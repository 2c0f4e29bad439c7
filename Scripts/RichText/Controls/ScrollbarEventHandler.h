#pragma once
// SCV_ScrollbarEventHandler: sits on an input field's scrollbar object and
// records whether the scrollbar is the selected object; the field keeps a
// reference and reads nothing from it. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Scripts/Engine/GameObjectScripts.h"

#include <span>

namespace Scrivo
{
struct ScrollbarEventHandlerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    bool selected;
    static constexpr const char* kScriptClassName = "Scrivo.SCV_ScrollbarEventHandler";
};

std::span<const DravikClassDefinition> GetScrollbarEventHandlerScriptClasses();
} // namespace Scrivo
