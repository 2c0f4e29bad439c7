#include "Runtime/CloudWebServices/CloudWebServicesManager.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>

namespace
{
const int32_t kPersistentTypeID = 301;

void CloudWebServicesUpdateStep()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->PlayerLoopHandler();
}

// Producing the manager is what gives the cloud services their frame step.
Object* ProduceCloudWebServicesManager(MemLabelId label, ObjectCreationMode mode)
{
    Object* manager = detail::ProduceObject<CloudWebServicesManager>(label, mode);
    gPlayerLoopCallbacks.EarlyUpdate.CloudWebServicesUpdate = &CloudWebServicesUpdateStep;
    return manager;
}

void (*s_RegisterOtherClasses)() = nullptr;

void RegisterCloudWebServicesClassesAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(kPersistentTypeID) == nullptr)
        RegisterClass_CloudWebServicesManager();
}

RegisterRuntimeInitializeAndCleanup s_CloudWebServicesClassesRegistration(&InstallCloudWebServicesClasses, nullptr, 0);
} // namespace

CloudWebServicesManager::CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    ThreadedCleanup();
    m_PerFrameHandlers.clear();
}

CloudServiceHandler* CloudWebServicesManager::GetCloudService(ServiceType serviceType)
{
    HandlerMap::iterator found = m_Handlers.find(serviceType);
    if (found != m_Handlers.end())
        return found->second;
    if (serviceType != CloudServiceHandler::kAnalytics && serviceType != CloudServiceHandler::kEditor)
        return nullptr;
    CloudServiceHandler* handler = VORLA_NEW(CloudServiceHandler, kMemCloudService)();
    m_Handlers[serviceType] = handler;
    handler->SetServiceName(core::string(CloudServiceHandler::GetServiceTypeName(serviceType)));
    handler->SetServiceType(serviceType);
    return handler;
}

void CloudWebServicesManager::RemoveCloudServiceHandler(CloudServiceHandler* handler)
{
    if (handler == nullptr)
        return;
    // Only the entry that is this handler: another one of the type keeps its reference.
    HandlerMap::iterator found = m_Handlers.find(handler->GetServiceType());
    if (found != m_Handlers.end() && found->second == handler)
        m_Handlers.erase(found);
}

void CloudWebServicesManager::AddToPerFrameList(CloudServiceHandler* handler)
{
    if (handler != nullptr && std::find(m_PerFrameHandlers.begin(), m_PerFrameHandlers.end(), handler) == m_PerFrameHandlers.end())
    {
        m_PerFrameHandlers.push_back(handler);
        m_PerFrameListChanged = true;
    }
}

void CloudWebServicesManager::RemoveFromPerFrameList(CloudServiceHandler* handler)
{
    if (m_PerFrameHandlers.remove(handler) != 0)
        m_PerFrameListChanged = true;
}

bool CloudWebServicesManager::IsInPerFrameList(const CloudServiceHandler* handler) const
{
    return std::find(m_PerFrameHandlers.begin(), m_PerFrameHandlers.end(), handler) != m_PerFrameHandlers.end();
}

void CloudWebServicesManager::PlayerLoopHandler()
{
    // A handler's step can reach its listener, which may close or release
    // handlers; walk a copy and call only those still listed. The copy is
    // kept from frame to frame while the list stays the same; a step called
    // from inside a step walks one of its own.
    if (m_Walking)
    {
        const HandlerList handlers(m_PerFrameHandlers);
        for (CloudServiceHandler* handler : handlers)
            if (IsInPerFrameList(handler) && handler->PlayerLoopHandler())
                RemoveFromPerFrameList(handler);
        return;
    }
    if (m_PerFrameListChanged)
    {
        m_WalkedHandlers.assign(m_PerFrameHandlers.begin(), m_PerFrameHandlers.end());
        m_PerFrameListChanged = false;
    }
    m_Walking = true;
    for (CloudServiceHandler* handler : m_WalkedHandlers)
        if (IsInPerFrameList(handler) && handler->PlayerLoopHandler())
            RemoveFromPerFrameList(handler);
    m_Walking = false;
}

void CloudWebServicesManager::ThreadedCleanup()
{
    // A last release destroys the handler, which forgets its own entry.
    const HandlerMap handlers(m_Handlers);
    for (const auto& entry : handlers)
        entry.second->Release();
    m_Handlers.clear();
}

CloudWebServicesManager& GetCloudWebServicesManager()
{
    return *GetCloudWebServicesManagerPtr();
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    // A damaged managers file may put another class at the manager's place.
    Object* manager = GetManagerPtrFromContext(kCloudWebServicesManager);
    return manager != nullptr && manager->Is<CloudWebServicesManager>() ? static_cast<CloudWebServicesManager*>(manager) : nullptr;
}

void InstallCloudWebServicesClasses(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses == &RegisterCloudWebServicesClassesAtStartup)
        return;
    s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterCloudWebServicesClassesAtStartup;
    SetPlayerStartupHooks(startup);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(CloudWebServicesManager)

void RegisterClass_CloudWebServicesManager()
{
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<GlobalGameManager>();
    desc.init.factory = &ProduceCloudWebServicesManager;
    desc.init.className = CloudWebServicesManager::GetClassNameStatic();
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = kPersistentTypeID;
    desc.init.size = static_cast<int32_t>(sizeof(CloudWebServicesManager));
    desc.type = &TypeContainer<CloudWebServicesManager>::rtti;
    GlobalRegisterType(desc);
}
