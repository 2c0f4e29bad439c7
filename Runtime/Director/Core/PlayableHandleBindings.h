#pragma once
// The director's internal calls: playable-handle questions and port counts,
// and the creation of script playables.

#include "Runtime/Director/Core/PlayableHandles.h"

// Raises the script exception for a handle never made (version 0), for a
// stale one, and, unless null is allowed, for one without a playable; true
// otherwise. Called only from internal calls.
bool PlayableValidityChecks(const HPlayable& handle, bool allowNull);

// Enters the director's internal calls before the runtime starts.
void AddDirectorInternalCalls(void*);
