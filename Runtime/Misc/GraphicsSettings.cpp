/*
 * Registers the graphics settings class, serializes just what its base class does, and fetches the
 * instance from its manager slot with an unchecked cast, so only this class may occupy that slot.
 */
#include "Runtime/Misc/GraphicsSettings.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Serialize/TransferFunctions.h"

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

GraphicsSettings::~GraphicsSettings()
{
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)
VORLA_IMPLEMENT_REGISTER_CLASS(GraphicsSettings, 30, "", kNoClassCallbacks)

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetManagerPtrFromContext(kGraphicsSettings));
}
