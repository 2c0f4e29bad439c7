// The managed types the animation playables report and accept. The
// state-machine mixer answers as the mixer, the base and the pose playable
// as a plain playable.

#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

// The member pointer picks one field of the module's class table, so the GetType overrides share
// this single null test and report null together until the table exists.
ScriptingClassPtr GetAnimationManagedClass(ScriptingClassPtr AnimationScriptingClasses::*klass)
{
    // Looked up on each call rather than cached, so a table that appears later is picked up.
    const AnimationScriptingClasses* classes = GetAnimationScriptingClassesPtr();
    return classes != nullptr ? classes->*klass : nullptr;
}

ScriptingClassPtr AnimationClipPlayable::GetType() const
{
    return GetAnimationManagedClass(&AnimationScriptingClasses::animationClipPlayable);
}

bool AnimationClipPlayable::DerivesFrom(ScriptingClassPtr klass) const
{
    // The exact class is compared first; the base then forwards to Playable, which decides for the
    // more general types. The mixer, layer mixer and controller overrides below take the same two
    // steps.
    return klass == GetType() || AnimationPlayable::DerivesFrom(klass);
}

ScriptingClassPtr AnimationMixerPlayable::GetType() const
{
    return GetAnimationManagedClass(&AnimationScriptingClasses::animationMixerPlayable);
}

bool AnimationMixerPlayable::DerivesFrom(ScriptingClassPtr klass) const
{
    // GetType is virtual, so a subclass that overrides it alone also changes the class compared
    // here.
    return klass == GetType() || AnimationPlayable::DerivesFrom(klass);
}

ScriptingClassPtr AnimationLayerMixerPlayable::GetType() const
{
    return GetAnimationManagedClass(&AnimationScriptingClasses::animationLayerMixerPlayable);
}

bool AnimationLayerMixerPlayable::DerivesFrom(ScriptingClassPtr klass) const
{
    return klass == GetType() || AnimationPlayable::DerivesFrom(klass);
}

ScriptingClassPtr AnimatorControllerPlayable::GetType() const
{
    return GetAnimationManagedClass(&AnimationScriptingClasses::animatorControllerPlayable);
}

bool AnimatorControllerPlayable::DerivesFrom(ScriptingClassPtr klass) const
{
    return klass == GetType() || AnimationPlayable::DerivesFrom(klass);
}
