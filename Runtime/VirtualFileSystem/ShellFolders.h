#pragma once
// The shell's folders and file flags as the player's local handler sees them,
// taken from the core's folder interface (which the shell replaces at start-up).

#include "Runtime/Core/String.h"

#include <cstdint>

// The application folder: the one that holds the executable and its Data folder.
core::string ShellApplicationDir();
// Never empty.
core::string ShellLibraryDir();
core::string ShellCachesDir();
bool ShellSetFileFlags(const char* path, uint32_t mask, uint32_t values);
