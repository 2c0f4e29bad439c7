/*
 * Brings up the physics classes and the shared physics manager for tests, each at most once per
 * process, and makes and destroys the objects they use. Class registration goes through a hook
 * that the player's test classes call, so the hook has to be installed before those classes are
 * ensured. The two listener components exist only for the message bit they report.
 */
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/TimeManager.h"

CollisionStayListener::CollisionStayListener(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

CollisionStayListener::~CollisionStayListener()
{
}

uint32_t CollisionStayListener::CalculateSupportedMessages()
{
    // The mask has one bit for each remainder of the message id by 32, so an id of 37 would set
    // bit 5, the same as an id of 5.
    return 1u << (kCollisionStay.messageID % 32);
}

VORLA_IMPLEMENT_REGISTER_CLASS(CollisionStayListener, 90651, "", kNoClassCallbacks)

VelocityChangeListener::VelocityChangeListener(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

VelocityChangeListener::~VelocityChangeListener()
{
}

uint32_t VelocityChangeListener::CalculateSupportedMessages()
{
    return 1u << (kDidVelocityChange.messageID % 32);
}

VORLA_IMPLEMENT_REGISTER_CLASS(VelocityChangeListener, 90652, "", kNoClassCallbacks)

namespace
{
// Other test files may install their own extra classes before main; this
// one runs after them and adds the physics classes.
void (*s_OtherClasses)() = nullptr;

// Runs the hook that was installed before this one first, so both sets of classes end up
// registered.
void RegisterPhysicsClasses()
{
    if (s_OtherClasses != nullptr)
        s_OtherClasses();
    RegisterClass_Rigidbody();
    RegisterClass_PhysicsManager();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    RegisterClass_CollisionStayListener();
    RegisterClass_VelocityChangeListener();
}
} // namespace

void EnsurePhysicsTestClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    // Saving this function as its own predecessor would make it call itself without end.
    if (g_RegisterMorePlayerTestClasses != &RegisterPhysicsClasses)
    {
        s_OtherClasses = g_RegisterMorePlayerTestClasses;
        g_RegisterMorePlayerTestClasses = &RegisterPhysicsClasses;
    }
    // The hook must be in place by now, as this call is what registers the classes. Their
    // post-initialisation comes after that.
    EnsurePlayerObjectClasses();
    TypeManager::Get().CallPostInitializeTypes();
}

// Returns the manager already in the slot, or builds one: time manager first, then reset, slot and
// awake.
PhysicsManager& GetTestPhysicsManager()
{
    EnsurePhysicsTestClasses();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        return *manager;
    // The step reads the fixed clock.
    if (GetManagerPtrFromContext(kTimeManager) == nullptr)
    {
        TimeManager* time = NewPlayerTestObject<TimeManager>();
        time->Reset();
        SetManagerPtrInContext(kTimeManager, time);
    }
    PhysicsManager* manager = NewPlayerTestObject<PhysicsManager>();
    manager->Reset();
    // The slot is filled before the awake, so code that the awake reaches through the context
    // finds this manager.
    SetManagerPtrInContext(kPhysicsManager, manager);
    manager->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return *manager;
}

void EnsurePhysicsTestManagers()
{
    GetTestPhysicsManager();
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
}

void DestroyPhysicsTestObjects(std::vector<GameObject*>& objects)
{
    // Each object may be listed only once, and one that a test destroyed itself must be taken off
    // the list first.
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go);
    objects.clear();
}

GameObject* NewPhysicsTestGameObject(const char* name, Transform* parent)
{
    GameObject* go = NewPlayerTestGameObject(name, parent);
    go->Activate();
    return go;
}
