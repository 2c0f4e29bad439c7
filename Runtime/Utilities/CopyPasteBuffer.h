#pragma once
// The engine's own text copy buffer (not the system pasteboard). Main thread.

#include "Runtime/Core/String.h"

void SetCopyBuffer(const core::string& text);
core::string GetCopyBuffer();
