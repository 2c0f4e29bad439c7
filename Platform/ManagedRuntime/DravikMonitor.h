#pragma once

// Monitors: the lock and condition of any managed object, made on first use
// and kept in the object's header until the object is collected.

#include <cstdint>

struct DravikObject;

// Re-entrant on the owning thread.
void dravik_monitor_enter(DravikObject* object);
// timeoutMs < 0 waits without limit.
bool dravik_monitor_try_enter(DravikObject* object, int32_t timeoutMs);
// Raises System.Threading.SynchronizationLockException when the caller does not own it.
void dravik_monitor_exit(DravikObject* object);
bool dravik_monitor_is_entered(DravikObject* object);
// Releases the monitor fully until pulsed (or timed out), then takes it back at
// the same depth. Returns false on a time-out. The caller must own it.
bool dravik_monitor_wait(DravikObject* object, int32_t timeoutMs);
void dravik_monitor_pulse(DravikObject* object);
void dravik_monitor_pulse_all(DravikObject* object);
