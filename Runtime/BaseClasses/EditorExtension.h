#pragma once
// The abstract class between Object and most engine classes; it has no fields.

#include "Runtime/BaseClasses/BaseObject.h"

class EditorExtension : public Object
{
    VORLA_DECLARE_OBJECT(EditorExtension, Object)
};

void RegisterClass_EditorExtension();
