#pragma once
// UIBehaviour: the base component of every UI component. Its engine-message
// operations do nothing until a subclass overrides them; it answers whether
// the component is active and whether its engine object is gone. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

namespace UIScripts
{
struct UIBehaviourScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.UIBehaviour";
};

// The virtual operations, dispatched to the component's own class.
bool IsActive(UIBehaviourScript* behaviour);
bool IsDestroyed(UIBehaviourScript* behaviour);

// The base bodies, for overrides that call them.
bool UIBehaviourIsActive(UIBehaviourScript* self);
bool UIBehaviourIsDestroyed(UIBehaviourScript* self);

// Behaviour.isActiveAndEnabled of any behaviour.
bool IsActiveAndEnabled(VorlaEngineScripts::BehaviourScript* behaviour);
// The object's Behaviour part, null when it is no behaviour.
VorlaEngineScripts::BehaviourScript* AsBehaviour(DravikObject* object);
} // namespace UIScripts
