#pragma once
// What the widget tests share: an overlay canvas with widgets whose target
// graphic is a test graphic, an event system, pointer event data, frames
// that step coroutines on unscaled time, and the renderer colour a
// transition tints.

#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Selectable.h"

#include <gtest/gtest.h>

class GameObject;

namespace UITests
{
struct WidgetTest : ::testing::Test
{
    GameObject* canvasObject = nullptr;

    void SetUp() override;
    void TearDown() override;

    // A widget of the UI class (or a test class) with a test graphic as its target, under the parent or the canvas.
    UIScripts::SelectableScript* NewWidget(const char* className, const char* name = "widget", GameObject* parent = nullptr);
    GameObject& ObjectOf(void* component);
    UIScripts::EventSystemScript* NewEventSystem();
    UIScripts::PointerEventDataScript* Pointer(int32_t button = 0, VorlaEngineScripts::GameObjectScript* press = nullptr);
    // The colour of the target graphic's renderer.
    VorlaEngineScripts::ColorScript Tint(UIScripts::SelectableScript* widget);
    // The target colour and duration of the tween running on the graphic, or false.
    bool RunningTween(UIScripts::SelectableScript* widget, VorlaEngineScripts::ColorScript& target, float& duration);
    // One frame of the given unscaled length: coroutines take their next step.
    static void Frame(float seconds = 1.0f / 60.0f);
};

std::vector<float> Channels(VorlaEngineScripts::ColorScript c);

// A listener recording "tag:click" and "tag:true"/"tag:false" into Events();
// a click listener with a behaviour to disable disables it after recording.
struct WidgetListener
{
    DravikObject header;
    int32_t tag;
    VorlaEngineScripts::BehaviourScript* disableOnClick;
};
WidgetListener* NewListener(int32_t tag);
// VorlaAction bound to the listener's click, VorlaAction<bool> to its value record.
DravikObject* ClickAction(WidgetListener* listener);
DravikObject* ValueAction(WidgetListener* listener);
} // namespace UITests
