#include "Runtime/CloudWebServices/CloudWebServicesManager.h"

#include "Runtime/Serialize/TransferFunctions.h"

CloudWebServicesManager::CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    ThreadedCleanup();
    m_PerFrameHandlers.clear();
}

CloudServiceHandler* CloudWebServicesManager::GetCloudService(int32_t)
{
    return nullptr;
}

void CloudWebServicesManager::RemoveCloudServiceHandler(CloudServiceHandler*)
{
}

void CloudWebServicesManager::AddToPerFrameList(CloudServiceHandler*)
{
}

void CloudWebServicesManager::RemoveFromPerFrameList(CloudServiceHandler*)
{
}

void CloudWebServicesManager::PlayerLoopHandler()
{
}

void CloudWebServicesManager::ThreadedCleanup()
{
    m_Handlers.clear();
}

CloudWebServicesManager& GetCloudWebServicesManager()
{
    return static_cast<CloudWebServicesManager&>(GetManagerFromContext(kCloudWebServicesManager));
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    return static_cast<CloudWebServicesManager*>(GetManagerPtrFromContext(kCloudWebServicesManager));
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(CloudWebServicesManager)
VORLA_IMPLEMENT_REGISTER_CLASS(CloudWebServicesManager, 301, "", kNoClassCallbacks)
