#pragma once
// Marks the camera of its game object as drawing lens flares: while added
// (enabled and active) the camera has visibilities in the flare manager.

#include "Runtime/GameCode/Behaviour.h"

class FlareLayer : public Behaviour
{
    VORLA_DECLARE_OBJECT(FlareLayer, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(FlareLayer)
public:
    void AddToManager() override;
    void RemoveFromManager() override;
};

void RegisterClass_FlareLayer();
