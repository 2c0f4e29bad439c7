/*
 * Gives assets a stored name that is replaced only when the new text differs, with null compared
 * as an empty text, and registers the class as abstract.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include "Runtime/Serialize/TransferFunctions.h"

#include <cstring>

NamedObject::NamedObject(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

NamedObject::~NamedObject()
{
}

void NamedObject::SetName(const char* name)
{
    if (std::strcmp(m_Name.c_str(), name != nullptr ? name : "") == 0)
        return;
    m_Name.assign(name, GetMemoryLabel());
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(NamedObject, 130, "", kNoClassCallbacks)
