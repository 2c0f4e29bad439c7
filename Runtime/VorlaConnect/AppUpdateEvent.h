#pragma once
// The engine or application version changed since the last run; the caller
// fills only the version(s) that changed.

#include "Runtime/VorlaConnect/AppInstallEvent.h"

namespace VorlaEngine
{
namespace Connect
{
    class AppUpdateEvent : public AppInstallEvent
    {
    public:
        AppUpdateEvent();
    };
}
}
