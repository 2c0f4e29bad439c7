#include "Runtime/VorlaConnect/AdsIdHandler.h"

#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/SystemInfo.h"

namespace VorlaEngine
{
namespace Connect
{
namespace
{
    RuntimeStatic<AdsIdHandler> s_AdsIdHandler("AdsIdHandler", "VorlaConnect", kMemCloudService, 16,
        kRuntimeStaticCreateOnInitialize, 0);
}

AdsIdHandler::AdsIdHandler(MemLabelId label)
    : m_TrackingEnabled(false)
    , m_Listeners(label)
{
}

bool AdsIdHandler::RequestAdsIdAsync(IAdsIdListener& listener)
{
    AddAdsIdListeners(listener);
    if (FetchAdsId())
        InvokeAllAdsIdListeners();
    return true;
}

void AdsIdHandler::AddAdsIdListeners(IAdsIdListener& listener)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Listeners.push_back(&listener);
}

void AdsIdHandler::InvokeAllAdsIdListeners()
{
    Mutex::AutoLock lock(m_Mutex);
    // The lock is recursive: a listener that asks again from its callback
    // would append to the list being walked. Walk a list of our own instead,
    // so the newcomer is answered by its own request.
    dynamic_array<IAdsIdListener*> waiting(m_Listeners.get_memory_label());
    waiting.swap(m_Listeners);
    for (IAdsIdListener* listener : waiting)
        listener->OnAdsIdRequestDone(m_AdvertisingId, m_TrackingEnabled, m_Error);
}

bool AdsIdHandler::FetchAdsId()
{
    SystemInfoProvider& shell = GetSystemInfoProvider();
    m_AdvertisingId = shell.GetAdvertisingIdentifier();
    m_TrackingEnabled = shell.IsAdvertisingTrackingEnabled();
    return true;
}

AdsIdHandler* GetAdsIdHandler()
{
    return s_AdsIdHandler.GetPtr();
}
}
}
