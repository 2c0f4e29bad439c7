#pragma once
// Slider: a selectable holding a float between a minimum and a maximum. It
// shows the value by driving the anchors of a fill rect and a handle rect
// (or the fill amount of a filled image), takes presses, drags and moves
// along its axis, and raises a value-changed event. Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Scripts/UI/Selectable.h"

namespace UIScripts
{
enum SliderDirection : int32_t
{
    kSliderLeftToRight = 0,
    kSliderRightToLeft = 1,
    kSliderBottomToTop = 2,
    kSliderTopToBottom = 3,
};

struct SliderScript
{
    SelectableScript base;
    VorlaEngineScripts::RectTransformScript* m_FillRect;
    VorlaEngineScripts::RectTransformScript* m_HandleRect;
    int32_t m_Direction;
    float m_MinValue;
    float m_MaxValue;
    bool m_WholeNumbers;
    float m_Value;
    VorlaEngineScripts::VorlaEventScript* m_OnValueChanged;
    ImageScript* m_FillImage;
    VorlaEngineScripts::TransformScript* m_FillTransform;
    VorlaEngineScripts::RectTransformScript* m_FillContainerRect;
    VorlaEngineScripts::TransformScript* m_HandleTransform;
    VorlaEngineScripts::RectTransformScript* m_HandleContainerRect;
    VorlaEngineScripts::Vector2Script m_Offset;   // the grab point in the handle's local coordinates
    TrackerSlot m_Tracker;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Slider";
};

float SliderValue(SliderScript* self);
float SliderNormalizedValue(SliderScript* self);
void SliderSet(SliderScript* self, float input, bool sendCallback);

std::span<const DravikClassDefinition> GetSliderScriptClasses();
} // namespace UIScripts
