/*
 * Brings up the type system and the message handler once per process, so that tests can make
 * meshes through the class factory, and destroys those meshes again.
 */
#include "Tests/Runtime/Graphics/Mesh/MeshObjectEnvironment.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace meshtests
{
void EnsureMeshClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    // Set before the work, so a call made during the initialisation returns at once.
    s_Done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Classes are registered before the types are initialised, so that Mesh is among them.
    RegisterAllClasses();
    RegisterClass_Mesh();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
    MessageHandler::Get().ResolveCallbacks();
}

void DestroyMesh(Mesh* mesh)
{
    DestroySingleObject(mesh);
}
} // namespace meshtests
