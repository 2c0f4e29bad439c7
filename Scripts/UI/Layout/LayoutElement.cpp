/*
 * Defines the managed LayoutElement component and the layout interfaces that elements, controllers
 * and ignorers implement. The property getters read the stored fields directly. The setters,
 * lifecycle messages and managed SetDirty end in LayoutElementSetDirty, which marks the element's
 * rect for a rebuild only while the component is active. The tables at the end tie names, flags
 * and native functions together, and GetLayoutElementScriptClasses hands them out.
 */
#include "Scripts/UI/Layout/LayoutElement.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Starts the element with no opinion on any size, so adding the component changes no measurement
// until a value is set. m_IgnoreLayout is not written here.
void Construct(LayoutElementScript* self)
{
    self->m_MinWidth = self->m_MinHeight = -1.0f;
    self->m_PreferredWidth = self->m_PreferredHeight = -1.0f;
    self->m_FlexibleWidth = self->m_FlexibleHeight = -1.0f;
    // One above the 0 that LayoutGroup answers for its own priority.
    self->m_LayoutPriority = 1;
}

// One body for several messages. It is registered for both OnBeforeTransformParentChanged and
// OnTransformParentChanged, so a mark is attempted while the old parent is still in place and
// again under the new one.
void SetDirtyMessage(LayoutElementScript* self)
{
    LayoutElementSetDirty(self);
}

// ILayoutElement requires both calculate calls, but the sizes here are stored values, so there is
// nothing to work out before the getters are read.
void Nothing(LayoutElementScript*) {}

// The member pointer is a template argument, so each property becomes a separate function whose
// address a thunk can take. The return type is a plain auto, so the caller gets a copy of the
// field.
template<auto Field>
auto Get(LayoutElementScript* self)
{
    return self->*Field;
}

// The mark follows only when SetStruct answers true, so a setter that changes nothing costs no
// rebuild.
template<auto Field, class T>
void Set(LayoutElementScript* self, T value)
{
    if (SetStruct(self->*Field, value))
        LayoutElementSetDirty(self);
}

using L = LayoutElementScript;
// No new-slot flag here: these messages take over the virtual slots of the base class. The
// interface members below open slots of their own.
constexpr uint32_t kOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kInterfaceGetter = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kSetter = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodSpecialName;

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
constexpr char kRectTransformName[] = "VorlaEngine.RectTransform";
// The mark treats the object's transform as a RectTransform, which this requirement puts on the
// object.
const DravikAttributeDefinition kClassAttributes[] = {
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
};

// Each row pairs a managed field name with its native offset, so a field added to or moved in the
// struct must be changed here too. The six floats start at 28 and fill 24 bytes, which puts
// m_LayoutPriority at 52, as the header asserts.
const DravikFieldDefinition kFields[] = {
    {"m_IgnoreLayout", "System.Boolean", offsetof(L, m_IgnoreLayout), kDravikFieldPrivate, kStored},
    {"m_MinWidth", "System.Single", offsetof(L, m_MinWidth), kDravikFieldPrivate, kStored},
    {"m_MinHeight", "System.Single", offsetof(L, m_MinHeight), kDravikFieldPrivate, kStored},
    {"m_PreferredWidth", "System.Single", offsetof(L, m_PreferredWidth), kDravikFieldPrivate, kStored},
    {"m_PreferredHeight", "System.Single", offsetof(L, m_PreferredHeight), kDravikFieldPrivate, kStored},
    {"m_FlexibleWidth", "System.Single", offsetof(L, m_FlexibleWidth), kDravikFieldPrivate, kStored},
    {"m_FlexibleHeight", "System.Single", offsetof(L, m_FlexibleHeight), kDravikFieldPrivate, kStored},
    {"m_LayoutPriority", "System.Int32", offsetof(L, m_LayoutPriority), kDravikFieldPrivate, kStored},
};

// Expands to two table rows, a getter and a setter. Type is the C++ type the setter receives and
// must agree with the managed type string beside it.
#define VORLA_LAYOUT_PROPERTY(name, type, Type, field)                                                             \
    {"get_" name, type, "", kInterfaceGetter, DravikInstanceThunkFor<&Get<&L::field>>},                            \
    {                                                                                                              \
        "set_" name, "System.Void", type, kSetter, DravikInstanceThunkFor<&Set<&L::field, Type>>                   \
    }

// The three size kinds, the priority and the ignore flag are virtual, so a derived script can
// override them. LayoutGroupGatherChildren checks for that before it reads m_IgnoreLayout
// directly.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    VORLA_LAYOUT_PROPERTY("ignoreLayout", "System.Boolean", bool, m_IgnoreLayout),
    {"CalculateLayoutInputHorizontal", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"CalculateLayoutInputVertical", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    VORLA_LAYOUT_PROPERTY("minWidth", "System.Single", float, m_MinWidth),
    VORLA_LAYOUT_PROPERTY("minHeight", "System.Single", float, m_MinHeight),
    VORLA_LAYOUT_PROPERTY("preferredWidth", "System.Single", float, m_PreferredWidth),
    VORLA_LAYOUT_PROPERTY("preferredHeight", "System.Single", float, m_PreferredHeight),
    VORLA_LAYOUT_PROPERTY("flexibleWidth", "System.Single", float, m_FlexibleWidth),
    VORLA_LAYOUT_PROPERTY("flexibleHeight", "System.Single", float, m_FlexibleHeight),
    VORLA_LAYOUT_PROPERTY("layoutPriority", "System.Int32", int32_t, m_LayoutPriority),
    {"OnEnable", "System.Void", "", kOverride, DravikInstanceThunkFor<&SetDirtyMessage>},
    {"OnTransformParentChanged", "System.Void", "", kOverride, DravikInstanceThunkFor<&SetDirtyMessage>},
    {"OnDisable", "System.Void", "", kOverride, DravikInstanceThunkFor<&SetDirtyMessage>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kOverride, DravikInstanceThunkFor<&SetDirtyMessage>},
    {"OnBeforeTransformParentChanged", "System.Void", "", kOverride, DravikInstanceThunkFor<&SetDirtyMessage>},
    {"SetDirty", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&SetDirtyMessage>},
};
#undef VORLA_LAYOUT_PROPERTY

// The protocol's interfaces.
constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot;
constexpr uint32_t kAbstractGetter = kAbstract | kDravikMethodSpecialName;
// Interface rows carry no native function; the implementing class supplies each body under the
// same name and signature.
const DravikMethodDefinition kElementMethods[] = {
    {"CalculateLayoutInputHorizontal", "System.Void", "", kAbstract, nullptr},
    {"CalculateLayoutInputVertical", "System.Void", "", kAbstract, nullptr},
    {"get_minWidth", "System.Single", "", kAbstractGetter, nullptr},
    {"get_preferredWidth", "System.Single", "", kAbstractGetter, nullptr},
    {"get_flexibleWidth", "System.Single", "", kAbstractGetter, nullptr},
    {"get_minHeight", "System.Single", "", kAbstractGetter, nullptr},
    {"get_preferredHeight", "System.Single", "", kAbstractGetter, nullptr},
    {"get_flexibleHeight", "System.Single", "", kAbstractGetter, nullptr},
    {"get_layoutPriority", "System.Int32", "", kAbstractGetter, nullptr},
};
const DravikMethodDefinition kControllerMethods[] = {
    {"SetLayoutHorizontal", "System.Void", "", kAbstract, nullptr},
    {"SetLayoutVertical", "System.Void", "", kAbstract, nullptr},
};
const DravikMethodDefinition kIgnorerMethods[] = {
    {"get_ignoreLayout", "System.Boolean", "", kAbstractGetter, nullptr},
};
// Shared by ILayoutGroup and ILayoutSelfController, which add no methods and only tell apart the
// kinds of controller.
const char* const kControllerParent[] = {"VorlaEngine.UI.ILayoutController"};
const char* const kElementInterfaces[] = {"VorlaEngine.UI.ILayoutElement", "VorlaEngine.UI.ILayoutIgnorer"};
constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;

const DravikClassDefinition kClasses[] = {
    {kUINamespace, "ILayoutElement", nullptr, kInterface, 0, {}, kElementMethods},
    {kUINamespace, "ILayoutController", nullptr, kInterface, 0, {}, kControllerMethods},
    {kUINamespace, "ILayoutGroup", nullptr, kInterface, 0, {}, {}, {}, kControllerParent},
    {kUINamespace, "ILayoutSelfController", nullptr, kInterface, 0, {}, {}, {}, kControllerParent},
    {kUINamespace, "ILayoutIgnorer", nullptr, kInterface, 0, {}, kIgnorerMethods},
    {kUINamespace, "LayoutElement", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(LayoutElementScript), kFields, kMethods,
     kClassAttributes, kElementInterfaces},
};
} // namespace

// An inactive element takes no part in layout, so its change is dropped here; OnEnable marks again
// when the component comes back.
void LayoutElementSetDirty(LayoutElementScript* self)
{
    if (!IsActive(&self->base))
        return;
    MarkLayoutForRebuild(AsRectTransform(GetTransform(&self->base.base.base.base)));
}

std::span<const DravikClassDefinition> GetLayoutElementScriptClasses()
{
    // The table has static storage, so the span stays valid for the life of the program.
    return kClasses;
}
} // namespace UIScripts
