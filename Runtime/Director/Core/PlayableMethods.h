#pragma once
// The script methods a playable-behaviour class overrides, looked up once per
// class, and the frame record handed to them. Main thread.

#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

struct FrameData;

struct ScriptingFrameData
{
    enum Flags : int32_t
    {
        kEvaluate = 1 << 0,
        kSeekOccurred = 1 << 1,
        kLooped = 1 << 2,
        kHeld = 1 << 3,
    };

    uint64_t frameID;
    double deltaTime;
    float weight;
    float effectiveWeight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    float effectiveSpeed;
    int32_t flags;
};

struct PlayableMethods
{
    enum { kMethodCount = 10 };

    ScriptingMethodPtr prepareData = nullptr;
    ScriptingMethodPtr prepareFrame = nullptr;
    ScriptingMethodPtr processFrame = nullptr;
    ScriptingMethodPtr onPlayableDestroy = nullptr;
    // Counts as a method of the class, never called.
    ScriptingMethodPtr onPlayableCreate = nullptr;
    ScriptingMethodPtr onBehaviourDelay = nullptr;
    ScriptingMethodPtr onBehaviourPlay = nullptr;
    ScriptingMethodPtr onBehaviourPause = nullptr;
    ScriptingMethodPtr onGraphStart = nullptr;
    ScriptingMethodPtr onGraphStop = nullptr;

    bool IsEmpty() const;

    // Each does nothing for an absent method; a thrown exception is logged.
    void InvokePrepareData(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const;
    void InvokePrepareFrame(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const;
    void InvokeBehaviourDelay(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const;
    void InvokeBehaviourPlay(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const;
    void InvokeBehaviourPause(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data) const;
    void InvokeProcessFrame(ScriptingObjectPtr object, HPlayable handle, const ScriptingFrameData& data,
                            const FrameData& frame) const;
    void InvokePlayableDestroy(ScriptingObjectPtr object, HPlayable handle) const;
    void InvokeOnGraphStart(ScriptingObjectPtr object, HPlayable handle) const;
    void InvokeOnGraphStop(ScriptingObjectPtr object, HPlayable handle) const;
};
