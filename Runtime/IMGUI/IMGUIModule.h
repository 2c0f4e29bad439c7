#pragma once
// The immediate-mode GUI module: its interface object and the entry points
// that install it into the engine.

#include "Runtime/Core/Modules/IIMGUI.h"

class IMGUIModule : public IIMGUI
{
public:
    bool MonoBehaviourDoGUI(int displayIndex, ObjectGUIState& state, int layoutType, int skinMode, ScriptingMethodPtr onGUI,
                            PPtr<MonoBehaviour> behaviour) override;
    void AddGUIScript(ListNode<MonoBehaviour>& node) override;
    ScriptingClassPtr GetGUIStyleScriptingClass() override;
    void ClearDeveloperConsole() override {}
    void SetDeveloperConsoleVisible(bool) override {}
    bool IsDeveloperConsoleVisible() override { return false; }
    int32_t QueryGUIDisplayTarget(ScriptingClassPtr klass) override;
};

void RegisterModuleICalls_IMGUI();
void RegisterModule_IMGUI();
void InitializeModule_IMGUI();
void CleanupModule_IMGUI();
