#pragma once
// Global managers whose subsystems are not built yet, with their real class
// ID so the files name the right type: they carry only the manager base.

#include "Runtime/BaseClasses/GameManager.h"

class GraphicsSettingsStandIn : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(GraphicsSettingsStandIn, GlobalGameManager)
};

void RegisterStandInManagers();
