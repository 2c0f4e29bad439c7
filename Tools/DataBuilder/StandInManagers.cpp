#include "Tools/DataBuilder/StandInManagers.h"

InputManagerStandIn::InputManagerStandIn(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

InputManagerStandIn::~InputManagerStandIn()
{
}

GraphicsSettingsStandIn::GraphicsSettingsStandIn(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

GraphicsSettingsStandIn::~GraphicsSettingsStandIn()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(InputManagerStandIn, 13, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_CLASS(GraphicsSettingsStandIn, 30, "", kNoClassCallbacks)

void RegisterStandInManagers()
{
    RegisterClass_InputManagerStandIn();
    RegisterClass_GraphicsSettingsStandIn();
}
