#pragma once
// Test handlers of the UI events: "UITests.EventRecorder" implements every
// handler interface and records "object:Event" in order; it can throw from
// its handlers or select another object from its select handler.

#include "Scripts/UI/Events/EventData.h"

#include <string>
#include <vector>

class GameObject;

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
EventRecorderScript* AddRecorder(GameObject& gameObject);
VorlaEngineScripts::GameObjectScript* ScriptObject(GameObject& gameObject);
} // namespace UITests
