#pragma once
// How the legacy networking reaches the states of an animation component to
// synchronise them. Registered by an animation module that offers it;
// GetIAnimationStateNetworkProvider (ModuleInterfaces.h) answers null while
// none is, and then animations synchronise nothing.

namespace Vorla { class Component; }

struct AnimationStateForNetwork
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};

class IAnimationStateNetworkProvider
{
public:
    virtual int GetNetworkAnimationStateCount(Vorla::Component& animation) = 0;
    // Copies `count` states out of the animation.
    virtual void GetNetworkAnimationState(Vorla::Component& animation, AnimationStateForNetwork* states, int count) = 0;
    virtual void SetNetworkAnimationState(Vorla::Component& animation, const AnimationStateForNetwork* states, int count) = 0;

protected:
    ~IAnimationStateNetworkProvider() {}
};
