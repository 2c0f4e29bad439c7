/*
 * Forwards the layer's add and remove calls to the flare manager, for the camera on the same game
 * object.
 */
#include "Runtime/Camera/FlareLayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

FlareLayer::FlareLayer(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

FlareLayer::~FlareLayer()
{
}

// Only the behaviour's part is stored.
template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Without a game object or camera nothing is added. Adding again restarts the camera's
// visibilities at zero.
void FlareLayer::AddToManager()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr)
        GetFlareManager().AddCamera(*camera);
}

// The manager keys its arrays by raw camera pointer; removing a camera it does not hold does
// nothing.
void FlareLayer::RemoveFromManager()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr)
        GetFlareManager().RemoveCamera(*camera);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)
VORLA_IMPLEMENT_REGISTER_CLASS(FlareLayer, 124, "", kNoClassCallbacks)
