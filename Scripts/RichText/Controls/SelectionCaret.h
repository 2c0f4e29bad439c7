#pragma once
// SCV_SelectionCaret: the graphic of an input field's caret object. It has
// no state of its own; the field writes the caret and highlight mesh into
// its CanvasRenderer. Rectangle masks clip it but never cull it, so a caret
// standing exactly on the viewport's edge is still drawn. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Scripts/UI/Core/MaskableGraphic.h"

#include <span>

namespace Scrivo
{
struct SelectionCaretScript
{
    UIScripts::MaskableGraphicScript base;
    static constexpr const char* kScriptClassName = "Scrivo.SCV_SelectionCaret";
};

std::span<const DravikClassDefinition> GetSelectionCaretScriptClasses();
} // namespace Scrivo
