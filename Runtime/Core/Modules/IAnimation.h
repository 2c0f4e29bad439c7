#pragma once
// The animation module interface, registered with SetIAnimation
// (ModuleInterfaces.h) by the animation module; GetIAnimation answers null
// while none is registered. Main thread.

class IAnimatedPropertyEvaluator;

class IAnimation
{
public:
    virtual ~IAnimation() {}

    // Destroys an evaluator this module made and nulls the reference.
    virtual void DeleteAnimatedProperties(IAnimatedPropertyEvaluator*& evaluator) = 0;
};
