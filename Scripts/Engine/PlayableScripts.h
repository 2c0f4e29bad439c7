#pragma once
// Script side of playables, curves and gradients: the handle value types and
// their typed wrappers, the binding record, the script-extensible asset and
// behaviour bases with the two entry points native code calls, and the
// curve and gradient classes that own one native record each (freed by
// their finalizers). Main thread, but the finalizers.

#include "Scripts/Engine/ObjectScripts.h"

#include <cstddef>
#include <cstdint>

namespace VorlaEngineScripts
{
struct PlayableHandleScript
{
    void* m_Handle;
    int32_t m_Version;
    static constexpr const char* kScriptClassName = "VorlaEngine.Playables.PlayableHandle";
};
static_assert(sizeof(PlayableHandleScript) == 16);

struct PlayableOutputHandleScript
{
    void* m_Handle;
    int32_t m_Version;
    static constexpr const char* kScriptClassName = "VorlaEngine.Playables.PlayableOutputHandle";
};

struct PlayableScript
{
    PlayableHandleScript m_Handle;
    static constexpr const char* kScriptClassName = "VorlaEngine.Playables.Playable";
};

struct PlayableGraphScript
{
    void* m_Handle;
    int32_t m_Version;
    static constexpr const char* kScriptClassName = "VorlaEngine.Playables.PlayableGraph";
};

// What a behaviour's frame calls receive: the node's share of the frame, as
// the director fills it.
struct FrameDataScript
{
    uint64_t m_FrameID;
    double m_DeltaTime;
    float m_Weight;
    float m_EffectiveWeight;
    double m_EffectiveParentDelay;
    float m_EffectiveParentSpeed;
    float m_EffectiveSpeed;
    // Bit 0 evaluated by hand, 1 a seek occurred, 2 looped, 3 held at the end.
    int32_t m_Flags;
    static constexpr const char* kScriptClassName = "VorlaEngine.Playables.FrameData";
};
static_assert(sizeof(FrameDataScript) == 48 && offsetof(FrameDataScript, m_Flags) == 40);

struct PlayableAssetScript
{
    ScriptableObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Playables.PlayableAsset";
};

// Both own their native record, whose address comes first.
struct AnimationCurveScript
{
    DravikObject header;
    void* m_Ptr;
    static constexpr const char* kScriptClassName = "VorlaEngine.AnimationCurve";
};
static_assert(offsetof(AnimationCurveScript, m_Ptr) == 16);

struct GradientScript
{
    DravikObject header;
    void* m_Ptr;
    static constexpr const char* kScriptClassName = "VorlaEngine.Gradient";
};
static_assert(offsetof(GradientScript, m_Ptr) == 16);

struct KeyframeScript
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
    static constexpr const char* kScriptClassName = "VorlaEngine.Keyframe";
};
static_assert(sizeof(KeyframeScript) == 16);

PlayableHandleScript PlayableHandleNull();
bool PlayableHandleEquals(PlayableHandleScript x, PlayableHandleScript y);
bool PlayableHandleIsValid(PlayableHandleScript handle);
DravikObject* PlayableHandleGetPlayableType(PlayableHandleScript handle);
// Whether the registered type is the very type of T (a subclass is not).
bool PlayableHandleIsPlayableOfType(PlayableHandleScript handle, DravikObject* type);
// The generic form: T is a script class with its kScriptClassName.
template<class T>
bool PlayableHandleIsPlayableOfType(PlayableHandleScript handle)
{
    return PlayableHandleIsPlayableOfType(handle, ScriptTypeOf<T>());
}
PlayableScript PlayableNull();
// Both raise an argument exception for a negative count and change nothing.
void PlayableHandleSetInputCount(PlayableHandleScript* handle, int32_t count);
void PlayableHandleSetOutputCount(PlayableHandleScript* handle, int32_t count);
// A new playable of the graph holding a new object of the behaviour type.
PlayableHandleScript PlayableGraphCreateScriptPlayable(PlayableGraphScript* graph, DravikObject* behaviourType);
void PlayableAssetInternalCreatePlayable(PlayableAssetScript* asset, PlayableGraphScript graph, DravikObject* owner, void* result);
void PlayableAssetInternalGetPlayableAssetDuration(PlayableAssetScript* asset, void* result);

AnimationCurveScript* NewAnimationCurve(DravikArray* keys);
GradientScript* NewGradient();

std::span<const DravikClassDefinition> GetPlayableScriptClasses();
} // namespace VorlaEngineScripts
