#pragma once
// Scrollbar: a selectable with a handle that slides along its track. Its
// value (0..1) places the handle and its size (0..1) is the share of the
// track the handle covers; drags move it, a press held on the track pages
// towards the pointer once per frame, and moves step it. Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Scripts/UI/Selectable.h"

namespace UIScripts
{
enum ScrollbarDirection : int32_t
{
    kScrollbarLeftToRight = 0,
    kScrollbarRightToLeft = 1,
    kScrollbarBottomToTop = 2,
    kScrollbarTopToBottom = 3,
};

struct ScrollbarScript
{
    SelectableScript base;
    VorlaEngineScripts::RectTransformScript* m_HandleRect;
    int32_t m_Direction;
    float m_Value;
    float m_Size;
    int32_t m_NumberOfSteps;   // 0 and 1 mean continuous
    VorlaEngineScripts::VorlaEventScript* m_OnValueChanged;
    VorlaEngineScripts::RectTransformScript* m_ContainerRect;   // the handle's parent, the track
    VorlaEngineScripts::Vector2Script m_Offset;                 // the grab point relative to the handle's centre
    TrackerSlot m_Tracker;
    DravikObject* m_PointerDownRepeat;
    bool m_IsPointerDownAndNotDragging;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Scrollbar";
};

// The value snapped to the steps.
float ScrollbarValue(ScrollbarScript* self);
void ScrollbarSet(ScrollbarScript* self, float input, bool sendCallback);
void ScrollbarSetSize(ScrollbarScript* self, float value);

std::span<const DravikClassDefinition> GetScrollbarScriptClasses();
} // namespace UIScripts
