#include "Scripts/Engine/EngineScriptClasses.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"

namespace VorlaEngineScripts
{
namespace
{
// Invoke of every VorlaAction: each combined listener in the order combined.
DravikObject* InvokeListeners(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

#define VORLA_ACTION_INVOKE(parameters) \
    {"Invoke", "System.Void", parameters, kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot, &InvokeListeners}

const DravikMethodDefinition kAction0[] = {VORLA_ACTION_INVOKE("")};
const DravikMethodDefinition kAction1[] = {VORLA_ACTION_INVOKE("!0")};
const DravikMethodDefinition kAction2[] = {VORLA_ACTION_INVOKE("!0,!1")};
const DravikMethodDefinition kAction3[] = {VORLA_ACTION_INVOKE("!0,!1,!2")};
const DravikMethodDefinition kAction4[] = {VORLA_ACTION_INVOKE("!0,!1,!2,!3")};
#undef VORLA_ACTION_INVOKE

constexpr uint32_t kDelegate = kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable;
constexpr uint32_t kSize = sizeof(CorlibDelegate);

// Incomplete: the events and their invokable calls come with the event classes.
const DravikClassDefinition kEventClasses[] = {
    {"VorlaEngine.Events", "VorlaAction", "System.MulticastDelegate", kDelegate, kSize, {}, kAction0},
    {"VorlaEngine.Events", "VorlaAction`1", "System.MulticastDelegate", kDelegate, kSize, {}, kAction1, {}, {}, nullptr, 0, nullptr, 1},
    {"VorlaEngine.Events", "VorlaAction`2", "System.MulticastDelegate", kDelegate, kSize, {}, kAction2, {}, {}, nullptr, 0, nullptr, 2},
    {"VorlaEngine.Events", "VorlaAction`3", "System.MulticastDelegate", kDelegate, kSize, {}, kAction3, {}, {}, nullptr, 0, nullptr, 3},
    {"VorlaEngine.Events", "VorlaAction`4", "System.MulticastDelegate", kDelegate, kSize, {}, kAction4, {}, {}, nullptr, 0, nullptr, 4},
};
} // namespace

std::span<const DravikClassDefinition> GetEventScriptClasses()
{
    return kEventClasses;
}
} // namespace VorlaEngineScripts
