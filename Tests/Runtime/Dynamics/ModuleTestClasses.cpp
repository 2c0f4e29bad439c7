/*
 * Hooks the collider test classes, and the mesh class if type 43 is not there yet, into the
 * registration callback of the player's test classes. The hook is installed during static
 * initialisation; the function it held before is kept and runs first.
 */
#include "Tests/Runtime/Dynamics/ModuleTestClasses.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

TestSphereCollider::TestSphereCollider(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}
TestSphereCollider::~TestSphereCollider() {}
TestCapsuleCollider::TestCapsuleCollider(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}
TestCapsuleCollider::~TestCapsuleCollider() {}
TestMeshCollider::TestMeshCollider(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}
TestMeshCollider::~TestMeshCollider() {}

namespace
{
// Constant-initialised, so it is already null before the initialiser of s_Installed stores the
// earlier hook here.
void (*s_OtherClasses)() = nullptr;

void RegisterModuleTestClasses()
{
    if (s_OtherClasses != nullptr)
        s_OtherClasses();
    // Type 43 may already be registered, so it is looked up first and registered once at most.
    if (TypeManager::Get().FindTypeByPersistentTypeID(43) == nullptr)
        RegisterClass_Mesh();
    detail::RegisterObjectClass<SphereCollider, kNoClassCallbacks>(90681, "", true, nullptr, 0);
    detail::RegisterObjectClass<CapsuleCollider, kNoClassCallbacks>(90682, "", true, nullptr, 0);
    detail::RegisterObjectClass<MeshCollider, kNoClassCallbacks>(90683, "", true, nullptr, 0);
    detail::RegisterObjectClass<TestSphereCollider, kNoClassCallbacks>(90684, "", false, nullptr, 0);
    detail::RegisterObjectClass<TestCapsuleCollider, kNoClassCallbacks>(90685, "", false, nullptr, 0);
    detail::RegisterObjectClass<TestMeshCollider, kNoClassCallbacks>(90686, "", false, nullptr, 0);
}

// The old hook is saved before it is replaced; the other order would make
// RegisterModuleTestClasses call itself.
const bool s_Installed = [] {
    s_OtherClasses = g_RegisterMorePlayerTestClasses;
    g_RegisterMorePlayerTestClasses = &RegisterModuleTestClasses;
    return true;
}();
} // namespace
