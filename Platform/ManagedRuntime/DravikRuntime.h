#pragma once

#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <string>

struct DravikDomain;
struct DravikThread;

// Start-up, on the process's main thread. The assembly folder is the data
// folder's "Managed" folder; the runtime needs no metadata file there: images
// are the class tables registered in the process.
void dravik_set_dirs(const char* assemblyDir, const char* configDir);
const char* dravik_get_assembly_dir();
const char* dravik_get_config_dir();
void dravik_set_commandline_arguments(int argc, const char* const* argv, const char* baseDir);
void dravik_domain_set_config(DravikDomain* domain, const char* baseDir, const char* configFileName);
// Starts the collector, the finalizer thread and the core class library, and
// attaches the calling thread. Again after a start: returns the same domain.
DravikDomain* dravik_jit_init(const char* rootDomainName);
// Stops the thread pool and the finalizer thread. Objects stay where they are: the collector lives
// as long as the process.
void dravik_jit_cleanup(DravikDomain* domain);
bool dravik_runtime_is_running();

DravikDomain* dravik_get_root_domain();
DravikDomain* dravik_domain_get();
const char* dravik_domain_get_friendly_name(DravikDomain* domain);
// Opens an assembly by name ("VorlaEngine.dll"); null when no such image is registered.
DravikImage* dravik_domain_assembly_open(DravikDomain* domain, const char* assemblyName);

// Threads. A native thread attaches before it touches managed objects; the
// collector scans its stack from then on. Null before the runtime has started.
// Detach on the thread itself; a thread that exits attached is detached then.
DravikThread* dravik_thread_attach(DravikDomain* domain);
void dravik_thread_detach(DravikThread* thread);
DravikThread* dravik_thread_current();
bool dravik_thread_is_main();

// Internal calls: registered by "Ns.Class::Method" with the name of the
// function's type (kept, not copied); looked up by the caller signature
// "Ns.Class::Method(Types)" exactly, then by the part before "(". A lookup
// gives the registered type through type when asked.
void dravik_add_internal_call(const char* name, const void* function, const char* type);
const void* dravik_lookup_internal_call(const char* signature, const char** type = nullptr);
size_t dravik_internal_call_count();
// For script wrappers: the function (and its registered type, when asked), or
// raises System.MissingMethodException with the signature as its message.
const void* dravik_resolve_internal_call(const char* signature, const char** type = nullptr);
