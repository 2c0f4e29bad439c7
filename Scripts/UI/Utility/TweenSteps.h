#pragma once
// The steps every tween family runs. The UI framework's tweens and the
// rich-text package's have records of the same fields under script classes
// of their own; a Family names its ColorTween, FloatTween and TweenRunner
// records, finds its classes by name (Class) and words its warning for a
// runner without a host (kNoHostWarning). Main thread.

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace UIScripts::TweenSteps
{
enum : int32_t
{
    kColorTweenRGB = 1,
    kColorTweenAlpha = 2,
};

inline float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Reports the colour at the fraction (clamped to 0..1), the channels the
// mode leaves out kept at the start colour; nothing without a target event.
template<class ColorTween>
void ColorTweenValue(const ColorTween& tween, float percentage)
{
    if (tween.m_Target == nullptr)
        return;
    const float t = Clamp01(percentage);
    const VorlaEngineScripts::ColorScript& a = tween.m_StartColor;
    const VorlaEngineScripts::ColorScript& b = tween.m_TargetColor;
    VorlaEngineScripts::ColorScript c{Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
    if (tween.m_TweenMode == kColorTweenRGB)
        c.a = a.a;
    else if (tween.m_TweenMode == kColorTweenAlpha)
        c.r = a.r, c.g = a.g, c.b = a.b;
    void* arguments[] = {&c};
    VorlaEngineScripts::InvokeVorlaEvent(tween.m_Target, arguments);
}

template<class FloatTween>
void FloatTweenValue(const FloatTween& tween, float percentage)
{
    if (tween.m_Target == nullptr)
        return;
    float value = Lerp(tween.m_StartValue, tween.m_TargetValue, Clamp01(percentage));
    void* arguments[] = {&value};
    VorlaEngineScripts::InvokeVorlaEvent(tween.m_Target, arguments);
}

// Adds the listener, making the target event of the class named first.
template<class Family, class Tween>
void AddOnChangedCallback(Tween& tween, const char* callbackClass, DravikObject* action)
{
    if (tween.m_Target == nullptr)
    {
        auto* event = reinterpret_cast<VorlaEngineScripts::VorlaEventScript*>(dravik_object_new(Family::Class(callbackClass)));
        VorlaEngineScripts::ConstructVorlaEvent(event);
        tween.m_Target = event;
    }
    VorlaEngineScripts::AddVorlaEventListener(tween.m_Target, action);
}

// The coroutine of one tween: a boxed copy of the record, the time so far and
// its step (0 before the first, 1 running, 2 done).
struct TweenCoroutineScript
{
    DravikObject header;
    DravikObject* tween;
    float elapsed;
    int32_t state;
};

struct TweenInfo
{
    bool validTarget;
    float duration;
    bool ignoreTimeScale;
};

template<class Family>
DravikMethod* TweenValueMethod(const char* name, int parameters)
{
    return dravik_class_get_method_from_name(Family::Class("ITweenValue"), name, parameters);
}

// A script's own tween record is reached through the family's interface,
// never read as one of the family's two records.
template<class Family>
TweenInfo ReadInfo(DravikObject* boxed)
{
    using ColorTween = typename Family::ColorTween;
    using FloatTween = typename Family::FloatTween;
    DravikClass* klass = dravik_object_get_class(boxed);
    if (klass == VorlaEngineScripts::ScriptClassOf<ColorTween>())
    {
        const auto* tween = static_cast<ColorTween*>(dravik_object_unbox(boxed));
        return {tween->m_Target != nullptr, tween->m_Duration, tween->m_IgnoreTimeScale};
    }
    if (klass == VorlaEngineScripts::ScriptClassOf<FloatTween>())
    {
        const auto* tween = static_cast<FloatTween*>(dravik_object_unbox(boxed));
        return {tween->m_Target != nullptr, tween->m_Duration, tween->m_IgnoreTimeScale};
    }
    static DravikMethod* const validTarget = TweenValueMethod<Family>("ValidTarget", 0);
    static DravikMethod* const duration = TweenValueMethod<Family>("get_duration", 0);
    static DravikMethod* const ignoreTimeScale = TweenValueMethod<Family>("get_ignoreTimeScale", 0);
    DravikObject* boxedDuration = CallVirtual(duration, boxed);
    return {UnboxBool(CallVirtual(validTarget, boxed)),
            boxedDuration != nullptr ? *static_cast<float*>(dravik_object_unbox(boxedDuration)) : 0.0f,
            UnboxBool(CallVirtual(ignoreTimeScale, boxed))};
}

template<class Family>
void Report(DravikObject* boxed, float percentage)
{
    using ColorTween = typename Family::ColorTween;
    using FloatTween = typename Family::FloatTween;
    DravikClass* klass = dravik_object_get_class(boxed);
    if (klass == VorlaEngineScripts::ScriptClassOf<ColorTween>())
        ColorTweenValue(*static_cast<ColorTween*>(dravik_object_unbox(boxed)), percentage);
    else if (klass == VorlaEngineScripts::ScriptClassOf<FloatTween>())
        FloatTweenValue(*static_cast<FloatTween*>(dravik_object_unbox(boxed)), percentage);
    else
    {
        static DravikMethod* const tweenValue = TweenValueMethod<Family>("TweenValue", 1);
        void* arguments[] = {&percentage};
        CallVirtual(tweenValue, boxed, arguments);
    }
}

// One step per frame: the first already counts one frame's time, so the
// values run dt/d, 2dt/d, ... and the last is always exactly the target.
template<class Family>
bool CoroutineMoveNext(TweenCoroutineScript* self)
{
    if (self->state == 2)
        return false;
    DravikObject* boxed = self->tween;
    const TweenInfo info = ReadInfo<Family>(boxed);
    if (self->state == 0)
    {
        if (!info.validTarget)
        {
            self->state = 2;
            return false;
        }
        self->elapsed = 0.0f;
        self->state = 1;
    }
    if (self->elapsed < info.duration)
    {
        self->elapsed += info.ignoreTimeScale ? VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledDeltaTime()")
                                              : VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_deltaTime()");
        Report<Family>(boxed, Clamp01(self->elapsed / info.duration));
        return true;
    }
    Report<Family>(boxed, 1.0f);
    self->state = 2;
    return false;
}

inline DravikObject* CoroutineCurrent(TweenCoroutineScript*)
{
    return nullptr;   // null: the next frame
}

inline void CoroutineReset(TweenCoroutineScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("A tween cannot be reset."));
}

// The family's coroutine over the boxed record, not started.
template<class Family>
DravikObject* NewCoroutine(DravikObject* boxed)
{
    auto* coroutine = reinterpret_cast<TweenCoroutineScript*>(dravik_object_new(Family::Class("TweenCoroutine")));
    coroutine->tween = boxed;
    return &coroutine->header;
}

// Stops the runner's coroutine on its host, which must be there.
template<class Runner>
void StopOnHost(Runner* runner)
{
    if (runner->m_Tween == nullptr)
        return;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)",
                        runner->m_CoroutineContainer, runner->m_Tween);
    runner->m_Tween = nullptr;
}

// Without a host: the warning and nothing else. The running tween stops
// where it is (no final value); on an inactive host the new one jumps to its
// end value, else it runs as a coroutine of the host.
template<class Family>
void StartBoxed(typename Family::TweenRunner* runner, DravikObject* boxed)
{
    using namespace VorlaEngineScripts;
    if (CompareBaseObjects(reinterpret_cast<ObjectScript*>(runner->m_CoroutineContainer), nullptr))
    {
        DebugLogText(kScriptLogWarning, Family::kNoHostWarning);
        return;
    }
    StopOnHost(runner);
    GameObjectScript* gameObject = GetGameObject(reinterpret_cast<ComponentScript*>(runner->m_CoroutineContainer));
    if (!GetActiveInHierarchy(gameObject))
    {
        Report<Family>(boxed, 1.0f);
        return;
    }
    runner->m_Tween = NewCoroutine<Family>(boxed);
    StartCoroutine(runner->m_CoroutineContainer, runner->m_Tween);
}

// TweenRunner<T> of the family, T the record class given.
template<class Family>
typename Family::TweenRunner* NewRunner(DravikClass* tweenClass)
{
    DravikClass* klass = dravik_class_inflate(Family::Class("TweenRunner`1"), std::array<DravikClass*, 1>{tweenClass});
    return reinterpret_cast<typename Family::TweenRunner*>(dravik_object_new(klass));
}
} // namespace UIScripts::TweenSteps
