#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

struct DravikObject;
struct DravikClass;

// GC handles: 32-bit values, 0 for none. The handle table is thread-safe.
// A strong handle keeps its target alive (objects never move, so every strong
// handle is pinned); a weak one reads null once its target was collected.
uint32_t dravik_gchandle_new(DravikObject* object, bool pinned);
// trackResurrection false: cleared before the target's finalizer runs.
uint32_t dravik_gchandle_new_weakref(DravikObject* object, bool trackResurrection);
DravikObject* dravik_gchandle_get_target(uint32_t handle);
void dravik_gchandle_free(uint32_t handle);
bool dravik_gchandle_is_weak(uint32_t handle);
size_t dravik_gchandle_count();

// One full collection (there is one generation). Finalizers of the collected
// objects run afterwards on the finalizer thread.
void dravik_gc_collect(int generation);
int dravik_gc_max_generation();
int64_t dravik_gc_get_heap_size();
int64_t dravik_gc_get_used_size();
// Objects (boxes, strings and arrays among them) allocated on the collected
// heap since start, on every thread.
uint64_t dravik_gc_get_allocated_objects();
// Blocks until the finalizers queued so far have run. Not on the finalizer thread.
void dravik_gc_wait_for_pending_finalizers();
std::thread::id dravik_gc_finalizer_thread_id();
bool dravik_gc_is_finalizer_thread();

// Reachability pass over the managed heap, by the runtime's own field tables:
// reports, in batches of at most `capacity`, every object reached from the
// given roots (and from the static fields) whose class is `filter` or derives
// from it. From begin to end every other attached thread is stopped, so no
// reference moves under the pass; meanwhile the calling thread allocates
// nothing and takes no lock such a thread may hold (the runtime's own locks
// are taken before the stop). The world callbacks run on the calling thread
// right after the stop and right after the restart.
using DravikLivenessReport = void (*)(DravikObject** objects, int count, void* userData);
using DravikLivenessWorldCallback = void (*)();
struct DravikLivenessState;
DravikLivenessState* dravik_vorla_liveness_calculation_begin(DravikClass* filter, int capacity,
                                                             DravikLivenessReport report, void* userData,
                                                             DravikLivenessWorldCallback onWorldStarted,
                                                             DravikLivenessWorldCallback onWorldStopped);
void dravik_vorla_liveness_calculation_from_root(DravikObject* root, DravikLivenessState* state);
void dravik_vorla_liveness_calculation_from_statics(DravikLivenessState* state);
void dravik_vorla_liveness_calculation_end(DravikLivenessState* state);
