/*
 * Turns instance IDs into pointers through one shared lookup, which the typed helpers narrow by
 * comparing the object's type, or its class name for terrains, before they answer. ID 0, an ID
 * that finds no object and a type that does not match each end in null, so callers have a single
 * case to test.
 */
#include "Runtime/GI/GIObjectLookup.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/Modules/IApplication.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

#include <cstring>

namespace
{
template<class T>
T* ObjectOfExactType(int instanceID)
{
    Object* object = GetObjectFromInstanceId(instanceID);
    return object != nullptr && object->GetType() == TypeOf<T>() ? static_cast<T*>(object) : nullptr;
}
} // namespace

Object* GetObjectFromInstanceId(int instanceID)
{
    // ID 0 means "no object" and is answered without a lookup.
    return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
}

MeshRenderer* GetRendererFromInstanceId(int instanceID)
{
    return ObjectOfExactType<MeshRenderer>(instanceID);
}

Object* GetTerrainFromInstanceId(int instanceID)
{
    Object* object = GetObjectFromInstanceId(instanceID);
    return object != nullptr && std::strcmp(object->GetType()->GetName(), "Terrain") == 0 ? object : nullptr;
}

Light* GetLightFromInstanceId(int instanceID)
{
    return ObjectOfExactType<Light>(instanceID);
}

void Repaint()
{
    if (IApplication* application = GetIApplication())
        application->Repaint();
}
