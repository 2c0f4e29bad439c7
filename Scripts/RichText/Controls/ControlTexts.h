#pragma once
// The fixed texts of the rich-text controls (object names, messages), kept in
// one place so every control names things the same way.

namespace Scrivo
{
// A tween runner asked to run a tween before it was given a host behaviour.
extern const char* const kTweenRunnerNoHostWarning;
} // namespace Scrivo
