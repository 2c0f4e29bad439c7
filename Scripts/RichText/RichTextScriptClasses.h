#pragma once
// The rich-text engine's script classes (namespace Scrivo), registered as one
// image, "Scrivo.dll", above the UI framework's. Each group keeps its class
// table beside its code and lists it here. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <span>

namespace Scrivo
{
extern const char* const kRichTextAssembly;
extern const char* const kRichTextNamespace;

// A class of the rich-text image by simple name ("SCV_TextUtilities").
DravikClass* RichTextClass(const char* name);

std::span<const DravikClassDefinition> GetTextUtilitiesScriptClasses();
std::span<const DravikClassDefinition> GetTextPoolScriptClasses();
std::span<const DravikClassDefinition> GetCompatibilityScriptClasses();
std::span<const DravikClassDefinition> GetAssetScriptClasses();
std::span<const DravikClassDefinition> GetMaterialManagerScriptClasses();
std::span<const DravikClassDefinition> GetEventManagerScriptClasses();
std::span<const DravikClassDefinition> GetTextHitTestingScriptClasses();
std::span<const DravikClassDefinition> GetUpdateManagerScriptClasses();
std::span<const DravikClassDefinition> GetScrivaneUGUIScriptClasses();
std::span<const DravikClassDefinition> GetSubMeshUIScriptClasses();
std::span<const DravikClassDefinition> GetTextInfoScriptClasses();
std::span<const DravikClassDefinition> GetTweenScriptClasses();
std::span<const DravikClassDefinition> GetDropdownScriptClasses();
std::span<const DravikClassDefinition> GetScrivaneScriptClasses();
std::span<const DravikClassDefinition> GetSubMeshScriptClasses();
std::span<const DravikClassDefinition> GetTextContainerScriptClasses();
std::span<const DravikClassDefinition> GetInputValidatorScriptClasses();
std::span<const DravikClassDefinition> GetScrollbarEventHandlerScriptClasses();
std::span<const DravikClassDefinition> GetInputFieldScriptClasses();
std::span<const DravikClassDefinition> GetDefaultControlsScriptClasses();
// The hit tests of SCV_TextUtilities, listed in its class.
std::span<const DravikMethodDefinition> GetTextHitTestingMethods();
} // namespace Scrivo

// Registers the image once; the UI framework's classes are registered first.
void RegisterRichTextScriptClasses();
