#pragma once
// The runtime's start-up and clean-up, once per run, on the main thread.

// Records the main thread, starts the memory manager and the file system and
// runs the ordered start-up table. False when already initialised.
bool RuntimeInitialize();
// When initialised: the ordered clean-up, file-system shutdown, final memory
// maintenance, release of the log handlers and the memory manager's destruction.
void RuntimeCleanup();
bool IsRuntimeInitialized();

// The file system lives above the core runtime; it installs its start and
// shutdown here. Both default to nothing.
struct RuntimeFileSystemHooks
{
    void (*startup)();
    void (*shutdown)();
};
void SetRuntimeFileSystemHooks(const RuntimeFileSystemHooks& hooks);
