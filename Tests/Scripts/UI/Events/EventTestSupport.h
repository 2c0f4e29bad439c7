#pragma once
// Test handlers of the UI events, recording "object:Event" in order:
// "UITests.EventRecorder" implements every handler interface; the others a
// part of them, as the widgets do: "ClickRecorder" (down, up, click and the
// selection and navigation events), "DragRecorder" (the drag events and
// scroll), "DropRecorder" (drop) and "HoverRecorder" (enter and exit). A
// recorder can throw, use the events or select another object when selected.
// "UITests.FakeInput" is a BaseInput answering from FakeInputState;
// "UITests.FixedRaycaster" reports the hits of the rectangles in
// FixedHits() that contain the pointer, in list order.

#include "Scripts/UI/Events/EventData.h"
#include "Scripts/Engine/InputScripts.h"

#include <string>
#include <vector>

class GameObject;

namespace UIScripts
{
struct BaseInputModuleScript;
}

namespace UITests
{
struct EventRecorderScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    bool throws;
    VorlaEngineScripts::GameObjectScript* selectOnSelect;
    bool useEvents;   // calls Use on every event it receives
};

std::vector<std::string>& RecordedEvents();
std::string RecordedText();
DravikClass* EventRecorderClass();
DravikClass* RecorderClass(const char* name);
EventRecorderScript* AddRecorder(GameObject& gameObject, const char* className = "EventRecorder");
VorlaEngineScripts::GameObjectScript* ScriptObject(GameObject& gameObject);

struct FakeInputState
{
    bool mousePresent = true;
    bool touchSupported = true;
    bool buttonDown[3] = {};
    bool buttonUp[3] = {};
    bool buttonHeld[3] = {};
    VorlaEngineScripts::Vector2Script mousePosition{};
    VorlaEngineScripts::Vector2Script scrollDelta{};
    std::vector<VorlaEngineScripts::TouchScript> touches;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    std::vector<std::string> namedButtonsDown;   // axis and button names that went down
};
FakeInputState& FakeInput();
// Gives the module the fake input source (added to its game object).
void UseFakeInput(UIScripts::BaseInputModuleScript* module, GameObject& gameObject);
VorlaEngineScripts::TouchScript MakeTouch(int32_t fingerId, float x, float y, int32_t phase, int32_t type = 0);

struct FixedHit
{
    VorlaEngineScripts::GameObjectScript* gameObject;
    float left, bottom, right, top;
};
std::vector<FixedHit>& FixedHits();
DravikClass* FixedRaycasterClass();
} // namespace UITests
