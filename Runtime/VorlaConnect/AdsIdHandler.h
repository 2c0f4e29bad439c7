#pragma once
// Hands the device's advertising identifier and the user's tracking choice
// to every listener waiting for them. The request runs on the caller's
// thread; listeners are called with the handler's lock held, so a listener
// must not request again from its callback.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"

namespace VorlaEngine
{
namespace Connect
{
    class IAdsIdListener
    {
    public:
        virtual void OnAdsIdRequestDone(const core::string& advertisingId, bool trackingEnabled, const core::string& error) = 0;
        virtual ~IAdsIdListener() {}
    };

    class AdsIdHandler
    {
    public:
        explicit AdsIdHandler(MemLabelId label);

        // Reads the identifier afresh and answers `listener` and any other
        // waiting one before it returns. Always true.
        bool RequestAdsIdAsync(IAdsIdListener& listener);
        void AddAdsIdListeners(IAdsIdListener& listener);
        // Calls every waiting listener in the order they asked, then forgets them.
        void InvokeAllAdsIdListeners();
        // Stores the shell's identifier (empty when none) and tracking flag.
        bool FetchAdsId();

    private:
        core::string m_AdvertisingId;
        bool m_TrackingEnabled;
        core::string m_Error;
        dynamic_array<IAdsIdListener*> m_Listeners;
        Mutex m_Mutex;
    };

    // Created by the ordered start-up; null before it and after clean-up.
    AdsIdHandler* GetAdsIdHandler();
}
}
