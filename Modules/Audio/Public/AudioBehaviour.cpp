#include "Modules/Audio/Public/AudioBehaviour.h"

#include "Runtime/BaseClasses/ObjectDefines.h"

AudioBehaviour::AudioBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

AudioBehaviour::~AudioBehaviour() = default;

VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(AudioBehaviour, 180, "", kNoClassCallbacks)
