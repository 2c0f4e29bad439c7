#pragma once
// Records the file flags the cloud code sets, as the device would apply them.

#include "Runtime/Utilities/SystemInfo.h"

#include <cstdint>
#include <string>
#include <vector>

struct FlagRecorder : SystemInfoProvider
{
    bool SetFileFlags(const char* path, uint32_t mask, uint32_t value) override
    {
        calls.push_back({path, mask, value});
        return true;
    }
    struct Call
    {
        std::string path;
        uint32_t mask;
        uint32_t value;
    };
    std::vector<Call> calls;
};

// Installs a provider for one scope, so a failed assertion cannot leave it behind.
struct ProviderScope
{
    explicit ProviderScope(SystemInfoProvider& provider) { SetSystemInfoProvider(&provider); }
    ~ProviderScope() { SetSystemInfoProvider(nullptr); }
};
