#pragma once
// The base of the audio components (sources, listeners): a behaviour with
// nothing of its own; the derived classes join and leave their managers.
// Main thread.

#include "Runtime/GameCode/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    VORLA_DECLARE_OBJECT(AudioBehaviour, Behaviour)
};

void RegisterClass_AudioBehaviour();
