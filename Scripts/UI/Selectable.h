#pragma once
// Selectable: the base of every interactive widget. It keeps the widget's
// selection state, turns pointer and selection events into it, shows it by
// tinting a graphic, swapping an image's sprite or setting an animator
// trigger, combines its own interactable flag with the enclosing canvas
// groups, and finds the neighbour a move navigates to. Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/UI/AnimationTriggers.h"
#include "Scripts/UI/ColorBlock.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Events/EventData.h"
#include "Scripts/UI/Navigation.h"
#include "Scripts/UI/SpriteState.h"

#include <cstdint>

namespace UIScripts
{
// Disabled is never stored: it stands in when an active widget is not interactable.
enum SelectionState : int32_t
{
    kSelectionNormal = 0,
    kSelectionHighlighted = 1,
    kSelectionPressed = 2,
    kSelectionDisabled = 3,
};

enum SelectableTransition : int32_t
{
    kTransitionNone = 0,
    kTransitionColorTint = 1,
    kTransitionSpriteSwap = 2,
    kTransitionAnimation = 3,
};

struct SelectableScript
{
    UIBehaviourScript base;
    NavigationScript m_Navigation;
    int32_t m_Transition;
    ColorBlockScript m_Colors;
    SpriteStateScript m_SpriteState;
    AnimationTriggersScript* m_AnimationTriggers;
    bool m_Interactable;
    GraphicScript* m_TargetGraphic;
    bool m_GroupsAllowInteraction;
    int32_t m_CurrentSelectionState;
    bool isPointerInside;
    bool isPointerDown;
    bool hasSelection;
    DravikObject* m_CanvasGroupCache;   // List<CanvasGroup>, reused by the canvas-group walk
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Selectable";
};
static_assert(offsetof(SelectableScript, m_Navigation) == 24);
static_assert(offsetof(SelectableScript, m_Colors) == 68);
static_assert(offsetof(SelectableScript, m_CanvasGroupCache) == 208);

// The enabled selectables in enabling order (List<Selectable>).
DravikObject* SelectableAllSelectables();

// Virtual operations, dispatched to the widget's own class.
bool SelectableIsInteractable(SelectableScript* self);
void SelectableDoStateTransition(SelectableScript* self, int32_t state, bool instant);
void SelectableInstantClearState(SelectableScript* self);
SelectableScript* SelectableFindSelectableOnLeft(SelectableScript* self);
SelectableScript* SelectableFindSelectableOnRight(SelectableScript* self);
SelectableScript* SelectableFindSelectableOnUp(SelectableScript* self);
SelectableScript* SelectableFindSelectableOnDown(SelectableScript* self);
void SelectableSelect(SelectableScript* self);

SelectableScript* SelectableFindSelectable(SelectableScript* self, VorlaEngineScripts::Vector3Script direction);
void SelectableSetInteractable(SelectableScript* self, bool value);
void SelectableSetColors(SelectableScript* self, const ColorBlockScript& value);
void SelectableSetTransition(SelectableScript* self, int32_t value);
void SelectableSetNavigation(SelectableScript* self, const NavigationScript& value);
void SelectableSetTargetGraphic(SelectableScript* self, GraphicScript* value);
struct ImageScript;
// The target graphic when it is an image, else null.
ImageScript* SelectableImage(SelectableScript* self);
bool SelectableIsPressed(SelectableScript* self);
bool SelectableIsHighlighted(SelectableScript* self, DravikObject* eventData);
void SelectableUpdateSelectionState(SelectableScript* self, DravikObject* eventData);
void SelectableEvaluateAndTransitionToSelectionState(SelectableScript* self, DravikObject* eventData);
void SelectableInternalEvaluateAndTransitionToSelectionState(SelectableScript* self, bool instant);
void SelectableOnCanvasGroupChanged(SelectableScript* self);
VorlaEngineScripts::Vector3Script SelectableGetPointOnRectEdge(VorlaEngineScripts::RectTransformScript* rect, VorlaEngineScripts::Vector2Script dir);

// The base bodies, for the widgets' overrides.
void SelectableConstruct(SelectableScript* self);
void SelectableOnEnable(SelectableScript* self);
void SelectableOnDisable(SelectableScript* self);
void SelectableOnDidApplyAnimationProperties(SelectableScript* self);
void SelectableDoStateTransitionBody(SelectableScript* self, int32_t state, bool instant);
} // namespace UIScripts
