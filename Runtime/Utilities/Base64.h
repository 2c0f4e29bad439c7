#pragma once
// Standard Base64 (with '=' padding) into an engine string.

#include "Runtime/Core/String.h"

#include <cstddef>

// Replaces output. With lineLength 0 there are no separators; otherwise a new
// line starts every (lineLength / 4) * 4 characters (lengths 1 to 3 act as 4),
// with the separator before it, and the separator also ends the output when
// it is not empty.
void Base64Encode(const void* bytes, size_t count, core::string& output, size_t lineLength = 0,
                  const char* separator = "\n");
