#pragma once
// What the device data and settings screens share on the engine side: their
// input fields' texts, and one frame of a screen's command pacing against the
// plug-in with its wait panel. Main thread.

#include "Scripts/App/ParameterCommands.h"
#include "Scripts/Engine/GameObjectScripts.h"

#include <span>
#include <string>

namespace UIScripts
{
struct InputFieldScript;
}

namespace App
{
// The field's text; "" for a null field or text.
std::string EntryText(UIScripts::InputFieldScript* field);
void ClearEntry(UIScripts::InputFieldScript* field);

// The pacing of one frame over the plug-in's connect-check flag and frame
// time; shows or hides the wait panel as the step says.
PacingStep PaceScreen(float& tickTimer, std::span<bool> pending, VorlaEngineScripts::GameObjectScript* waitPanel);

// The plug-in's parameter text split for a write, or nothing.
std::optional<std::vector<std::string>> CurrentParameterTokens();
} // namespace App
