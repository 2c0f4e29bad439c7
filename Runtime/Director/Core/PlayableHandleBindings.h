#pragma once
// The script side's questions about playable handles.

#include "Runtime/Director/Core/PlayableHandles.h"

// Raises the script exception for a handle never made (version 0), for a
// stale one, and, unless null is allowed, for one without a playable; true
// otherwise. Called only from internal calls.
bool PlayableValidityChecks(const HPlayable& handle, bool allowNull);

// Enters the playable-handle internal calls before the runtime starts.
void AddDirectorInternalCalls(void*);
