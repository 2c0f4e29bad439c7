#pragma once
// How a service's data dispatcher sends: block formats, limits, endpoints and
// retry waits. A plain record; the handler keeps its own copy while started.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

namespace VorlaEngine
{
namespace CloudWebService
{
struct CloudServiceConfig
{
    // Format of containers without a group key: 1 JSON array, 2 JSON lines;
    // 3 sends one event per request to the group key's URL.
    int32_t dispatchFormat = 1;
    // 0 means no limit.
    uint32_t eventsPerBlock = 1;
    // Seconds; 0 keeps containers for ever.
    uint32_t archivedSessionExpiry = 2592000;
    // 0 means never pause.
    uint32_t maxContinuousRequests = 20;
    uint32_t continuousRequestPause = 60;
    core::string headerKey{"header", kMemCloudService};
    core::string commonKey{"common", kMemCloudService};
    core::string eventsKey{"events", kMemCloudService};
    core::string jsonArrayUrl{kMemCloudService};
    core::string jsonLinesUrl{kMemCloudService};
    // Seconds between failed attempts; empty waits 60 s each time.
    dynamic_array<uint32_t> retryWaits{kMemCloudService};
};
} // namespace CloudWebService
} // namespace VorlaEngine
