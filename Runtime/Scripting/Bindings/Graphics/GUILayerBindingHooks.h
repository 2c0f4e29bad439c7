#pragma once
// What the GUI layer's internal call asks of the immediate-mode GUI, which
// sits above this library and installs it at start-up. Main thread.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class Object;

struct GUILayerBindingHooks
{
    // The script object of the element under the screen position seen
    // through the layer, or null. Nothing is hit while null.
    ScriptingObjectPtr (*hitTest)(Object& layer, float x, float y);
};
void SetGUILayerBindingHooks(const GUILayerBindingHooks& hooks);
const GUILayerBindingHooks& GetGUILayerBindingHooks();
