#pragma once
// Attribute instances of a script field, for the readers of attribute data
// (the serializer's former field names). Any attached thread.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

// New instances of the field's attributes (an object array); null when none can be made.
ScriptingArrayPtr scripting_field_get_custom_attributes(ScriptingFieldPtr field);
