/*
 * Turns the director's callbacks into script method calls. Each Invoke function picks one
 * looked-up method and passes it to the shared Call, which builds the argument list and runs it.
 * Which arguments a script method receives depends on the callback: the handle comes first, then
 * the frame record for per-frame calls, then the output object for frame processing.
 */
#include "Runtime/Director/Core/PlayableMethods.h"

#include "Runtime/Director/Core/FrameData.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The script-side handle: node pointer, then version.
struct ScriptPlayableHandle
{
    void* node;
    // Signed on the script side; the cast keeps the bits, so version 4294967295 arrives as -1.
    int32_t version;
};

// data may be null for callbacks without a frame record, and the argument is then left out rather
// than sent empty. Arguments are added in the order of the script method's parameters.
void Call(ScriptingMethodPtr method, ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData* data,
          ScriptingObjectPtr output = nullptr, bool withOutput = false)
{
    if (method == nullptr || object == SCRIPTING_NULL)
        return;
    ScriptPlayableHandle scriptHandle{handle.node, (int32_t)handle.version};
    // The invocation is given the address of this local copy, which lives until Invoke returns.
    ScriptingFrameData dataCopy = data != nullptr ? *data : ScriptingFrameData{};
    ScriptingInvocation invocation(object, method);
    invocation.AddStruct(&scriptHandle);
    if (data != nullptr)
        invocation.AddStruct(&dataCopy);
    // withOutput is separate from output because a null output must still fill its parameter.
    if (withOutput)
        invocation.AddObject(output);
    invocation.logException = true;
    ScriptingExceptionPtr exception = nullptr;
    // The exception stays in this local and is not passed on, so a throwing script does not stop
    // the caller.
    invocation.Invoke(&exception);
}
}

// A new method slot must be added to this test too, or a class that overrides only that method
// would count as having none.
bool PlayableMethods::IsEmpty() const
{
    return prepareData == nullptr && prepareFrame == nullptr && processFrame == nullptr && onPlayableDestroy == nullptr &&
           onPlayableCreate == nullptr && onBehaviourDelay == nullptr && onBehaviourPlay == nullptr &&
           onBehaviourPause == nullptr && onGraphStart == nullptr && onGraphStop == nullptr;
}

void PlayableMethods::InvokePrepareData(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const
{
    Call(prepareData, object, handle, &data);
}
void PlayableMethods::InvokePrepareFrame(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const
{
    Call(prepareFrame, object, handle, &data);
}
void PlayableMethods::InvokeBehaviourDelay(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const
{
    Call(onBehaviourDelay, object, handle, &data);
}
void PlayableMethods::InvokeBehaviourPlay(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const
{
    Call(onBehaviourPlay, object, handle, &data);
}
void PlayableMethods::InvokeBehaviourPause(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const
{
    Call(onBehaviourPause, object, handle, &data);
}
void PlayableMethods::InvokeProcessFrame(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data,
                                         const FrameData& frame) const
{
    // Only outputData is taken from the native frame; the rest of what the script sees comes from
    // data.
    Call(processFrame, object, handle, &data, frame.outputData, true);
}
void PlayableMethods::InvokePlayableDestroy(ScriptingObjectPtr object, HPlayable handle) const
{
    Call(onPlayableDestroy, object, handle, nullptr);
}
void PlayableMethods::InvokeOnGraphStart(ScriptingObjectPtr object, HPlayable handle) const
{
    Call(onGraphStart, object, handle, nullptr);
}
void PlayableMethods::InvokeOnGraphStop(ScriptingObjectPtr object, HPlayable handle) const
{
    Call(onGraphStop, object, handle, nullptr);
}
