#pragma once
// PointerInputModule: the table of pointers (one PointerEventData per touch
// and per mouse button), built each update from a touch or the mouse; moves
// and drags pointers and clears the selection. MouseState, ButtonState and
// MouseButtonEventData tell what each mouse button did this frame. Main thread.

#include "Scripts/UI/Events/BaseInputModule.h"

namespace UIScripts
{
constexpr int32_t kMouseLeftId = -1;
constexpr int32_t kMouseRightId = -2;
constexpr int32_t kMouseMiddleId = -3;

struct MouseButtonEventDataScript
{
    DravikObject header;
    int32_t buttonState;   // FramePressState
    PointerEventDataScript* buttonData;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.MouseButtonEventData";
};

struct ButtonStateScript
{
    DravikObject header;
    int32_t m_Button;   // InputButton
    MouseButtonEventDataScript* m_EventData;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ButtonState";
};

struct MouseStateScript
{
    DravikObject header;
    DravikObject* m_TrackedButtons;   // List<ButtonState>
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.MouseState";
};

struct PointerInputModuleScript
{
    BaseInputModuleScript base;
    DravikObject* m_PointerData;   // Dictionary<int, PointerEventData>
    MouseStateScript* m_MouseState;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.PointerInputModule";
};
static_assert(offsetof(PointerInputModuleScript, m_MouseState) == 72);

bool MouseButtonPressedThisFrame(MouseButtonEventDataScript* data);
bool MouseButtonReleasedThisFrame(MouseButtonEventDataScript* data);
ButtonStateScript* MouseStateGetButtonState(MouseStateScript* state, int32_t button);

void ConstructPointerInputModule(PointerInputModuleScript* self);
// True when the data was created now.
bool GetPointerData(PointerInputModuleScript* self, int32_t id, PointerEventDataScript*& data, bool create);
void RemovePointerData(PointerInputModuleScript* self, PointerEventDataScript* data);
PointerEventDataScript* GetLastPointerEventData(PointerInputModuleScript* self, int32_t id);
PointerEventDataScript* GetTouchPointerEventData(PointerInputModuleScript* self, const VorlaEngineScripts::TouchScript& touch, bool& pressed,
                                                 bool& released);
void CopyFromTo(PointerEventDataScript* from, PointerEventDataScript* to);
int32_t StateForMouseButton(PointerInputModuleScript* self, int32_t buttonId);
bool ShouldStartDrag(VorlaEngineScripts::Vector2Script pressPosition, VorlaEngineScripts::Vector2Script currentPosition, float threshold,
                     bool useDragThreshold);
void ClearSelection(PointerInputModuleScript* self);
void DeselectIfSelectionChanged(PointerInputModuleScript* self, VorlaEngineScripts::GameObjectScript* currentOverGo,
                                BaseEventDataScript* pointerEvent);
bool CursorLocked();

// The virtual operations, dispatched to the module's own class.
MouseStateScript* ModuleGetMousePointerEventData(PointerInputModuleScript* module, int32_t id);
void ModuleProcessMove(PointerInputModuleScript* module, PointerEventDataScript* pointerEvent);
void ModuleProcessDrag(PointerInputModuleScript* module, PointerEventDataScript* pointerEvent);
} // namespace UIScripts
