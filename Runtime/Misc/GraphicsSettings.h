#pragma once
// The graphics settings' place among the global managers (slot 6), so the
// player loads it with the settings before graphics start. It stores nothing
// yet: the shaders, tiers and sorting settings come with the rendering code.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeObject.h"

class GraphicsSettings : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(GraphicsSettings)
};

// Null before the global managers are loaded.
GraphicsSettings* GetGraphicsSettingsPtr();

void RegisterClass_GraphicsSettings();
