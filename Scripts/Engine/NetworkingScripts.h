#pragma once
// The legacy networking's script values: VorlaEngine.NetworkPlayer,
// NetworkViewID and NetworkMessageInfo. Plain values laid out as the
// networking's native records, which the engine copies into them whole.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstddef>
#include <cstdint>

namespace VorlaEngineScripts
{
struct NetworkPlayerScript
{
    int32_t index;
    static constexpr const char* kScriptClassName = "VorlaEngine.NetworkPlayer";
};
static_assert(sizeof(NetworkPlayerScript) == 4);

struct NetworkViewIDScript
{
    uint32_t levelPrefix;
    uint32_t id;
    bool isSceneID;
    static constexpr const char* kScriptClassName = "VorlaEngine.NetworkViewID";
};
static_assert(offsetof(NetworkViewIDScript, isSceneID) == 8 && sizeof(NetworkViewIDScript) == 12);

struct NetworkMessageInfoScript
{
    double timestamp;
    NetworkPlayerScript sender;
    NetworkViewIDScript viewID;
    static constexpr const char* kScriptClassName = "VorlaEngine.NetworkMessageInfo";
};
static_assert(offsetof(NetworkMessageInfoScript, sender) == 8 && offsetof(NetworkMessageInfoScript, viewID) == 12 &&
              sizeof(NetworkMessageInfoScript) == 24);

std::span<const DravikClassDefinition> GetNetworkingScriptClasses();
} // namespace VorlaEngineScripts
