#pragma once
// The animation module interface, registered with SetIAnimation
// (ModuleInterfaces.h) by the animation module; GetIAnimation answers null
// while none is registered. Main thread.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>

class AnimationClip;
class IAnimatedPropertyEvaluator;
class IAnimationBinding;
struct JobFence;
namespace Vorla { class Component; class Type; }

class IAnimation
{
public:
    // The skeleton node of each path hash of an animator with an optimized
    // hierarchy; false (one error logged) when a hash names no node.
    virtual bool PathHashesToIndices(Vorla::Component& animator, const uint32_t* pathHashes, size_t count,
                                     uint16_t* outIndices) = 0;
    // Custom bindings are numbered below kAnimationBindingTableSize
    // (IAnimationBinding.h); the module does not own them.
    virtual void RegisterIAnimationBinding(const Vorla::Type* type, int number, IAnimationBinding* binding) = 0;
    // Guards the animator's global-space skeleton pose.
    virtual const JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Vorla::Component& animator) = 0;
    // A new evaluator of the clip's float curves on the object's fields; null
    // for a null clip.
    virtual IAnimatedPropertyEvaluator* BuildAnimatedProperties(AnimationClip* clip, ScriptingObjectPtr object) = 0;
    // Destroys an evaluator this module made and nulls the reference.
    virtual void DeleteAnimatedProperties(IAnimatedPropertyEvaluator*& evaluator) = 0;

    virtual ~IAnimation() {}
};
