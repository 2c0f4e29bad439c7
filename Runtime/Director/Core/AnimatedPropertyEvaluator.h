#pragma once
// Writes a clip's curves into the animated fields of a playable's script
// object; the animation module makes and deletes evaluators.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class IAnimatedPropertyEvaluator
{
public:
    virtual ~IAnimatedPropertyEvaluator() {}
    // Sets every bound field of the object to its curve's value at the time.
    virtual void UpdateSync(float time, ScriptingObjectPtr object) = 0;
};
