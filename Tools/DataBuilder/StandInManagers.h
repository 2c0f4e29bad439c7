#pragma once
// Global managers whose subsystems are not built yet, with their real class
// IDs so the files name the right types: they carry only the manager base.

#include "Runtime/BaseClasses/GameManager.h"

class InputManagerStandIn : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(InputManagerStandIn, GlobalGameManager)
};

class GraphicsSettingsStandIn : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(GraphicsSettingsStandIn, GlobalGameManager)
};

void RegisterStandInManagers();
