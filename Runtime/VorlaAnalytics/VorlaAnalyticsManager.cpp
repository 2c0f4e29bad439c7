/*
 * Ties the life of the analytics service to a global manager and gets that manager's class
 * registered at player start-up. The constructor subscribes to player session changes; a started
 * session or a call to GetVorlaAnalytics leads to InitAnalytics, which creates the service once.
 * ThreadedCleanup undoes both steps, and the destructor runs it again in case nobody has.
 */
#include "Runtime/VorlaAnalytics/VorlaAnalyticsManager.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"

namespace
{
const int32_t kPersistentTypeID = 303;
// The player session service's state of a started session.
const uint32_t kSessionStarted = 1;

void (*s_RegisterOtherClasses)() = nullptr;

void RegisterVorlaAnalyticsClassesAtStartup()
{
    // Hooks installed earlier are chained, not replaced, so their classes are still registered,
    // and before this one.
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    // The lookup keeps the class from being registered a second time under the same identifier.
    if (TypeManager::Get().FindTypeByPersistentTypeID(kPersistentTypeID) == nullptr)
        RegisterClass_VorlaAnalyticsManager();
}

RegisterRuntimeInitializeAndCleanup s_VorlaAnalyticsClassesRegistration(&InstallVorlaAnalyticsClasses, nullptr, 0);
} // namespace

VorlaAnalyticsManager::VorlaAnalyticsManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_CallbackRegistered(false)
    , m_Analytics(nullptr)
{
    // The callback holds a raw pointer to this object, so it must be removed before the object
    // dies; the flag records whether there is one to remove.
    m_CallbackRegistered =
        GlobalCallbacks::Get().playerSessionStateChanged.Register(&VorlaAnalyticsManager::OnPlayerSessionStateChangedStatic, this);
}

VorlaAnalyticsManager::~VorlaAnalyticsManager()
{
    // Harmless after an earlier cleanup, since the flag and the pointer are reset there.
    ThreadedCleanup();
}

void VorlaAnalyticsManager::OnPlayerSessionStateChangedStatic(const void* manager, uint32_t sessionState, uint64_t,
                                                              uint64_t)
{
    VorlaAnalyticsManager* self = const_cast<VorlaAnalyticsManager*>(static_cast<const VorlaAnalyticsManager*>(manager));
    if (sessionState == kSessionStarted && self->m_Analytics == nullptr)
        self->InitAnalytics();
}

void VorlaAnalyticsManager::InitAnalytics()
{
    if (m_Analytics != nullptr)
        return;
    // Stored before the callbacks are registered, so a nested request finds this service and makes
    // no second one.
    m_Analytics = VORLA_NEW(VorlaAnalytics, kMemCloudService)(VorlaEngine::Connect::GetVorlaConnectClient());
    m_Analytics->RegisterGlobalCallbacks();
}

VorlaAnalytics* VorlaAnalyticsManager::GetVorlaAnalytics()
{
    if (m_Analytics == nullptr)
        InitAnalytics();
    return m_Analytics;
}

void VorlaAnalyticsManager::ThreadedCleanup()
{
    if (m_CallbackRegistered)
    {
        // Removed before the service is released, so a session starting later cannot create a new
        // one through this callback.
        GlobalCallbacks::Get().playerSessionStateChanged.Unregister(&VorlaAnalyticsManager::OnPlayerSessionStateChangedStatic,
                                                                    this);
        m_CallbackRegistered = false;
    }
    if (m_Analytics != nullptr)
    {
        // Released, not deleted, because script handlers may still hold references of their own.
        m_Analytics->Release();
        m_Analytics = nullptr;
    }
}

VorlaAnalyticsManager* GetVorlaAnalyticsManagerPtr()
{
    // A damaged managers file may put another class at the manager's place.
    Object* manager = GetManagerPtrFromContext(kVorlaAnalyticsManager);
    return manager != nullptr && manager->Is<VorlaAnalyticsManager>() ? static_cast<VorlaAnalyticsManager*>(manager)
                                                                       : nullptr;
}

VorlaAnalyticsManager& GetVorlaAnalyticsManager()
{
    // Dereferences without a test, so call it only when the manager is known to exist; otherwise
    // use the pointer form.
    return *GetVorlaAnalyticsManagerPtr();
}

void InstallVorlaAnalyticsClasses(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // A second install would save this function as its own predecessor, and start-up would then
    // call itself without end.
    if (startup.registerMoreClasses == &RegisterVorlaAnalyticsClassesAtStartup)
        return;
    s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterVorlaAnalyticsClassesAtStartup;
    // The whole set was read first and one entry changed, so the other hooks are written back as
    // they were.
    SetPlayerStartupHooks(startup);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(VorlaAnalyticsManager)

void RegisterClass_VorlaAnalyticsManager()
{
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<GlobalGameManager>();
    desc.init.factory = &detail::ProduceObject<VorlaAnalyticsManager>;
    desc.init.className = VorlaAnalyticsManager::GetClassNameStatic();
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = kPersistentTypeID;
    desc.init.size = static_cast<int32_t>(sizeof(VorlaAnalyticsManager));
    desc.type = &TypeContainer<VorlaAnalyticsManager>::rtti;
    GlobalRegisterType(desc);
}
