#pragma once
// VorlaEngine.VorlaString: composite formatting through the class library,
// without a culture argument; the text forms of the value types use it.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <initializer_list>

namespace VorlaEngineScripts
{
// VorlaString.Format over the given objects (boxed values or references).
DravikString* FormatValues(const char* format, std::initializer_list<DravikObject*> values);

std::span<const DravikClassDefinition> GetVorlaStringScriptClasses();
} // namespace VorlaEngineScripts
