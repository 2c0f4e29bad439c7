#pragma once
// The animation module's service (IAnimation), made process-wide by the
// module's start-up: other subsystems register their custom bindings with it,
// map bone paths to skeleton nodes and animate script fields from a clip.
// Main thread.

#include "Runtime/Core/Modules/IAnimation.h"

class Avatar;
namespace jorvel { namespace animation { struct AvatarConstant; } }

class JorvelAnimation : public IAnimation
{
public:
    bool PathHashesToIndices(Vorla::Component& animator, const uint32_t* pathHashes, size_t count, uint16_t* outIndices) override;
    void RegisterIAnimationBinding(const Vorla::Type* type, int number, IAnimationBinding* binding) override;
    const JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Vorla::Component& animator) override;
    IAnimatedPropertyEvaluator* BuildAnimatedProperties(AnimationClip* clip, ScriptingObjectPtr object) override;
    void DeleteAnimatedProperties(IAnimatedPropertyEvaluator*& evaluator) override;
};

// The skeleton step of PathHashesToIndices: each hash's node of the avatar
// constant's skeleton, written until the first hash that names none, which
// logs one error naming the avatar ("NULL" without one) and fails.
bool SkeletonPathHashesToIndices(const jorvel::animation::AvatarConstant* constant, const Avatar* avatar,
                                 const uint32_t* pathHashes, size_t count, uint16_t* outIndices);

// The module's start-up and clean-up, in the engine's module registry.
void RegisterModule_Animation();
void InitializeModule_Animation();
void CleanupModule_Animation();
