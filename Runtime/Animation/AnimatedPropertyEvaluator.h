#pragma once
// A clip's float curves bound to float, double and bool fields of a script
// object by their dotted paths, written together at one time. Made and
// deleted by the animation module (IAnimation). Main thread.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Director/Core/AnimatedPropertyEvaluator.h"
#include "Runtime/Director/Core/PropertyAccessor.h"

class AnimatedPropertyEvaluator : public IAnimatedPropertyEvaluator
{
public:
    AnimatedPropertyEvaluator();

    // True when the curve's attribute names such a field of the object; the
    // evaluator then keeps a copy of the curve.
    bool BindCurveToScriptingObjectPtr(const AnimationClip::FloatCurve& curve, ScriptingObjectPtr object);
    void UpdateSync(float time, ScriptingObjectPtr object) override;
    size_t GetPropertyCount() const { return m_Properties.size(); }

private:
    struct AnimatedProperty
    {
        explicit AnimatedProperty(const PropertyAccessor& accessor, const AnimationCurve& source);
        void Update(float time, ScriptingObjectPtr object);

        PropertyScript property;
        AnimationCurve curve;
        AnimationCurve::Cache cache;
    };
    dynamic_array<AnimatedProperty> m_Properties;
};

// Every float curve of the clip that binds on the object; null for a null clip.
AnimatedPropertyEvaluator* BuildAnimatedProperties(const AnimationClip* clip, ScriptingObjectPtr object);
