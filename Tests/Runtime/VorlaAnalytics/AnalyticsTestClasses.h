#pragma once
// The engine classes of the analytics tests: the connect tests' set with the
// two analytics managers, initialised once for the whole executable.

#include "Runtime/PerformanceReporting/PerformanceReportingManager.h"
#include "Runtime/VorlaAnalytics/VorlaAnalyticsManager.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestSupport.h"

inline void RegisterAnalyticsTestClasses()
{
    if (TypeManager::Get().FindTypeByPersistentTypeID(303) == nullptr)
        RegisterClass_VorlaAnalyticsManager();
    if (TypeManager::Get().FindTypeByPersistentTypeID(305) == nullptr)
        RegisterClass_PerformanceReportingManager();
}

inline void EnsureAnalyticsTestClasses()
{
    EnsureConnectTestClasses(&RegisterAnalyticsTestClasses);
}
