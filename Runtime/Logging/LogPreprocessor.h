#pragma once
// The one hook that fills stack-trace texts for log records (the script layer
// registers its extractor).

#include "Runtime/Core/String.h"

#include <cstdint>

// Receives the message and fills the stripped and full stack-trace texts; it
// may replace the file name and the line.
typedef void (*LogPreprocessor)(const char* message, core::string& strippedStacktrace, core::string& stacktrace, int errorNum,
                                core::string& file, int* line, uint32_t flags, int32_t instanceID);

// Added to the flags a preprocessor receives when nothing reads the record's
// stripped text (no log callback sees the record and it is no assert): the
// preprocessor may leave that text empty.
constexpr uint32_t kLogPreprocessorStrippedUnread = 0x80000000u;

// Null removes it.
void RegisterLogPreprocessor(LogPreprocessor preprocessor);
