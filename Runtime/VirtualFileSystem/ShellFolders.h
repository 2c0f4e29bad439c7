#pragma once
// The shell's folders and file flags as the player's local handler sees them,
// taken from the core's folder interface (which the shell replaces at start-up).

#include "Runtime/Core/String.h"

#include <cstdint>

// The application folder: the one that holds the executable and its Data
// folder, unless the shell set another (its bundle option).
core::string ShellApplicationDir();
// Main thread, at start-up; an empty path restores the executable's folder.
void SetShellApplicationDir(const char* path);
// Never empty.
core::string ShellLibraryDir();
core::string ShellCachesDir();
bool ShellSetFileFlags(const char* path, uint32_t mask, uint32_t values);
