#pragma once
// The object model with the mesh class registered, as the player starts it,
// and new meshes made through the class factory.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace meshtests
{
void EnsureMeshClasses();

inline Mesh* NewMesh(const char* name = "mesh")
{
    EnsureMeshClasses();
    Mesh* mesh = static_cast<Mesh*>(
        Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(name);
    return mesh;
}

void DestroyMesh(Mesh* mesh);
} // namespace meshtests
