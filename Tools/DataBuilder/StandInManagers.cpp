/*
 * Defines a global manager class with no data of its own and registers it under class ID 30.
 */
#include "Tools/DataBuilder/StandInManagers.h"

GraphicsSettingsStandIn::GraphicsSettingsStandIn(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

GraphicsSettingsStandIn::~GraphicsSettingsStandIn()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(GraphicsSettingsStandIn, 30, "", kNoClassCallbacks)

void RegisterStandInManagers()
{
    RegisterClass_GraphicsSettingsStandIn();
}
