#pragma once
// The legacy download object VorlaEngine.WWW: a GET request sent at
// construction, waited on as a custom yield instruction, whose bytes become
// a texture on demand. Main thread.

#include "Scripts/Networking/VorlaWebRequestScripts.h"

#include <span>

namespace VorlaNetworkingScripts
{
struct WWWScript
{
    DravikObject header;
    VorlaWebRequestScript* m_Request;
    static constexpr const char* kScriptClassName = "VorlaEngine.WWW";
};
static_assert(offsetof(WWWScript, m_Request) == 16);

std::span<const DravikClassDefinition> GetWWWScriptClasses();
} // namespace VorlaNetworkingScripts
