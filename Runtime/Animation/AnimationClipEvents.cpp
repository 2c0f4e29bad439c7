#include "Runtime/Animation/AnimationClip.h"

void AnimationClip::FireAnimationEvents(const AnimationClipEventInfo&, Vorla::Component&) const
{
}
