#pragma once
// Start and stop of the managed runtime, once per process on the main thread,
// before the engine loads any data.

// Registers every internal call first, then starts the runtime from the
// folders (both the "Managed" folder under "Data"). Always true.
bool InitializeDravikFromMain(const char* configFolder, const char* dataFolder, int argc, const char* const* argv);
void CleanupDravik();
