#include "Runtime/VorlaConnect/AppUpdateEvent.h"

namespace VorlaEngine
{
namespace Connect
{
    AppUpdateEvent::AppUpdateEvent()
        : AppInstallEvent("appUpdate")
    {
    }
}
}
