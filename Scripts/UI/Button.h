#pragma once
// Button: the click widget. A left click or a submit raises its click event;
// a submit also shows the pressed look for the fade time, since no pointer
// up ends it. Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/Selectable.h"

namespace UIScripts
{
struct ButtonScript
{
    SelectableScript base;
    VorlaEngineScripts::VorlaEventScript* m_OnClick;   // Button/ButtonClickedEvent
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Button";
};
static_assert(offsetof(ButtonScript, m_OnClick) == 216);

void ButtonOnPointerClick(ButtonScript* self, PointerEventDataScript* eventData);
void ButtonOnSubmit(ButtonScript* self, BaseEventDataScript* eventData);
} // namespace UIScripts
