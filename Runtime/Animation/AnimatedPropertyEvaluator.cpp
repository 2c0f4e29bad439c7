/*
 * Plays a clip's float curves onto the fields of a script object. BuildAnimatedProperties pairs
 * each curve that binds with an accessor, and UpdateSync then evaluates the pairs at one time and
 * writes the values. The object is passed again on each update and not kept here.
 */
#include "Runtime/Animation/AnimatedPropertyEvaluator.h"

#include "Runtime/Allocator/MemoryMacros.h"

AnimatedPropertyEvaluator::AnimatedProperty::AnimatedProperty(const PropertyAccessor& accessor, const AnimationCurve& source)
    : property(accessor), curve(source)
{
    cache.Invalidate();
}

void AnimatedPropertyEvaluator::AnimatedProperty::Update(float time, ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    // A single key is a constant, so evaluation and the cache are skipped.
    const float value = curve.GetKeyCount() == 1 ? curve.GetKey(0).value : curve.Evaluate(time, &cache);
    property.SetValue(object, value);
}

AnimatedPropertyEvaluator::AnimatedPropertyEvaluator() : m_Properties(kMemAnimation)
{
}

bool AnimatedPropertyEvaluator::BindCurveToScriptingObjectPtr(const AnimationClip::FloatCurve& curve, ScriptingObjectPtr object)
{
    PropertyAccessor accessor;
    if (!PropertyAccessor::CanBindFloatValue(curve.attribute.c_str(), object, accessor))
        return false;
    m_Properties.emplace_back(accessor, curve.curve);
    return true;
}

void AnimatedPropertyEvaluator::UpdateSync(float time, ScriptingObjectPtr object)
{
    for (AnimatedProperty& property : m_Properties)
        property.Update(time, object);
}

AnimatedPropertyEvaluator* BuildAnimatedProperties(const AnimationClip* clip, ScriptingObjectPtr object)
{
    if (clip == nullptr)
        return nullptr;
    AnimatedPropertyEvaluator* evaluator = VORLA_NEW(AnimatedPropertyEvaluator, kMemAnimation)();
    // The result is ignored: curves that do not bind are skipped, and an evaluator without
    // properties is still returned.
    for (const AnimationClip::FloatCurve& curve : clip->GetFloatCurves())
        evaluator->BindCurveToScriptingObjectPtr(curve, object);
    return evaluator;
}
