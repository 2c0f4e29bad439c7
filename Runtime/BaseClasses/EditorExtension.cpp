/*
 * Supplies the constructor, destructor and abstract class registration of a fieldless layer over
 * Object.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

EditorExtension::EditorExtension(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

EditorExtension::~EditorExtension()
{
}

VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(EditorExtension, 18, "", kNoClassCallbacks)
