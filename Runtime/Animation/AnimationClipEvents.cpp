/*
 * Finds the clip events that playback has just passed and calls the script methods they name.
 * FireAnimationEvents turns the step from previous to current time into one pass per loop;
 * FireEvent offers each event found to the game object's script components, and DeliverTo looks up
 * the method, fills its argument and invokes it. The event carries pointers to the state and clip
 * info only while it is being delivered. The search relies on the events being sorted by time.
 */
#include "Runtime/Animation/AnimationClipEvents.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/LazyScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <limits>

namespace
{
bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || scripting_class_is_subclass_of(klass, base));
}

// How many passes over the events an interval needs: one, or one per loop
// reached when a looping clip of some length is played past its end; 0
// means nothing fires.
int PassCount(float now, float length, bool loops)
{
    // For a length of 1 and a time of 2.5 this gives 3 passes, with offsets 0, 1 and 2. A negative
    // length can give less than one pass, and then nothing fires.
    if (now >= length && loops && length != 0.0f)
    {
        const float passes = std::floor(now / length) + 1.0f;
        if (passes < 1.0f)
            return 0;
        // Converting a float too large for int is undefined, hence the clamp.
        return passes < float(std::numeric_limits<int>::max()) ? static_cast<int>(passes) : std::numeric_limits<int>::max();
    }
    return 1;
}

// A backward window of a looping clip that ran across the loop start reaches
// below 0: the events of each loop before it lie one length further down.
// Without these passes the end of the previous loop would never fire.
int BackwardPassCount(float now, float length, bool loops, int passes)
{
    if (now >= 0.0f || !loops || !(length > 0.0f))
        return passes;
    // At -0.25 with a length of 1 this gives 2 passes: one for the current loop and one shifted
    // down by 1, where an event at 0.9 lies at -0.1.
    const float below = std::floor(-now / length) + 2.0f;
    return below < float(std::numeric_limits<int>::max()) ? static_cast<int>(below) : std::numeric_limits<int>::max();
}

// Chooses the argument of a method with one parameter; false when the
// parameter is none the events can fill.
bool AddEventArgument(ScriptingInvocation& invocation, ScriptingClassPtr parameter, const AnimationEvent& event)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (parameter == common.floatSingle)
    {
        invocation.AddFloat(event.floatArgument);
        return true;
    }
    if (parameter == common.int_32)
    {
        invocation.AddInt(event.intArgument);
        return true;
    }
    if (parameter == common.string)
    {
        invocation.AddString(event.textArgument.c_str());
        return true;
    }
    const AnimationScriptingClasses* animation = GetAnimationScriptingClassesPtr();
    if (animation != nullptr && animation->animationEvent != nullptr && parameter == animation->animationEvent)
    {
        ScriptingObjectPtr object = scripting_object_new(parameter);
        if (object == nullptr)
            return false;
        // The fields are written straight behind the object header, so AnimationEventMono must
        // match the layout of the script class.
        AnimationEventToMono(event, *reinterpret_cast<AnimationEventMono*>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize));
        invocation.AddObject(object);
        return true;
    }
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core != nullptr && IsSameOrSubclass(parameter, core->object))
    {
        Object* target = InstanceIDToObject(event.objectArgument.GetInstanceID());
        if (target == nullptr)
        {
            // A missing object is passed as null, and the method still runs.
            invocation.AddObject(nullptr);
            return true;
        }
        // A script component counts as its own script class, other objects as the class of their
        // native type.
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(target);
        ScriptingClassPtr klass = behaviour != nullptr ? behaviour->GetClass() : Scripting::TypeToScriptingType(target->GetType());
        // On a mismatch the argument is refused, which ends in the signature error; the method
        // never receives an object of the wrong class.
        if (IsSameOrSubclass(klass, parameter))
        {
            invocation.AddObject(Scripting::ScriptingWrapperFor(target));
            return true;
        }
    }
    // Enum parameters have no fixed class to compare with, so they are recognised by kind and take
    // the event's int.
    if (parameter != nullptr && scripting_class_is_enum(parameter))
    {
        invocation.AddEnum(event.intArgument);
        return true;
    }
    return false;
}

void LogSignatureError(const AnimationEvent& event, const MonoBehaviour& behaviour)
{
    ErrorStringObject(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters "
                             "and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                             event.methodName.c_str(), behaviour.GetScriptClassName().c_str())
                          .c_str(),
                      behaviour.GetInstanceID());
}

void DeliverTo(MonoBehaviour& behaviour, const AnimationEvent& event)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingClassPtr klass = behaviour.GetClass();
    if (instance == nullptr || klass == nullptr)
        return;
    // Looked up again every frame an event fires: the cached lookup.
    ScriptingMethodPtr method = Scripting::FindMethodCached(klass, event.methodName.c_str());
    // A component without the method is passed over silently, since each event is offered to all
    // script components of the game object.
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    const int parameters = scripting_method_get_argument_count(method);
    if (parameters > 1)
    {
        LogSignatureError(event, behaviour);
        return;
    }
    if (parameters == 1)
    {
        ScriptingClassPtr parameter = scripting_type_get_class_or_element_class(scripting_method_get_nth_argumenttype(method, 0));
        if (!AddEventArgument(invocation, parameter, event))
        {
            LogSignatureError(event, behaviour);
            return;
        }
    }
    // The method may not destroy objects immediately while it runs.
    const ExecutionRestrictions previous = SetExecutionRestrictions(kDisableImmediateDestruction);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // Puts back the earlier restrictions instead of clearing them, so a nested delivery does not
    // lift those of the outer one. Script exceptions come back through the out parameter, so this
    // line is reached after them too.
    SetExecutionRestrictions(previous);
    // A returned object may be a coroutine to run; after an exception there is no valid result to
    // hand on.
    if (result != nullptr && exception == nullptr)
        behaviour.HandleCoroutineReturnValue(method, result);
}
} // namespace

void AnimatorClipInfoToMono(const AnimatorClipInfo& info, AnimatorClipInfoMono& out)
{
    // An ID whose object cannot be found is passed on as 0.
    out.m_ClipInstanceID = InstanceIDToObject(info.m_ClipInstanceID) != nullptr ? info.m_ClipInstanceID : 0;
    out.m_Weight = info.m_Weight;
}

void AnimationEventToMono(const AnimationEvent& event, AnimationEventMono& out)
{
    out.m_EventTime = event.eventTime;
    out.m_MethodName = scripting_string_new(event.methodName.c_str());
    out.m_TextArgument = scripting_string_new(event.textArgument.c_str());
    out.m_ObjectArgument = Scripting::GetScriptingWrapperForInstanceID(event.objectArgument.GetInstanceID());
    out.m_FloatArgument = event.floatArgument;
    out.m_IntArgument = event.intArgument;
    out.m_MessageFlags = event.messageFlags;
    // The state wins when both are set: 1 for a state, 2 for clip info alone, 0 for neither.
    out.m_Source = event.stateSender != nullptr ? 1 : event.animatorClipInfo != nullptr ? 2 : 0;
    // No legacy animation state has a script object in this system.
    out.m_StateSender = nullptr;
    // Copied by value, because the event's pointer is cleared once delivery ends.
    out.m_StateInfo = event.animatorStateInfo != nullptr ? *event.animatorStateInfo : AnimatorStateInfo{};
    if (event.animatorClipInfo != nullptr)
        AnimatorClipInfoToMono(*event.animatorClipInfo, out.m_ClipInfo);
    else
        out.m_ClipInfo = AnimatorClipInfoMono{0, 0.0f};
}

// Returns false only when the game object is absent or inactive; true does not mean that a method
// was found or called.
bool FireEvent(AnimationEvent& event, Vorla::Component& component, AnimationState* state, const AnimatorStateInfo* stateInfo,
               const AnimatorClipInfo* clipInfo)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    // The count is read anew on each turn, since a called method may add or remove components.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&gameObject->GetComponentAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        // Set just before each delivery and cleared right after, so the stored event keeps no
        // pointers to the caller's data.
        event.stateSender = state;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
        DeliverTo(*behaviour, event);
        event.stateSender = nullptr;
        event.animatorStateInfo = nullptr;
        event.animatorClipInfo = nullptr;
    }
    return true;
}

void AnimationClip::FireAnimationEvents(const AnimationClipEventInfo& info, Vorla::Component& component)
{
    const float now = info.m_Time;
    const float before = info.m_PreviousTime;
    if (now == before || m_Events.empty())
        return;
    // A time that is not finite bounds no interval; its pass count would
    // not even be a number.
    if (!std::isfinite(now) || !std::isfinite(before))
        return;
    const float length = GetLength();
    const int passes = PassCount(now, length, IsLooping());
    const size_t count = m_Events.size();
    if (now > before)
    {
        // Time that moves forward while the speed is negative fires nothing; signbit counts -0.0
        // as negative too.
        if (std::signbit(info.m_Speed))
            return;
        for (int pass = 0; pass < passes; ++pass)
        {
            const float offset = float(pass) * length;
            // The last of several passes is the loop now playing. With a length of 1 and a time of
            // 2.3, an event at 0 would fall at 2.0 there; it is left out unless m_FireEvents is
            // set.
            const bool skipZero = passes >= 2 && pass == passes - 1 && !info.m_FireEvents;
            for (size_t i = 0; i < count; ++i)
            {
                AnimationEvent& event = m_Events[i];
                if (skipZero && event.eventTime == 0.0f)
                    continue;
                const float time = offset + event.eventTime;
                if (time > now)
                    break;
                // The window excludes its start and includes its end, so an event on the border of
                // two steps fires once. From 1.8 to 2.3 with a length of 1, an event at 0.1 fires
                // in the third pass, at 2.1.
                if (before < time)
                    FireEvent(event, component, nullptr, &info.m_StateInfo, &info.m_ClipInfo);
            }
        }
        return;
    }
    const int backwardPasses = BackwardPassCount(now, length, IsLooping(), passes);
    for (int pass = 0; pass < backwardPasses; ++pass)
    {
        const float offset = float(pass) * length;
        // Runs from the last event to the first, so events fire in the order in which backward
        // playback meets them.
        for (size_t i = count; i-- > 0;)
        {
            AnimationEvent& event = m_Events[i];
            const float time = event.eventTime - offset;
            // Here the window includes now and excludes before, again so that adjoining steps do
            // not share an event.
            if (now <= time && time < before)
                FireEvent(event, component, nullptr, &info.m_StateInfo, &info.m_ClipInfo);
            // Tested after firing, so an event exactly at now is still delivered; the ones left in
            // this pass are no later.
            if (time <= now)
                break;
        }
    }
}
