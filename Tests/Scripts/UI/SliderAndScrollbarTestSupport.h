#pragma once
// What the slider and scrollbar tests share: the control 100 by 20 under the
// widget canvas with a handle child, whose value events are collected.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"

#include <array>
#include <vector>

namespace UITests
{
// The values the controls' events carried, in order.
inline std::vector<float>& ValueEvents()
{
    static std::vector<float> values;
    return values;
}

inline void TakeValue(float value)
{
    ValueEvents().push_back(value);
}

// A VorlaAction<float> recording into ValueEvents().
inline DravikObject* ValueEventAction()
{
    static const DravikMethodDefinition kMethods[] = {
        {"TakeValue", "System.Void", "System.Single", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&TakeValue>},
    };
    static const DravikClassDefinition kClasses[] = {
        {"UITests", "ValueListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kMethods},
    };
    static const bool registered = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
    (void)registered;
    DravikClass* argument = dravik_class_from_type(dravik_type_from_name("System.Single", nullptr));
    DravikClass* actionClass = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                    std::array<DravikClass*, 1>{argument});
    return dravik_delegate_new(actionClass, nullptr, dravik_class_get_method_from_name(TestClass("ValueListener"), "TakeValue", 1));
}

template<class Script>
struct AxisControlTest : WidgetTest
{
    Script* control = nullptr;
    GameObject* handle = nullptr;
    std::vector<float>& values = ValueEvents();

    // The control of the UI class with its handle of that size delta.
    void MakeControl(const char* className, const char* name, VorlaEngineScripts::Vector2Script handleSize)
    {
        values.clear();
        control = reinterpret_cast<Script*>(this->NewWidget(className, name));
        ASSERT_NE(control, nullptr);
        UIScripts::RectSetSizeDelta(RectOf(ObjectOf(control)), {100, 20});
        handle = &NewUIObject("handle", &ObjectOf(control));
        UIScripts::RectSetSizeDelta(RectOf(*handle), handleSize);
        CallOn(control, "set_handleRect", {RectOf(*handle)});
        VorlaEngineScripts::AddVorlaEventListener(control->m_OnValueChanged, ValueEventAction());
    }
    // A screen point at x along the track from its centre (screen and world agree on an overlay canvas).
    VorlaEngineScripts::Vector2Script AlongTrack(float x)
    {
        const Vector3f point = this->ObjectOf(control).template QueryComponent<Transform>()->TransformPoint(Vector3f(x, 0, 0));
        return {point.x, point.y};
    }
};
} // namespace UITests
