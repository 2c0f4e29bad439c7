/*
 * Describes the abstract base class of the UI components to the managed runtime: empty lifecycle
 * and layout callbacks, plus two state queries. Each query has two forms: the UIBehaviour-prefixed
 * function is the default body placed in the table, while IsActive and IsDestroyed call through
 * the virtual slot, so that a derived class's override runs. Native code that holds some component
 * should use the second form.
 */
#include "Scripts/UI/Events/UIBehaviour.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using VorlaEngineScripts::BehaviourScript;
using VorlaEngineScripts::ObjectScript;

// One body serves all the callbacks that do nothing by default, so a derived class needs to
// override only those it cares about.
void Nothing(UIBehaviourScript*) {}

void Construct(UIBehaviourScript*) {}

// The new-slot flag makes each method open its own virtual slot, so the order of rows in the table
// decides the slot order.
constexpr uint32_t kFirstSlot = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kPublicFirstSlot = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;

// Slot order as the framework's callers fix it.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Awake", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"OnEnable", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"Start", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"OnDisable", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"OnDestroy", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"IsActive", "System.Boolean", "", kPublicFirstSlot, DravikInstanceThunkFor<&UIBehaviourIsActive>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"OnBeforeTransformParentChanged", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"OnTransformParentChanged", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"OnCanvasGroupChanged", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"OnCanvasHierarchyChanged", "System.Void", "", kFirstSlot, DravikInstanceThunkFor<&Nothing>},
    {"IsDestroyed", "System.Boolean", "", kPublicFirstSlot, DravikInstanceThunkFor<&UIBehaviourIsDestroyed>},
};

const DravikClassDefinition kClasses[] = {
    {kUINamespace, "UIBehaviour", "VorlaEngine.MonoBehaviour", kDravikClassPublic | kDravikClassAbstract, sizeof(UIBehaviourScript), {},
     kMethods},
};

// The class is looked up on the first call and kept, since AsBehaviour needs it for each test.
DravikClass* BehaviourClass()
{
    static DravikClass* const klass = VorlaEngineScripts::ScriptClassOf<BehaviourScript>();
    return klass;
}
} // namespace

bool UIBehaviourIsActive(UIBehaviourScript* self)
{
    return IsActiveAndEnabled(&self->base.base);
}

// Comparing with null through the engine also detects an object whose managed part still exists
// after its engine side was destroyed.
bool UIBehaviourIsDestroyed(UIBehaviourScript* self)
{
    return VorlaEngineScripts::CompareBaseObjects(reinterpret_cast<ObjectScript*>(self), nullptr);
}

bool IsActive(UIBehaviourScript* behaviour)
{
    // The method is resolved once by name and argument count; the invoke then picks the override
    // from the object's class.
    static DravikMethod* const method = UIMethod("UIBehaviour", "IsActive", 0);
    return dravik_runtime_invoke_virtual_result<bool>(method, reinterpret_cast<DravikObject*>(behaviour), nullptr);
}

bool IsDestroyed(UIBehaviourScript* behaviour)
{
    static DravikMethod* const method = UIMethod("UIBehaviour", "IsDestroyed", 0);
    return dravik_runtime_invoke_virtual_result<bool>(method, reinterpret_cast<DravikObject*>(behaviour), nullptr);
}

bool IsActiveAndEnabled(BehaviourScript* behaviour)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Behaviour::get_isActiveAndEnabled()", behaviour);
}

// Gives null both for a null input and for an object of another class, so one null check covers
// both cases.
BehaviourScript* AsBehaviour(DravikObject* object)
{
    return reinterpret_cast<BehaviourScript*>(object != nullptr ? dravik_object_isinst(object, BehaviourClass()) : nullptr);
}

std::span<const DravikClassDefinition> GetUIBehaviourScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
