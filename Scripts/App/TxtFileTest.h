#pragma once
// TxtFileTest: a test screen that loads a text resource of "key,value"
// lines into a dictionary on start and logs four of its values. A line
// without a second part, a repeated key, a missing resource or a missing key
// stops it with the runtime's error; entries added before stay. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <span>

struct DravikClassDefinition;

namespace App
{
struct TxtFileTestScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikString* resourceText;
    DravikObject* entries;   // Dictionary<string, string>
    static constexpr const char* kScriptClassName = "TxtFileTest";
};

void TxtFileTestStart(TxtFileTestScript* self);

std::span<const DravikClassDefinition> GetTxtFileTestScriptClasses();
} // namespace App
