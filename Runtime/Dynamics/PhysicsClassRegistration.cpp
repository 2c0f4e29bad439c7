// The player registers the physics classes with the others at start-up; a
// class a test or tool registered already is left alone.
#include "Runtime/Dynamics/PhysicsClassRegistration.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

template<void (*Register)()>
void RegisterUnlessKnown(int32_t persistentTypeID)
{
    if (TypeManager::Get().FindTypeByPersistentTypeID(persistentTypeID) == nullptr)
        Register();
}

void RegisterPhysicsClassesAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterUnlessKnown<&RegisterClass_Rigidbody>(54);
    RegisterUnlessKnown<&RegisterClass_PhysicsManager>(55);
    RegisterUnlessKnown<&RegisterClass_Collider>(56);
    RegisterUnlessKnown<&RegisterClass_BoxCollider>(65);
    SetPhysicsClassesModuleName();
}

RegisterRuntimeInitializeAndCleanup s_PhysicsClassesRegistration(&InstallPhysicsClasses, nullptr, 0);
} // namespace

// The module's classes in its order; the joints, the constant force, the
// physic material and the character controller are no engine types here.
void SetPhysicsClassesModuleName()
{
    for (Vorla::Type* type : {&TypeContainer<Rigidbody>::rtti, &TypeContainer<PhysicsManager>::rtti, &TypeContainer<Collider>::rtti,
                              &TypeContainer<MeshCollider>::rtti, &TypeContainer<BoxCollider>::rtti, &TypeContainer<SphereCollider>::rtti,
                              &TypeContainer<CapsuleCollider>::rtti})
        type->module = "Physics";
}

void InstallPhysicsClasses(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses != &RegisterPhysicsClassesAtStartup)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterPhysicsClassesAtStartup;
    SetPlayerStartupHooks(startup);
}
