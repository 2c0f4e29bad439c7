// System.Threading.Monitor over the runtime's monitors.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMonitor.h"

namespace
{
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodStatic;

void Enter(DravikObject* o)
{
    dravik_monitor_enter(o);
}
bool TryEnter(DravikObject* o)
{
    return dravik_monitor_try_enter(o, 0);
}
bool TryEnterTimeout(DravikObject* o, int32_t timeoutMs)
{
    return dravik_monitor_try_enter(o, timeoutMs);
}
void Exit(DravikObject* o)
{
    dravik_monitor_exit(o);
}
bool IsEntered(DravikObject* o)
{
    return dravik_monitor_is_entered(o);
}
bool Wait(DravikObject* o)
{
    return dravik_monitor_wait(o, -1);
}
bool WaitTimeout(DravikObject* o, int32_t timeoutMs)
{
    return dravik_monitor_wait(o, timeoutMs);
}
void Pulse(DravikObject* o)
{
    dravik_monitor_pulse(o);
}
void PulseAll(DravikObject* o)
{
    dravik_monitor_pulse_all(o);
}

const DravikMethodDefinition kMonitorMethods[] = {
    {"Enter", "System.Void", "System.Object", kStatic, DravikThunkFor<&Enter>},
    {"TryEnter", "System.Boolean", "System.Object", kStatic, DravikThunkFor<&TryEnter>},
    {"TryEnter", "System.Boolean", "System.Object,System.Int32", kStatic, DravikThunkFor<&TryEnterTimeout>},
    {"Exit", "System.Void", "System.Object", kStatic, DravikThunkFor<&Exit>},
    {"IsEntered", "System.Boolean", "System.Object", kStatic, DravikThunkFor<&IsEntered>},
    {"Wait", "System.Boolean", "System.Object", kStatic, DravikThunkFor<&Wait>},
    {"Wait", "System.Boolean", "System.Object,System.Int32", kStatic, DravikThunkFor<&WaitTimeout>},
    {"Pulse", "System.Void", "System.Object", kStatic, DravikThunkFor<&Pulse>},
    {"PulseAll", "System.Void", "System.Object", kStatic, DravikThunkFor<&PulseAll>},
};
const DravikClassDefinition kThreadingClasses[] = {
    {"System.Threading", "Monitor", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed,
     sizeof(DravikObject), {}, kMonitorMethods},
};
} // namespace

void corlib_register_threading(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kThreadingClasses);
}
