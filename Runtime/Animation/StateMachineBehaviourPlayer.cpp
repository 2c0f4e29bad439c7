/*
 * Calls the script methods of the behaviours attached to a state or state machine. The two entry
 * points build the arguments for their kind of message and a key of path or ID plus layer;
 * FireBehaviour finds that key's range, follows the index table to the behaviours and invokes the
 * message's method on each usable one. It uses m_Sender without a null test, so IsSenderEnabled
 * has to hold before a message is fired.
 */
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"

#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The method slot of a single message bit, -1 for anything else.
int MethodSlotOfMessage(uint32_t message)
{
    // The slots from kSlotFirstAnimation on must follow the bit order: message 4 is bit 2 and
    // gives kSlotFirstAnimation + 2, while 3 has two bits set and gives -1.
    for (int bit = 0; bit < 7; ++bit)
        if (message == (1u << bit))
            return kSlotFirstAnimation + bit;
    return -1;
}

int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
} // namespace

bool StateMachineBehaviourPlayer::IsSenderEnabled() const
{
    return m_Sender != nullptr && m_Sender->IsInitialized();
}

bool StateMachineBehaviourPlayer::FireStateBehaviour(const AnimatorStateInfo& info, int layerIndex, uint32_t message) const
{
    // Passed by value: the call reads this copy.
    AnimatorStateInfo value = info;
    ScriptingArguments arguments;
    arguments.AddObject(Scripting::ScriptingWrapperFor(m_Animator));
    arguments.AddStruct(&value);
    arguments.AddInt(layerIndex);
    return FireBehaviour(StateKey{info.m_FullPath, layerIndex}, arguments, message, true);
}

bool StateMachineBehaviourPlayer::FireStateMachineBehaviour(uint32_t stateMachineID, int layerIndex, uint32_t message) const
{
    ScriptingArguments arguments;
    arguments.AddObject(Scripting::ScriptingWrapperFor(m_Animator));
    arguments.AddInt(static_cast<int>(stateMachineID));
    return FireBehaviour(StateKey{stateMachineID, layerIndex}, arguments, message, false);
}

bool StateMachineBehaviourPlayer::FireBehaviour(const StateKey& key, const ScriptingArguments& arguments, uint32_t message,
                                                bool stateMessage) const
{
    const dynamic_array<PPtr<MonoBehaviour>>& behaviours = m_Sender->GetStateMachineBehaviours();
    const StateMachineBehaviourVectorDescription& description = m_Sender->GetStateMachineBehaviourVectorDescription();
    auto found = description.m_StateMachineBehaviourRanges.find(key);
    if (found == description.m_StateMachineBehaviourRanges.end())
        return false;
    const StateRange range = found->second;
    // The controller's handle for the methods that take it; held here so
    // that it outlives every call.
    HPlayable controller = m_Playable != nullptr ? m_Playable->Handle() : HPlayable::Null();
    // State messages carry animator, state info and layer, so a fourth parameter is the
    // controller; state machine messages carry animator and ID, so there it is the third.
    const int controllerParameterCount = stateMessage ? 4 : 3;
    bool handled = false;
    // Subtracting the start avoids forming start + count, which could wrap. Start 4 with count 2
    // visits positions 4 and 5.
    for (uint32_t position = range.m_StartIndex; position - range.m_StartIndex < range.m_Count; ++position)
    {
        // A behaviour may have torn the controller down.
        if (!m_Sender->IsInitialized())
            break;
        // Positions only grow, so one past the table ends the walk, while a bad behaviour index
        // skips just that entry.
        if (position >= description.m_StateMachineBehaviourIndices.size())
            break;
        const uint32_t index = description.m_StateMachineBehaviourIndices[position];
        if (index >= behaviours.size())
            continue;
        MonoBehaviour* behaviour = behaviours[index];
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        const int slot = MethodSlotOfMessage(message);
        if (slot < 0)
        {
            // Logged once for each usable behaviour in the range, not once per message.
            WarningStringObject(Format("Unknow Message ID: %x", message).c_str(), InstanceIDOf(m_Animator));
            continue;
        }
        const MonoScriptCache* cache = behaviour->GetScriptCache();
        ScriptingMethodPtr method = cache != nullptr ? cache->GetMethod(slot) : nullptr;
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        // Each call gets its own copy, so a controller added for one method does not reach the
        // next.
        invocation.m_Arguments = arguments;
        if (scripting_method_get_argument_count(method) == controllerParameterCount)
            invocation.AddStruct(&controller);
        invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // One call without an exception is enough for true, and a throwing behaviour does not stop
        // the ones after it.
        handled = handled || exception == nullptr;
    }
    return handled;
}
