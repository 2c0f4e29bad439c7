#pragma once
// SCV_InputValidator: the asset an input field in CustomValidator mode asks
// about every typed character. A subclass overrides Validate, may rewrite the
// text and the insertion position itself, and answers the character (0
// refuses it). The base has no behaviour. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Scripts/Engine/ObjectScripts.h"

#include <span>

namespace Scrivo
{
struct InputValidatorScript
{
    VorlaEngineScripts::ScriptableObjectScript base;
    static constexpr const char* kScriptClassName = "Scrivo.SCV_InputValidator";
};

// Through the subclass's override; text and pos are written back.
char16_t InputValidatorValidate(InputValidatorScript* validator, DravikString*& text, int32_t& pos, char16_t ch);

std::span<const DravikClassDefinition> GetInputValidatorScriptClasses();
} // namespace Scrivo
