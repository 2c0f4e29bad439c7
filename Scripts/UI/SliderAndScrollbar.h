#pragma once
// What a slider and a scrollbar share: a selectable holding one value along
// one axis of its rect, dragged without a threshold, stepped by the move keys
// along its axis when no selectable lies that way, and turned together with
// its rect layout. `Ops` names the control's script struct (`Control`) and
// its own parts: `Axis`, `Reversed`, `Value`, `Step`, `Set` (raising the
// value event) and `SetDirectionProperty`. Main thread.

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/UI/Events/EventData.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Navigation.h"
#include "Scripts/UI/Selectable.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <array>
#include <cstddef>

namespace UIScripts
{
template<class Ops>
struct AxisValueControl
{
    using Control = typename Ops::Control;

    static VorlaEngineScripts::TransformScript* OwnTransform(Control* self) { return GetTransform(&self->base.base.base.base.base); }

    // The Selectable's own body of a member the control overrides.
    static DravikObject* CallSelectableBody(const char* name, Control* self, void* argument)
    {
        DravikMethod* method = dravik_class_get_method_from_name(UIClass("Selectable"), name, argument != nullptr ? 1 : 0);
        void* arguments[] = {argument};
        return dravik_runtime_invoke(method, reinterpret_cast<DravikObject*>(self), argument != nullptr ? arguments : nullptr, nullptr);
    }

    static bool MayDrag(Control* self, PointerEventDataScript* eventData)
    {
        return IsActive(&self->base.base) && SelectableIsInteractable(&self->base) && eventData->button == kInputButtonLeft;
    }

    static void OnInitializePotentialDrag(Control*, PointerEventDataScript* eventData) { eventData->useDragThreshold = false; }

    // With the rect layout included, a change of axis swaps the rect's axes
    // and a change of reversal mirrors it along the new axis.
    static void SetDirection(Control* self, int32_t direction, bool includeRectLayouts)
    {
        const int32_t oldAxis = Ops::Axis(self);
        const bool oldReverse = Ops::Reversed(self);
        Ops::SetDirectionProperty(self, direction);
        if (!includeRectLayouts)
            return;
        VorlaEngineScripts::RectTransformScript* rect = AsRectTransform(OwnTransform(self));
        if (Ops::Axis(self) != oldAxis)
            RectTransformUtilityFlipLayoutAxes(rect, true, true);
        if (Ops::Reversed(self) != oldReverse)
            RectTransformUtilityFlipLayoutOnAxis(rect, Ops::Axis(self), true, true);
    }

    // Automatic navigation finds nothing along the control's own axis, which
    // leaves those keys to the value.
    template<int32_t Axis>
    static SelectableScript* FindOn(Control* self, const char* name)
    {
        if (self->base.m_Navigation.m_Mode == kNavigationAutomatic && Ops::Axis(self) == Axis)
            return nullptr;
        return reinterpret_cast<SelectableScript*>(CallSelectableBody(name, self, nullptr));
    }
    static SelectableScript* FindOnLeft(Control* self) { return FindOn<0>(self, "FindSelectableOnLeft"); }
    static SelectableScript* FindOnRight(Control* self) { return FindOn<0>(self, "FindSelectableOnRight"); }
    static SelectableScript* FindOnUp(Control* self) { return FindOn<1>(self, "FindSelectableOnUp"); }
    static SelectableScript* FindOnDown(Control* self) { return FindOn<1>(self, "FindSelectableOnDown"); }

    // A move along the axis with nothing to select that way steps the value
    // (left and down lower it, right and up raise it; reversed the other
    // way); any other move navigates.
    static void OnMove(Control* self, AxisEventDataScript* eventData)
    {
        if (!IsActive(&self->base.base) || !SelectableIsInteractable(&self->base))
        {
            CallSelectableBody("OnMove", self, eventData);
            return;
        }
        const int32_t axis = Ops::Axis(self);
        bool handled = false;
        float raise = 1.0f;
        switch (eventData->moveDir)
        {
            case kMoveLeft:
                handled = axis == 0 && SelectableFindSelectableOnLeft(&self->base) == nullptr;
                raise = -1.0f;
                break;
            case kMoveRight: handled = axis == 0 && SelectableFindSelectableOnRight(&self->base) == nullptr; break;
            case kMoveUp: handled = axis == 1 && SelectableFindSelectableOnUp(&self->base) == nullptr; break;
            case kMoveDown:
                handled = axis == 1 && SelectableFindSelectableOnDown(&self->base) == nullptr;
                raise = -1.0f;
                break;
            default: return;
        }
        if (!handled)
        {
            CallSelectableBody("OnMove", self, eventData);
            return;
        }
        const float step = Ops::Reversed(self) ? -raise * Ops::Step(self) : raise * Ops::Step(self);
        Ops::Set(self, Ops::Value(self) + step);
    }

    // The canvas-element members neither control uses.
    static void Nothing(Control*) {}
    static void RebuildNothing(Control*, int32_t) {}
    static bool IsDestroyed(Control* self) { return UIBehaviourIsDestroyed(&self->base.base); }

    // The method-table rows of the members above; `setDirectionParameters`
    // names SetDirection's parameters with the control's own direction enum.
    static constexpr std::array<DravikMethodDefinition, 12> Methods(const char* setDirectionParameters)
    {
        constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
        constexpr uint32_t kFinalInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
        constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
        constexpr const char* kPointer = "VorlaEngine.UI.PointerEventData";
        constexpr const char* kSelectable = "VorlaEngine.UI.Selectable";
        return {{
            {"SetDirection", "System.Void", setDirectionParameters, kDravikMethodPublic, DravikInstanceThunkFor<&SetDirection>},
            {"OnInitializePotentialDrag", "System.Void", kPointer, kInterfaceMember, DravikInstanceThunkFor<&OnInitializePotentialDrag>},
            {"OnMove", "System.Void", "VorlaEngine.UI.AxisEventData", kPublicOverride, DravikInstanceThunkFor<&OnMove>},
            {"FindSelectableOnLeft", kSelectable, "", kPublicOverride, DravikInstanceThunkFor<&FindOnLeft>},
            {"FindSelectableOnRight", kSelectable, "", kPublicOverride, DravikInstanceThunkFor<&FindOnRight>},
            {"FindSelectableOnUp", kSelectable, "", kPublicOverride, DravikInstanceThunkFor<&FindOnUp>},
            {"FindSelectableOnDown", kSelectable, "", kPublicOverride, DravikInstanceThunkFor<&FindOnDown>},
            {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&RebuildNothing>},
            {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
            {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
            {"get_transform", "VorlaEngine.Transform", "", kFinalInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&OwnTransform>},
            {"IsDestroyed", "System.Boolean", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&IsDestroyed>},
        }};
    }
};

// One method table of a control's own rows and the shared ones.
template<size_t Own, size_t Shared>
constexpr std::array<DravikMethodDefinition, Own + Shared> JoinMethods(const std::array<DravikMethodDefinition, Own>& own,
                                                                       const std::array<DravikMethodDefinition, Shared>& shared)
{
    std::array<DravikMethodDefinition, Own + Shared> all{};
    for (size_t i = 0; i < Own; ++i)
        all[i] = own[i];
    for (size_t i = 0; i < Shared; ++i)
        all[Own + i] = shared[i];
    return all;
}
} // namespace UIScripts
