/*
 * Connects the settings screens with their input fields, their wait panel and the plug-in's state.
 * PaceScreen applies the step from PaceCommands to the panel and hands it back; the timer and the
 * pending flags belong to the screen and must last between frames.
 */
#include "Scripts/App/SettingScreens.h"

#include "Scripts/App/AppScreenSupport.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/UI/InputField.h"

namespace App
{
std::string EntryText(UIScripts::InputFieldScript* field)
{
    return IsNull(field) ? std::string() : StringOf(field->m_Text);
}

void ClearEntry(UIScripts::InputFieldScript* field)
{
    if (!IsNull(field))
        UIScripts::InputFieldSetText(field, dravik_string_new_len("", 0));
}

PacingStep PaceScreen(float& tickTimer, std::span<bool> pending, VorlaEngineScripts::GameObjectScript* waitPanel)
{
    const PacingStep step = PaceCommands(tickTimer, GetConnectCheck(), FrameTime(), pending);
    // An unchanged step must not reach Show, where the comparison would turn it into a hide.
    if (step.panel != PacingStep::kPanelUnchanged)
        Show(waitPanel, step.panel == PacingStep::kPanelShow);
    return step;
}

std::optional<std::vector<std::string>> CurrentParameterTokens()
{
    // A null text and an empty one both mean no answer yet.
    const std::string text = StringOf(GetReadParameters());
    return ParameterTokens(text.c_str());
}
} // namespace App
